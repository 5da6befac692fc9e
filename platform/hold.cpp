#include "platform/hold.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace os {

Status Hold_Directory(const std::string& path, HoldId* held) {
  // A child keeps no copy of the descriptor, and with it no share in the lock, which would outlive the parent.
  OwnDescriptor own =
      Open_Own([&] { return TEMP_FAILURE_RETRY(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); });
  if (own.fd < 0) return Last_Failure();
  if (TEMP_FAILURE_RETRY(flock(own.fd, LOCK_EX | LOCK_NB)) != 0) {
    const Status why = errno == EWOULDBLOCK ? kInUse : Last_Failure();
    Close_Own(&own);
    return why;
  }
  *held = own;
  return kOk;
}

void Let_Go(HoldId held) { Close_Own(&held); }

}  // namespace os
