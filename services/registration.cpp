#include "services/registration.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/console.h"
#include "platform/process.h"
#include "services/segments.h"
#include "services/shared_segments.h"
#include "services/text.h"

namespace {

constexpr char kSupportLine[] = "Please Contact Talveron's support personnel\n";
constexpr char kPopupText[] = "This Program is Running in another Session\r\nHIT Any Key ";

std::mutex slot_lock;                  // orders the taking of the slot and its clearing
std::atomic<uint8_t> registered_as;    // 0 once the slot was cleared
std::atomic<uint32_t> registered_pid;  // a child that the process forks is not the registered process
std::atomic<uint32_t*> held_slot;      // for a sudden end, which cannot attach the table
uint16_t queried_table;

uint16_t Find_Slot(uint16_t proc_no, uint16_t table, uint32_t** slot) {
  if (proc_no < 1 || proc_no > kProcessNumbers) return os::kInvalidParameter;
  *slot = Seg_Array<uint32_t>(table, (proc_no - 1) * sizeof(uint32_t), 1);
  return *slot ? os::kOk : os::kInvalidAddress;
}

[[noreturn]] void Give_Up(RegistrationExit code, const std::string& message) {
  std::fputs(message.c_str(), stdout);
  std::exit(code);
}

// A process that ended without clearing its slot holds it no longer.
bool Is_Held_Elsewhere(uint32_t holder) {
  return holder != 0 && holder != os::Process_Id() && os::Is_Process_Alive(holder);
}

bool Is_Registered_Here() { return registered_pid == os::Process_Id(); }

// In the context of the signal.
void Free_Slot_At_Once() {
  if (!Is_Registered_Here()) return;
  if (uint32_t* slot = held_slot.exchange(nullptr)) std::atomic_ref(*slot).store(0);
}

// Under nohup a hang-up stays ignored.
bool Catch_Hang_Up() { return !os::Has_Usual_Action(SIGHUP) || os::Catch_Signal(SIGHUP, SignalHandler2); }

}  // namespace

uint16_t Register_Process(uint16_t proc_no, uint16_t* table) {
  if (const uint16_t rc = Get_Shr_Seg(kProcessTableName, table)) return rc;
  uint32_t holder;
  if (const uint16_t rc = Get_Proc_Pid(proc_no, *table, &holder)) {
    Give_Up(kExitRegistration, Format("Process Registration Error (%u)\n", rc) + kSupportLine);
  }
  if (Is_Held_Elsewhere(holder) && Popup_Running_Elsewhere(proc_no) != os::kScanF1) std::exit(kExitRunningElsewhere);
  if (const uint16_t rc = Init_News_Feeds()) {
    Give_Up(kExitNoFeedSegment,
            Format("Process Registration Error -- News Feeds Initializaton(%u)\n", rc) + kSupportLine);
  }
  if (const uint16_t rc = Attach_User_Bms(proc_no)) {
    Give_Up(kExitNoUserSegments,
            Format("Process Registration Error -- User Profile and Authorization Initialization(%u)\n", rc));
  }

  // The slot is written last, so that no signal finds it taken and its clearing not yet arranged.
  registered_as = proc_no;
  registered_pid = os::Process_Id();
  os::Add_Exit_Routine(Unregister_Process);
  os::Before_Sudden_End(Free_Slot_At_Once);
  os::Survive_Broken_Pipes();
  if (!os::Catch_Signal(SIGINT, SignalHandler2)) {
    Give_Up(kExitNoSignalHandler, "Cannot set SignalHandler2 for CRTL-C!\n");
  }
  if (!os::Catch_Signal(SIGTERM, SignalHandler2) || !Catch_Hang_Up()) {
    Give_Up(kExitNoSignalHandler, "Cannot set SignalHandler2 for Process Termination!\n");
  }
  // A signal may have cleared it by now, and the process is then about to end.
  std::lock_guard lock(slot_lock);
  if (!registered_as) return os::kOk;
  uint32_t* slot = nullptr;
  Find_Slot(proc_no, *table, &slot);  // as Get_Proc_Pid found it
  held_slot = slot;
  return Set_Proc_Pid(proc_no, *table, os::Process_Id());
}

void Unregister_Process(uint32_t) {
  if (!Is_Registered_Here()) return;
  std::lock_guard lock(slot_lock);
  const uint8_t proc_no = registered_as.exchange(0);
  uint16_t table;
  if (Get_Shr_Seg(kProcessTableName, &table) == os::kOk) Set_Proc_Pid(proc_no, table, 0);
  held_slot = nullptr;
}

uint16_t Popup_Running_Elsewhere(uint16_t) {
  os::Keystroke key{};
  // A script's log then says why the program stopped, in the words the terminal would have shown.
  if (os::Read_Key(kPopupText, &key) == os::kInvalidHandle) std::fprintf(stderr, "%s\r\n", kPopupText);
  return key.scan_code;
}

uint16_t Get_Proc_Pid(uint16_t proc_no, uint16_t table, uint32_t* pid) {
  uint32_t* slot;
  const uint16_t rc = Find_Slot(proc_no, table, &slot);
  if (rc == os::kOk) *pid = std::atomic_ref(*slot);
  return rc;
}

uint16_t Set_Proc_Pid(uint16_t proc_no, uint16_t table, uint32_t pid) {
  uint32_t* slot;
  const uint16_t rc = Find_Slot(proc_no, table, &slot);
  if (rc == os::kOk) std::atomic_ref(*slot).store(pid);
  return rc;
}

uint16_t Query_Proc_Pid(uint16_t proc_no, uint32_t* pid) {
  if (queried_table == 0) {
    if (const uint16_t rc = Get_Shr_Seg(kProcessTableName, &queried_table)) return rc;
  }
  if (const uint16_t rc = Get_Proc_Pid(proc_no, queried_table, pid)) {
    Free_Seg(queried_table);
    queried_table = 0;
    return rc;
  }
  return *pid == 0 ? os::kNoSuchProcess : os::kOk;
}

uint16_t Alloc_Give_Seg(uint16_t size, uint16_t proc_no, uint16_t* own, uint16_t* given) {
  if (const uint16_t rc = Alloc_Seg(size, own, kGiveableSeg)) return rc;
  uint32_t pid;
  uint16_t rc = Query_Proc_Pid(proc_no, &pid);
  if (rc == os::kOk) rc = Give_Seg(*own, pid, given);
  if (rc != os::kOk) {
    Free_Seg(*own);
    *own = 0;
  }
  return rc;
}

void SignalHandler2(int signal) {
  os::Ignore_Signal(signal);
  if (signal == SIGINT || signal == SIGTERM || signal == SIGHUP) os::End_Process(0);
  os::Catch_Signal(signal, SignalHandler2);
}

void Null_Callback(uint16_t, uint16_t, uint32_t) {}
