#include "platform/hold.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace os {

namespace {

Status Failure(std::string* why) {
  const Status status = Last_Failure();
  if (why) *why = std::generic_category().message(errno);
  return status;
}

}  // namespace

Status Hold_Directory(const std::string& path, HoldId* held, std::string* why) {
  // A child keeps no copy of the descriptor, and with it no share in the lock, which would outlive the parent.
  OwnDescriptor own =
      Open_Own([&] { return TEMP_FAILURE_RETRY(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); });
  if (own.fd < 0) return Failure(why);
  if (TEMP_FAILURE_RETRY(flock(own.fd, LOCK_EX | LOCK_NB)) != 0) {
    const Status status = errno == EWOULDBLOCK ? kInUse : Failure(why);
    Close_Own(&own);
    return status;
  }
  *held = own;
  return kOk;
}

void Let_Go(HoldId held) { Close_Own(&held); }

}  // namespace os
