#include "platform/semaphore.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace os {
namespace {

// Finding an object takes no lock, and no object is ever destroyed: threads that outlive main go on using them. The
// kind of object stands in a handle's high half, so that a handle of one kind names nothing of another.
template <typename T, uint32_t kKind>
class HandleTable {
 public:
  Status Add(T* object, uint32_t* handle) {
    const uint32_t next = ++last_;
    if (next >= kCapacity) {
      delete object;
      return kNoMemory;
    }
    objects_[next] = object;
    *handle = kKind << kKindShift | next;
    return kOk;
  }
  T* Find(uint32_t handle) const {
    return handle >> kKindShift == kKind ? objects_[handle & (kCapacity - 1)].load() : nullptr;
  }

 private:
  static constexpr uint32_t kKindShift = 16;
  static constexpr uint32_t kCapacity = 1 << kKindShift;
  std::atomic<uint32_t> last_;
  std::atomic<T*> objects_[kCapacity];
};

// A number of this thread's own, which no other thread of the process is ever given, unlike its std::thread::id.
// 0 names no thread.
uint64_t This_Thread() {
  static std::atomic<uint64_t> last;
  thread_local const uint64_t mine = ++last;
  return mine;
}

struct Mutex {
  std::mutex lock;
  std::atomic<uint64_t> owner;
  unsigned depth = 0;

  bool Is_Mine() const { return owner.load(std::memory_order_relaxed) == This_Thread(); }
};

// A wait ends when the event is posted, or has been posted since the wait began, however soon it was reset again.
struct Event {
  bool posted = false;
  uint64_t last_post = 0;  // the number of its last post among the posts of every event
  std::condition_variable on_post;

  bool Posted_Since(uint64_t seen) const { return posted || last_post > seen; }
};

struct Shared {
  std::mutex lock;  // guards the names and the state of every event
  std::condition_variable on_any_post;
  std::set<std::string> names;
  uint64_t posts = 0;  // of every event, so that one number tells a wait on many which were posted since it began
};

HandleTable<Mutex, 1> mutexes;
HandleTable<Event, 2> events;
HandleTable<std::vector<MuxEntry>, 3> mux_waits;

Shared& The_Shared() {
  static Shared& shared = *new Shared;
  return shared;
}

// The name is taken only by an object that is made.
template <typename Make>
Status Make_Named(const char* name, Make make) {
  if (!name) return make();
  if (std::lock_guard lock(The_Shared().lock); !The_Shared().names.insert(name).second) return kAlreadyExists;
  const Status made = make();
  if (made != kOk) {
    std::lock_guard lock(The_Shared().lock);
    The_Shared().names.erase(name);
  }
  return made;
}

// Requires The_Shared().lock, held by `lock`.
template <typename Ready>
Status Await(std::unique_lock<std::mutex>& lock, std::condition_variable& change, uint32_t timeout_ms, Ready ready) {
  if (timeout_ms == kWaitForever) {
    change.wait(lock, ready);
    return kOk;
  }
  return change.wait_for(lock, std::chrono::milliseconds(timeout_ms), ready) ? kOk : kTimeout;
}

}  // namespace

Status Create_Mutex(const char* name, bool owned, HMTX* out) {
  if (const Status failed = Make_Named(name, [out] { return mutexes.Add(new Mutex, out); })) return failed;
  return owned ? Request_Mutex(*out) : kOk;
}

Status Request_Mutex(HMTX handle) {
  Mutex* mutex = mutexes.Find(handle);
  if (!mutex) return kInvalidHandle;
  if (!mutex->Is_Mine()) {
    mutex->lock.lock();
    mutex->owner.store(This_Thread(), std::memory_order_relaxed);
  }
  ++mutex->depth;
  return kOk;
}

Status Release_Mutex(HMTX handle) {
  Mutex* mutex = mutexes.Find(handle);
  if (!mutex) return kInvalidHandle;
  if (!mutex->Is_Mine()) return kNotOwner;
  if (--mutex->depth == 0) {
    mutex->owner.store(0, std::memory_order_relaxed);
    mutex->lock.unlock();
  }
  return kOk;
}

Status Create_Event(const char* name, bool posted, HEV* out) {
  return Make_Named(name, [=] { return events.Add(new Event{posted, 0, {}}, out); });
}

Status Open_Event(HEV handle) { return events.Find(handle) ? kOk : kInvalidHandle; }

Status Post_Event(HEV handle) {
  Event* event = events.Find(handle);
  if (!event) return kInvalidHandle;
  {
    std::lock_guard lock(The_Shared().lock);
    if (std::exchange(event->posted, true)) return kAlreadyPosted;
    event->last_post = ++The_Shared().posts;
  }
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
  if (!event) return kInvalidHandle;
  std::unique_lock lock(The_Shared().lock);
  return Await(lock, event->on_post, timeout_ms,
               [event, seen = The_Shared().posts] { return event->Posted_Since(seen); });
}

Status Create_Mux_Wait(std::span<const MuxEntry> entries, HMUX* out) {
  if (entries.empty()) return kInvalidParameter;
  if (std::ranges::any_of(entries, Open_Event, &MuxEntry::event)) return kInvalidHandle;
  return mux_waits.Add(new std::vector(entries.begin(), entries.end()), out);
}

Status Wait_Mux(HMUX handle, uint32_t timeout_ms, uint32_t* user) {
  const std::vector<MuxEntry>* entries = mux_waits.Find(handle);
  if (!entries) return kInvalidHandle;
  Shared& shared = The_Shared();
  std::unique_lock lock(shared.lock);
  return Await(lock, shared.on_any_post, timeout_ms, [entries, user, seen = shared.posts] {
    const auto hit = std::ranges::find_if(
        *entries, [seen](const MuxEntry& entry) { return events.Find(entry.event)->Posted_Since(seen); });
    if (hit != entries->end()) *user = hit->user;
    return hit != entries->end();
  });
}

}  // namespace os
