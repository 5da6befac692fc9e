// The process: its identity, its environment and its end.
#pragma once

#include <cstdint>
#include <string>

#include "platform/status.h"

namespace os {

uint32_t Process_Id();
uint32_t Parent_Process_Id();
bool Is_Process_Alive(uint32_t pid);

// *value points into the environment itself; kNoSuchVariable leaves it alone.
Status Scan_Environment(const char* name, char** value);

// Every "NAME=value" with its NUL, and one more NUL behind the last.
std::string Environment_Block();

// Never lowers the limit.
Status Raise_File_Limit(unsigned handles);

// The routine runs once, at a normal exit or in End_Process. The one added last runs first.
using ExitRoutine = void (*)(uint32_t reason);
Status Add_Exit_Routine(ExitRoutine routine);

// Runs the exit routines, flushes the standard library's streams and ends the process, whatever its other threads are
// doing. Output that nobody takes is given up after a moment. The process ends once: when a normal exit or another
// End_Process has begun, that one ends it, and this only waits (with the same patience).
[[noreturn]] void End_Process(int code);

// The handler runs on a thread of its own and not in the signal's context, so it may lock, allocate and print.
bool Catch_Signal(int signal, void (*handler)(int));
void Ignore_Signal(int signal);
bool Has_Usual_Action(int signal);  // neither ignored nor handled

// A write to a pipe that nobody reads then fails with kBrokenPipe instead of ending the process. The programs that the
// process starts have the usual behaviour.
void Survive_Broken_Pipes();

// Before SIGQUIT, a crash or another signal ends the process at once, `last_words` runs, in the signal's context: it
// may only do what a signal handler may. Then the signal ends the process as it would have. However many such signals
// come together, on whatever threads, none ends the process before the words have run to their end. Signals that the
// process ignores or handles already are left so.
void Before_Sudden_End(void (*last_words)());

// `undo` puts back what must not outlive the process, such as a terminal's raw mode; nullptr takes it back. It runs
// once, first, on every road of the end: a normal exit, End_Process, the signals of Before_Sudden_End and those given
// to Undo_And_End. It may run in a signal's context, so it may only do what a signal handler may.
void Undo_Before_End(void (*undo)());

// A handler for a signal at its usual action, installed with every signal masked and without SA_RESETHAND: once the
// undo has run, on this thread or another, the signal ends the process as it would have.
void Undo_And_End(int signal);

}  // namespace os
