#include "platform/hold.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace os {
namespace {

// The descriptors of this process's holds. Never destroyed: a thread may fork while the process exits.
std::vector<int>& Holds() {
  static auto* holds = new std::vector<int>;
  return *holds;
}

// A forked child shares its parent's descriptors, and with them the lock, which would outlive the parent.
void Drop_In_Child() {
  for (const int fd : Holds()) close(fd);
  Holds().clear();
}

}  // namespace

Status Hold_Directory(const std::string& path, HoldId* held) {
  static const bool dropped_in_children = pthread_atfork(nullptr, nullptr, Drop_In_Child) == 0;
  if (!dropped_in_children) return kNoMemory;
  const int fd = TEMP_FAILURE_RETRY(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd < 0) return Last_Failure();
  if (TEMP_FAILURE_RETRY(flock(fd, LOCK_EX | LOCK_NB)) != 0) {
    const Status why = errno == EWOULDBLOCK ? kInUse : Last_Failure();
    close(fd);
    return why;
  }
  Holds().push_back(fd);
  *held = fd;
  return kOk;
}

void Let_Go(HoldId held) {
  if (std::erase(Holds(), held) != 0) close(held);
}

}  // namespace os
