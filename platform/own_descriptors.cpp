#include "platform/own_descriptors.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <vector>

#include "platform/fork_handlers.h"

namespace os {
namespace {

// Built under the lock on first use and never destroyed: a thread may fork while the process exits. Fork handlers
// take the lock, so neither the table nor a keeping is ever half done in a child.
constinit std::mutex own_lock;
constinit std::vector<OwnDescriptor>* owned = nullptr;  // in ascending tickets
constinit uint64_t last_ticket = 0;

void Hold_Off_Forks() { own_lock.lock(); }

void Let_Forks_Through() { own_lock.unlock(); }

void Close_In_Child() {
  if (owned) {
    for (const OwnDescriptor& own : *owned) close(own.fd);
    owned->clear();
  }
  own_lock.unlock();
}

// Before main, while the process has one thread.
[[maybe_unused]] const bool closed_in_children = Add_Fork_Handlers(Hold_Off_Forks, Let_Forks_Through, Close_In_Child);

// Requires own_lock.
std::vector<OwnDescriptor>::iterator Find(uint64_t ticket) {
  const auto at = std::ranges::lower_bound(*owned, ticket, {}, &OwnDescriptor::ticket);
  return at != owned->end() && at->ticket == ticket ? at : owned->end();
}

}  // namespace

ForkGate::ForkGate() { own_lock.lock(); }

ForkGate::~ForkGate() { own_lock.unlock(); }

OwnDescriptor Keep_Own(int fd) {
  if (fd < 0) return {};
  const int opened_errno = errno;
  if (!owned) owned = new std::vector<OwnDescriptor>;
  owned->push_back({fd, ++last_ticket});
  errno = opened_errno;
  return owned->back();
}

bool Is_Own(const OwnDescriptor& own) {
  if (own.ticket == 0) return false;
  std::lock_guard lock(own_lock);
  return owned && Find(own.ticket) != owned->end();
}

void Close_Own(OwnDescriptor* own) {
  // Closed under the lock: a child forked between the erasing and the closing would keep its copy.
  if (std::lock_guard lock(own_lock); own->ticket != 0 && owned) {
    if (const auto at = Find(own->ticket); at != owned->end()) {
      owned->erase(at);
      close(own->fd);
    }
  }
  *own = {};
}

}  // namespace os
