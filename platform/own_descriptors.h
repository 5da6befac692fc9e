// Descriptors that stay with the process that opened them: those that carry a lock or a listening socket, which would
// outlive the process, or act for it, in a copy that a child holds. A child that the process forks closes its copies
// before fork returns in it, and they are opened close-on-exec, so no program that the process starts has them either.
// Safe on every thread, and at any fork.
#pragma once

#include <cstdint>

namespace os {

struct OwnDescriptor {
  int fd = -1;
  uint64_t ticket = 0;  // 0 for none; no other descriptor of the process, or of a child, has the same
};

// While one lives no fork begins, so that no child is forked between the opening of a descriptor and its keeping. Hold
// it only for moments, and never across a wait: every fork of the process waits for it.
class ForkGate {
 public:
  ForkGate();
  ~ForkGate();
  ForkGate(const ForkGate&) = delete;
};

// Keeps `fd`, which must have been opened close-on-exec under the gate that the caller holds; -1 is kept as none.
OwnDescriptor Keep_Own(int fd);

// Opens through `open`, which answers a descriptor opened close-on-exec, or -1 with errno set, and keeps it.
template <typename Open>
OwnDescriptor Open_Own(Open&& open) {
  const ForkGate gate;
  return Keep_Own(open());
}

// Whether this process still has it: false in a forked child, which closed it at the fork, and for none.
bool Is_Own(const OwnDescriptor& own);

// Closes it where this process has it, and sets it to none. In a forked child it only forgets it, so that no
// descriptor that the child opened since under the same number is closed.
void Close_Own(OwnDescriptor* own);

}  // namespace os
