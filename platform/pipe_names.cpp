// A name's file holds the name's terms, then those of each instance in turn. Its locks lie on bytes of their own. A
// lock goes with the open file, so it holds between processes and ends with the process that holds it, and it
// conflicts with any other open of the file, in the same process too.
#include "platform/pipe_names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os {
namespace {

// Held alone while a server takes or gives back an instance, so that the last to go knows that it is the last.
constexpr off_t kGate = 0;
// Shared by the servers that hold an instance.
constexpr off_t kServers = 1;
// Held alone by the server of an instance: this byte for the first, the next for the second, and so on.
constexpr off_t kFirstInstance = 2;

struct flock One_Byte(short type, off_t byte) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = byte;
  lock.l_len = 1;
  return lock;
}

bool Lock(int fd, short type, off_t byte, bool wait) {
  struct flock lock = One_Byte(type, byte);
  return TEMP_FAILURE_RETRY(fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock)) == 0;
}

// Through another open of the file than `fd`.
bool Is_Locked(int fd, off_t byte) {
  struct flock lock = One_Byte(F_WRLCK, byte);
  return fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

// Record 0 is the name's, 1 + i that of instance i.
bool Read_Record(int fd, uint32_t record, PipeTerms* out) {
  return pread(fd, out, sizeof *out, off_t(record) * sizeof *out) == sizeof *out;
}

bool Write_Record(int fd, uint32_t record, const PipeTerms& terms) {
  return pwrite(fd, &terms, sizeof terms, off_t(record) * sizeof terms) == sizeof terms;
}

// The name's file, with the gate held; -1 when it cannot be opened. The last server to go may have removed the file
// that was opened, and a server of that file would be one that no client finds.
int Open_Gated(const std::string& path) {
  for (;;) {
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    if (!Lock(fd, F_WRLCK, kGate, true)) {
      close(fd);
      return -1;
    }
    struct stat opened, named;
    if (fstat(fd, &opened) == 0 && stat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
        opened.st_ino == named.st_ino) {
      return fd;
    }
    close(fd);
  }
}

// Requires the gate.
Status Join(int fd, const PipeTerms& terms, uint32_t* instance) {
  PipeTerms name = terms;
  const bool first = !Is_Locked(fd, kServers);
  if (first ? ftruncate(fd, 0) != 0 || !Write_Record(fd, 0, terms) : !Read_Record(fd, 0, &name)) {
    return Last_Failure();
  }
  // Clients look no further than the name's count.
  if (terms.instances > name.instances) return kInvalidParameter;
  for (*instance = 0; *instance < terms.instances; ++*instance) {
    if (!Lock(fd, F_WRLCK, kFirstInstance + *instance, false)) continue;
    const bool joined = Lock(fd, F_RDLCK, kServers, false) && Write_Record(fd, 1 + *instance, terms);
    return joined ? kOk : Last_Failure();
  }
  return kAlreadyExists;
}

// Requires the gate, which the close lets go with every other lock of `fd`.
void Leave(const std::string& path, int fd) {
  if (!Is_Locked(fd, kServers)) unlink(path.c_str());
  close(fd);
}

}  // namespace

Status Take_Instance(const std::string& path, const PipeTerms& terms, HeldInstance* out) {
  const int fd = Open_Gated(path);
  if (fd < 0) return kAccessDenied;
  uint32_t instance = 0;
  const Status status = Join(fd, terms, &instance);
  if (status != kOk) {
    Leave(path, fd);
    return status;
  }
  Lock(fd, F_UNLCK, kGate, false);
  *out = {path, fd, instance};
  return kOk;
}

void Give_Back(HeldInstance* held) {
  if (held->fd < 0) return;
  Lock(held->fd, F_WRLCK, kGate, true);
  Leave(held->path, held->fd);
  held->fd = -1;
}

bool Read_Name_Terms(int fd, PipeTerms* out) { return Read_Record(fd, 0, out); }

bool Read_Instance_Terms(int fd, uint32_t instance, PipeTerms* out) { return Read_Record(fd, 1 + instance, out); }

bool Is_Held(int fd, uint32_t instance) { return Is_Locked(fd, kFirstInstance + instance); }

}  // namespace os
