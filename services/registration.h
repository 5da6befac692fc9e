// The process table of the news system: one slot per program, holding its process id. A uint16_t answer is a platform
// code unless said otherwise.
#pragma once

#include <cstdint>

constexpr char kProcessTableName[] = "\\SHAREMEM\\ZKPID20";
constexpr uint16_t kProcessNumbers = 16;  // numbered from 1

// brindel and corvane share it, so that neither runs beside the other.
constexpr uint16_t kDbProcessNumber = 4;

enum RegistrationExit {
  kExitRegistration = 4,
  kExitNoFeedSegment = 5,
  kExitRunningElsewhere = 6,
  kExitNoUserSegments = 7,
  kExitNoSignalHandler = 8,
};

// Takes the slot, attaches the feed and user segments, and sees to it that the slot is freed however the process ends:
// at exit, on Ctrl-C, termination or hang-up, and before SIGQUIT or a crash ends it at once. A closed standard output
// then ends nothing; its writes fail. A slot that names a process which no longer exists counts as free. Without a
// process table it does nothing and answers why; any other failure ends the process. Call it before any other thread
// is started. A child that the process forks is not the registered process: its end frees nothing, and Ctrl-C,
// termination and hang-up have their usual action in it.
uint16_t Register_Process(uint16_t proc_no, uint16_t* table);
void Unregister_Process(uint32_t reason);

// Asks at the terminal and answers the key's scan code. Without a terminal it writes the question to standard error
// and answers 0.
uint16_t Popup_Running_Elsewhere(uint16_t proc_no);

uint16_t Get_Proc_Pid(uint16_t proc_no, uint16_t table, uint32_t* pid);
uint16_t Set_Proc_Pid(uint16_t proc_no, uint16_t table, uint32_t pid);

// Attaches the table itself; kNoSuchProcess for a free slot.
uint16_t Query_Proc_Pid(uint16_t proc_no, uint32_t* pid);

// A new segment, shared with the registered process. On failure nothing stays allocated.
uint16_t Alloc_Give_Seg(uint16_t size, uint16_t proc_no, uint16_t* own, uint16_t* given);

// Ends the process with code 0 for Ctrl-C, termination and hang-up. Nothing of the database is saved.
void SignalHandler2(int signal);

// Told when a query set is complete; does nothing.
void Null_Callback(uint16_t request, uint16_t set_id, uint32_t hits);
