#include "platform/semaphore.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace os {
namespace {

// Finding an object takes no lock, and no object is ever destroyed: threads that outlive main go on using them.
template <typename T>
class HandleTable {
 public:
  Status Add(T* object, uint32_t* handle) {
    const uint32_t next = ++last_;
    if (next >= kCapacity) {
      delete object;
      return kNoMemory;
    }
    objects_[next] = object;
    *handle = next;
    return kOk;
  }
  T* Find(uint32_t handle) const { return handle < kCapacity ? objects_[handle].load() : nullptr; }

 private:
  static constexpr uint32_t kCapacity = 0x10000;
  std::atomic<uint32_t> last_;
  std::atomic<T*> objects_[kCapacity];
};

struct Mutex {
  std::mutex lock;
  std::atomic<std::thread::id> owner;
  unsigned depth = 0;

  bool Is_Mine() const { return owner.load(std::memory_order_relaxed) == std::this_thread::get_id(); }
};

struct Event {
  bool posted = false;
  std::condition_variable on_post;
};

struct Shared {
  std::mutex lock;  // guards the names and the state of every event
  std::condition_variable on_any_post;
  std::set<std::string> names;
};

HandleTable<Mutex> mutexes;
HandleTable<Event> events;
HandleTable<std::vector<MuxEntry>> mux_waits;

Shared& The_Shared() {
  static Shared& shared = *new Shared;
  return shared;
}

bool Claim_Name(const char* name) {
  if (!name) return true;
  std::lock_guard lock(The_Shared().lock);
  return The_Shared().names.insert(name).second;
}

template <typename Ready>
Status Await(std::condition_variable& change, uint32_t timeout_ms, Ready ready) {
  std::unique_lock lock(The_Shared().lock);
  if (timeout_ms == kWaitForever) {
    change.wait(lock, ready);
    return kOk;
  }
  return change.wait_for(lock, std::chrono::milliseconds(timeout_ms), ready) ? kOk : kTimeout;
}

}  // namespace

Status Create_Mutex(const char* name, bool owned, HMTX* out) {
  if (!Claim_Name(name)) return kAlreadyExists;
  if (const Status failed = mutexes.Add(new Mutex, out)) return failed;
  return owned ? Request_Mutex(*out) : kOk;
}

Status Request_Mutex(HMTX handle) {
  Mutex* mutex = mutexes.Find(handle);
  if (!mutex) return kInvalidHandle;
  if (!mutex->Is_Mine()) {
    mutex->lock.lock();
    mutex->owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
  }
  ++mutex->depth;
  return kOk;
}

Status Release_Mutex(HMTX handle) {
  Mutex* mutex = mutexes.Find(handle);
  if (!mutex) return kInvalidHandle;
  if (!mutex->Is_Mine()) return kNotOwner;
  if (--mutex->depth == 0) {
    mutex->owner.store({}, std::memory_order_relaxed);
    mutex->lock.unlock();
  }
  return kOk;
}

Status Create_Event(const char* name, bool posted, HEV* out) {
  return Claim_Name(name) ? events.Add(new Event{posted, {}}, out) : kAlreadyExists;
}

Status Open_Event(HEV handle) { return events.Find(handle) ? kOk : kInvalidHandle; }

Status Post_Event(HEV handle) {
  Event* event = events.Find(handle);
  if (!event) return kInvalidHandle;
  if (std::lock_guard lock(The_Shared().lock); std::exchange(event->posted, true)) return kAlreadyPosted;
  event->on_post.notify_all();
  The_Shared().on_any_post.notify_all();
  return kOk;
}

Status Reset_Event(HEV handle) {
  Event* event = events.Find(handle);
  if (!event) return kInvalidHandle;
  std::lock_guard lock(The_Shared().lock);
  return std::exchange(event->posted, false) ? kOk : kAlreadyReset;
}

Status Wait_Event(HEV handle, uint32_t timeout_ms) {
  Event* event = events.Find(handle);
  return event ? Await(event->on_post, timeout_ms, [event] { return event->posted; }) : kInvalidHandle;
}

Status Create_Mux_Wait(std::span<const MuxEntry> entries, HMUX* out) {
  if (entries.empty()) return kInvalidParameter;
  if (std::ranges::any_of(entries, Open_Event, &MuxEntry::event)) return kInvalidHandle;
  return mux_waits.Add(new std::vector(entries.begin(), entries.end()), out);
}

Status Wait_Mux(HMUX handle, uint32_t timeout_ms, uint32_t* user) {
  const std::vector<MuxEntry>* entries = mux_waits.Find(handle);
  if (!entries) return kInvalidHandle;
  return Await(The_Shared().on_any_post, timeout_ms, [&] {
    const auto hit = std::ranges::find_if(*entries, [](MuxEntry entry) { return events.Find(entry.event)->posted; });
    if (hit != entries->end()) *user = hit->user;
    return hit != entries->end();
  });
}

}  // namespace os
