// A name's file never shrinks, so that a mapping of it always has the file behind it. Its locks lie on bytes of their
// own. A lock goes with the open file, so it holds between processes and ends with the process that holds it, and it
// conflicts with any other open of the file, in the same process too. No forked child has a copy of that open file,
// which would keep the locks.
#include "platform/pipe_names.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <ctime>

#include "platform/clock.h"
#include "platform/semaphore.h"
#include "platform/thread.h"

namespace os {
namespace {

// Held alone while a server takes or gives back an instance, so that the last to go knows that it is the last.
constexpr off_t kGate = 0;
// Shared by the servers that hold an instance.
constexpr off_t kServers = 1;
// Held alone by the server of an instance: this byte for the first, the next for the second, and so on.
constexpr off_t kFirstInstance = 2;

// What the first server writes.
constexpr off_t kTerms = offsetof(NameFile, name);
static_assert(offsetof(NameFile, listens) == 0 && kTerms == 4 && offsetof(NameFile, places) == 3076);

// How often a waiting client sees whether any server still holds the name: one that dies wakes nobody.
constexpr uint32_t kLookMs = 100;
// A server that has just let a client go listens again within moments: for so long a client looks, giving way to
// others, before it sleeps, which spares most sessions a sleep and a wake.
constexpr std::chrono::microseconds kLookBeforeSleep{50};

std::string File_Path(const std::string& first) { return first + ".terms"; }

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

bool Is_Written(const PipeTerms& terms) {
  return (terms.socket_type == SOCK_STREAM || terms.socket_type == SOCK_SEQPACKET) && terms.instances >= 1 &&
         terms.instances <= kMostInstances;
}

// Record 0 is the name's, 1 + i that of instance i.
bool Write_Record(int fd, uint32_t record, const PipeTerms& terms) {
  return pwrite(fd, &terms, sizeof terms, kTerms + off_t(record) * sizeof terms) == sizeof terms;
}

bool Read_File(int fd, NameFile* out) { return pread(fd, out, sizeof *out, 0) == sizeof *out && Is_Written(out->name); }

// The creation mask that this process's new files get, which no thread can change meanwhile without creating files
// with a mask that it did not mean.
mode_t Creation_Mask() {
  unsigned mask = 077;
  if (FILE* status = std::fopen("/proc/self/status", "re")) {
    for (char line[256]; std::fgets(line, sizeof line, status) && std::sscanf(line, "Umask: %o", &mask) != 1;) {
    }
    std::fclose(status);
  }
  return mask;
}

// A socket has every right that the creation mask leaves, and a client needs the right to write to connect. So those
// who may connect to the name's sockets may read and write its file, and nobody else may open it.
mode_t File_Mode() {
  const mode_t mask = Creation_Mask();
  mode_t mode = S_IRUSR | S_IWUSR;
  if (!(mask & S_IWGRP)) mode |= S_IRGRP | S_IWGRP;
  if (!(mask & S_IWOTH)) mode |= S_IROTH | S_IWOTH;
  return mode;
}

// The name's file, with the gate held; none when it cannot be opened. The last server to go may have removed the file
// that was opened, and a server of that file would be one that no client finds. It is made for its owner alone, until
// its first server has said who else may open it.
OwnDescriptor Open_Gated(const std::string& path) {
  for (;;) {
    OwnDescriptor file =
        Open_Own([&] { return open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR); });
    if (file.fd < 0 || !Lock(file.fd, F_WRLCK, kGate, true)) {
      Close_Own(&file);
      return file;
    }
    struct stat opened, named;
    if (fstat(file.fd, &opened) == 0 && stat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
        opened.st_ino == named.st_ino) {
      return file;
    }
    Close_Own(&file);
  }
}

// Requires the gate, and that no server holds the name.
void Remove_Sockets(int fd, const std::string& first) {
  PipeTerms name;
  if (pread(fd, &name, sizeof name, kTerms) != sizeof name || !Is_Written(name)) return;
  for (uint32_t instance = 0; instance < name.instances; ++instance) {
    for (const uint8_t place : {0, 1}) {
      const std::string path = Instance_Path(first, instance, place);
      if (!path.empty()) unlink(path.c_str());
    }
  }
}

// Requires the gate, and that no server holds the name: what servers that died left of it goes, and `terms` are the
// name's from now on.
bool Begin_Name(int fd, const std::string& first, const PipeTerms& terms) {
  Remove_Sockets(fd, first);
  // Fails for a file that another user made, which keeps the rights that its maker gave it.
  fchmod(fd, File_Mode());
  NameFile file{};
  file.name = terms;
  const size_t size = sizeof file - kTerms;
  return pwrite(fd, reinterpret_cast<const char*>(&file) + kTerms, size, kTerms) == ssize_t(size);
}

// Requires the gate.
Status Join(int fd, const std::string& first, const PipeTerms& terms, uint32_t* instance) {
  PipeTerms name = terms;
  if (!Is_Locked(fd, kServers) ? !Begin_Name(fd, first, terms)
                               : pread(fd, &name, sizeof name, kTerms) != sizeof name || !Is_Written(name)) {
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

void Wake_All(NameFile* shared) {
  std::atomic_ref(shared->listens).fetch_add(1);
  syscall(SYS_futex, &shared->listens, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

// Requires the gate. The last server removes every file of the name; its clients learn so when they wake.
void Leave(int fd, const std::string& first, NameFile* shared) {
  if (Is_Locked(fd, kServers)) return;
  Remove_Sockets(fd, first);
  unlink(File_Path(first).c_str());
  if (shared) Wake_All(shared);
}

// A mapping of the name's file, through an open of its own: a mapping keeps its open file, and a child inherits the
// mapping, so the open that carries the locks is never mapped. Requires the gate, so that the path still names the
// file.
NameFile* Map_Shared(const std::string& path) {
  OwnDescriptor file = Open_Own([&] { return open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC); });
  void* shared =
      file.fd < 0 ? MAP_FAILED : mmap(nullptr, sizeof(NameFile), PROT_READ | PROT_WRITE, MAP_SHARED, file.fd, 0);
  Close_Own(&file);
  return shared == MAP_FAILED ? nullptr : static_cast<NameFile*>(shared);
}

// The count of the name's file that this thread last waited on, which stays mapped for its next wait: a client mostly
// waits on the same name again and again, and a mapping costs more than the rest of a wait. The mapping keeps its file,
// so no other file takes that file's number meanwhile.
struct Watched {
  dev_t device = 0;
  ino_t inode = 0;
  uint32_t* listens = nullptr;

  ~Watched() {
    if (listens) munmap(listens, sizeof *listens);
  }
};

// Requires that the file holds the name's terms, and so reaches beyond the count.
const uint32_t* Mapped_Count(int fd) {
  thread_local Watched watched;
  struct stat file;
  if (fstat(fd, &file) != 0) return nullptr;
  if (watched.listens && watched.device == file.st_dev && watched.inode == file.st_ino) return watched.listens;
  void* listens = mmap(nullptr, sizeof(uint32_t), PROT_READ, MAP_SHARED, fd, 0);
  if (listens == MAP_FAILED) return nullptr;
  if (watched.listens) munmap(watched.listens, sizeof *watched.listens);
  watched.device = file.st_dev;
  watched.inode = file.st_ino;
  watched.listens = static_cast<uint32_t*>(listens);
  return watched.listens;
}

}  // namespace

std::string Instance_Path(const std::string& first, uint32_t instance, uint8_t place) {
  // The others add lower-case letters, which no name's file has.
  std::string path = instance > 0 ? first + ".i" + std::to_string(instance) : first;
  if (place > 0) path += ".b";
  return first.empty() || path.size() >= sizeof sockaddr_un::sun_path ? "" : path;
}

Status Take_Instance(const std::string& first, const PipeTerms& terms, HeldInstance* out) {
  OwnDescriptor file = Open_Gated(File_Path(first));
  if (file.fd < 0) return kAccessDenied;
  uint32_t instance = 0;
  Status status = Join(file.fd, first, terms, &instance);
  NameFile* shared = status == kOk ? Map_Shared(File_Path(first)) : nullptr;
  if (status == kOk && !shared) status = Last_Failure();
  if (status != kOk) {
    Leave(file.fd, first, nullptr);
    Close_Own(&file);
    return status;
  }
  Lock(file.fd, F_UNLCK, kGate, false);
  *out = {first, file, shared, instance};
  return kOk;
}

void Tell_Listening(const HeldInstance& held, uint8_t place) {
  // A client that sees the new count sees the new place too.
  std::atomic_ref(held.shared->places[held.instance]).store(place);
  Wake_All(held.shared);
}

void Give_Back(HeldInstance* held) {
  if (Is_Own(held->file)) {
    Lock(held->file.fd, F_WRLCK, kGate, true);
    Leave(held->file.fd, held->first, held->shared);
  }
  if (held->shared) munmap(held->shared, sizeof *held->shared);
  held->shared = nullptr;
  // Lets go of the gate with every other lock of the file.
  Close_Own(&held->file);
}

Status Open_Name(const std::string& first, NameView* out) {
  out->fd = open(File_Path(first).c_str(), O_RDONLY | O_CLOEXEC);
  if (out->fd < 0) return errno == EACCES ? kAccessDenied : kFileNotFound;
  return Read_Name(out) ? kOk : kFileNotFound;
}

bool Read_Name(NameView* view) {
  NameFile file;
  if (!Read_File(view->fd, &file)) return false;
  view->file = file;
  return true;
}

void Close_Name(NameView* view) {
  if (view->fd >= 0) close(view->fd);
  view->fd = -1;
}

bool Instance_Terms(const NameView& view, uint32_t instance, PipeTerms* out) {
  if (instance >= kMostInstances) return false;
  *out = view.file.instances[instance];
  return Is_Written(*out);
}

bool Is_Held(const NameView& view, uint32_t instance) { return Is_Locked(view.fd, kFirstInstance + instance); }

void Await_Listening(const NameView& view, uint32_t timeout_ms) {
  const uint32_t* listens = Mapped_Count(view.fd);
  if (!listens) {
    Sleep_Ms(1);
    return;
  }
  for (const auto until = std::chrono::steady_clock::now() + kLookBeforeSleep;
       std::chrono::steady_clock::now() < until;) {
    if (std::atomic_ref(*const_cast<uint32_t*>(listens)).load() != view.file.listens) return;
    // On a busy machine the server may need this processor.
    sched_yield();
  }
  for (const uint32_t start = Ms_Count();;) {
    const uint32_t waited = Ms_Count() - start;
    if (timeout_ms != kWaitForever && waited >= timeout_ms) return;
    const uint32_t slice = timeout_ms == kWaitForever ? kLookMs : std::min(kLookMs, timeout_ms - waited);
    const timespec limit{slice / 1000, long(slice % 1000) * 1'000'000};
    if (syscall(SYS_futex, listens, FUTEX_WAIT, view.file.listens, &limit, nullptr, 0) == 0 || errno != ETIMEDOUT) {
      return;
    }
    if (!Is_Locked(view.fd, kServers)) return;
  }
}

}  // namespace os
