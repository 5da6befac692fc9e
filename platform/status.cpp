/*
 * Turns the errno of a failed system call into a status code, often several errors into one.
 */
#include "platform/status.h"

#include <cerrno>

namespace os {

// Call it before anything else that may set errno. Even an errno of 0 gives kDeviceFault, not kOk,
// so callers can return the answer as a failure.
Status Last_Failure() {
  switch (errno) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
      return kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return kAccessDenied;
    case EBADF:
      return kInvalidHandle;
    case ENOMEM:
      return kNoMemory;
    case EINVAL:
      return kInvalidParameter;
    case EPIPE:
    case ECONNRESET:
      return kBrokenPipe;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskFull;
    case EEXIST:
    case EADDRINUSE:
      return kAlreadyExists;
    case ESRCH:
      return kNoSuchProcess;
    default:
      return kDeviceFault;
  }
}

}  // namespace os
