#include "store/locks.h"

#include <condition_variable>
#include <mutex>

namespace {

// Not a std::shared_mutex: that may keep a writer waiting for as long as readers overlap.
struct RingLock {
  std::mutex state;
  std::condition_variable changed;
  unsigned readers = 0;
  bool claimed = false;  // by a writer, who may still be waiting for the readers
};

RingLock& The_Ring_Lock() {
  static RingLock& ring = *new RingLock;
  return ring;
}

// The guards of either kind that this thread has open.
thread_local unsigned ring_depth;

}  // namespace

RingReader::RingReader() {
  if (ring_depth++ > 0) return;
  RingLock& ring = The_Ring_Lock();
  std::unique_lock lock(ring.state);
  ring.changed.wait(lock, [&] { return !ring.claimed; });
  ++ring.readers;
}

RingReader::~RingReader() {
  if (--ring_depth > 0) return;
  RingLock& ring = The_Ring_Lock();
  std::lock_guard lock(ring.state);
  if (--ring.readers == 0 && ring.claimed) ring.changed.notify_all();
}

RingWriter::RingWriter() {
  if (ring_depth++ > 0) return;
  RingLock& ring = The_Ring_Lock();
  std::unique_lock lock(ring.state);
  ring.changed.wait(lock, [&] { return !ring.claimed; });
  ring.claimed = true;
  ring.changed.wait(lock, [&] { return ring.readers == 0; });
}

RingWriter::~RingWriter() {
  if (--ring_depth > 0) return;
  RingLock& ring = The_Ring_Lock();
  std::lock_guard lock(ring.state);
  ring.claimed = false;
  ring.changed.notify_all();
}
