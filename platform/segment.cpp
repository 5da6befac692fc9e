// In the shared directory, shared segment number n is the file "segment.n". Every claim on it is one more hard link to
// that file: "holder.n.<pid>" for a process, "holder.n.named" for a name. So the link count tells when it can go. A
// name is a symbolic link to "segment.n", and the owner's execute bit marks a segment that needs no giving.
#include "platform/segment.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "platform/directory.h"
#include "platform/own_descriptors.h"
#include "platform/process.h"
#include "platform/shared_names.h"

namespace os {
namespace {

// Private segments take the numbers below kFirstShared, so they never collide with another process's.
constexpr unsigned kFirstShared = 0x1000, kSegmentNumbers = 0x2000;
constexpr mode_t kForAnyProcess = S_IXUSR;

struct Block {
  uint8_t* bytes;
  uint32_t size;
  uint32_t uses;
};

std::mutex blocks_lock;
Block blocks[kSegmentNumbers];

Segment Handle_Of(unsigned number) { return number << 3 | 7; }
unsigned Number_Of(Segment segment) { return segment >> 3; }

// The shared directory, locked against other processes for as long as this lives. A child forked meanwhile has no
// copy of the lock, which would keep it, and every other process, waiting.
class Registry {
 public:
  explicit Registry(bool create) : path_(Shared_Directory(create)) {
    lock_ = Open_Own([this] { return open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (Is_Open()) TEMP_FAILURE_RETRY(flock(lock_.fd, LOCK_EX));
  }
  Registry(const Registry&) = delete;
  ~Registry() { Close_Own(&lock_); }

  bool Is_Open() const { return lock_.fd >= 0; }
  static std::string Segment_Name(unsigned number) { return "segment." + std::to_string(number); }
  std::string Segment_Path(unsigned number) const { return path_ + Segment_Name(number); }
  std::string Name_Path(const char* name) const { return path_ + Shared_File_Name("name", name); }
  std::string Holder_Path(unsigned number, const std::string& holder) const {
    return path_ + "holder." + std::to_string(number) + '.' + holder;
  }

  Status Claim(unsigned number, const std::string& holder) const {
    const std::string segment = Segment_Path(number), claim = Holder_Path(number, holder);
    return link(segment.c_str(), claim.c_str()) == 0 || errno == EEXIST ? kOk : Last_Failure();
  }

  void Drop_Claim(unsigned number, const std::string& holder) const {
    unlink(Holder_Path(number, holder).c_str());
    struct stat info;
    if (stat(Segment_Path(number).c_str(), &info) == 0 && info.st_nlink == 1) unlink(Segment_Path(number).c_str());
  }

  // What processes that ended without freeing their segments have left: their claims, then the segments that nobody
  // claims any more, and the names of segments that are gone. `also` is a living process whose claims go too.
  void Drop_Claims_Of_The_Dead(uint32_t also = 0) const {
    const std::vector<std::string> files = List_Files(path_);
    for (const std::string& name : files) {
      unsigned number, pid;
      if (std::sscanf(name.c_str(), "holder.%u.%u", &number, &pid) == 2 && (pid == also || !Is_Process_Alive(pid))) {
        Drop_Claim(number, std::to_string(pid));
      }
    }
    for (const std::string& name : files) {
      const std::string path = path_ + name;
      struct stat info;
      if (name.starts_with("segment.") && lstat(path.c_str(), &info) == 0 && info.st_nlink == 1) unlink(path.c_str());
      if (name.starts_with("name.") && stat(path.c_str(), &info) != 0 && errno == ENOENT) unlink(path.c_str());
    }
  }

  // 0 when the name is not known.
  unsigned Find_Name(const char* name) const {
    char target[32] = {};
    unsigned number = 0;
    if (!Is_Open() || readlink(Name_Path(name).c_str(), target, sizeof target - 1) < 0) return 0;
    return std::sscanf(target, "segment.%u", &number) == 1 && number >= kFirstShared && number < kSegmentNumbers
               ? number
               : 0;
  }

 private:
  std::string path_;
  OwnDescriptor lock_;
};

std::string This_Process() { return std::to_string(Process_Id()); }

// The mappings stay, for the threads that still run.
void Drop_Own_Claims(uint32_t) {
  if (const Registry registry(false); registry.Is_Open()) registry.Drop_Claims_Of_The_Dead(Process_Id());
}

// From the start, so that it is the last exit routine to run: those before it may still attach.
[[maybe_unused]] const bool dropped_at_end = Add_Exit_Routine(Drop_Own_Claims) == kOk;

// The functions from here to the end of the namespace require blocks_lock.

Status Map_Shared(const Registry& registry, unsigned number) {
  if (!registry.Is_Open()) return kInvalidAddress;
  const int fd = open(registry.Segment_Path(number).c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return Last_Failure();
  void* bytes = MAP_FAILED;
  struct stat info;
  const bool is_ours = access(registry.Holder_Path(number, This_Process()).c_str(), F_OK) == 0;
  if (fstat(fd, &info) == 0 && (is_ours || info.st_mode & kForAnyProcess)) {
    bytes = mmap(nullptr, info.st_size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  }
  close(fd);
  if (bytes == MAP_FAILED) return kAccessDenied;
  blocks[number] = {static_cast<uint8_t*>(bytes), uint32_t(info.st_size), 1};
  return registry.Claim(number, This_Process());
}

// A shared segment is mapped when its handle is first used.
Block* Find_Block(Segment segment) {
  const unsigned number = Number_Of(segment);
  if (!blocks[number].bytes && number >= kFirstShared) Map_Shared(Registry(false), number);
  return blocks[number].bytes ? &blocks[number] : nullptr;
}

Status Alloc_Private(uint16_t size, Segment* out) {
  for (unsigned number = 1; number < kFirstShared; ++number) {
    if (blocks[number].bytes) continue;
    blocks[number] = {static_cast<uint8_t*>(std::calloc(size, 1)), size, 1};
    if (!blocks[number].bytes) break;
    *out = Handle_Of(number);
    return kOk;
  }
  return kNoMemory;
}

Status Alloc_Shared(const Registry& registry, uint16_t size, Sharing sharing, Segment* out) {
  if (!registry.Is_Open()) return kPathNotFound;
  registry.Drop_Claims_Of_The_Dead();
  const mode_t mode = 0666 | (sharing == Sharing::kGettable ? kForAnyProcess : 0);
  for (unsigned number = kFirstShared; number < kSegmentNumbers; ++number) {
    if (blocks[number].bytes) continue;
    const std::string path = registry.Segment_Path(number);
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return Last_Failure();
    Status status = posix_fallocate(fd, 0, size) == 0 ? registry.Claim(number, This_Process()) : kNoMemory;
    close(fd);
    if (status == kOk) status = Map_Shared(registry, number);
    if (status == kOk) {
      *out = Handle_Of(number);
    } else {
      registry.Drop_Claim(number, This_Process());
    }
    return status;
  }
  return kNoMemory;
}

}  // namespace

Status Alloc_Segment(uint16_t size, Sharing sharing, Segment* out) {
  if (size == 0) return kInvalidParameter;
  std::lock_guard lock(blocks_lock);
  return sharing == Sharing::kPrivate ? Alloc_Private(size, out) : Alloc_Shared(Registry(true), size, sharing, out);
}

Status Create_Named_Segment(const char* name, uint16_t size, Segment* out) {
  if (size == 0) return kInvalidParameter;
  std::lock_guard lock(blocks_lock);
  const Registry registry(true);
  if (registry.Find_Name(name)) return kAlreadyExists;
  if (const Status failed = Alloc_Shared(registry, size, Sharing::kGettable, out)) return failed;
  const std::string segment = Registry::Segment_Name(Number_Of(*out)), name_path = registry.Name_Path(name);
  return symlink(segment.c_str(), name_path.c_str()) == 0 ? registry.Claim(Number_Of(*out), "named") : Last_Failure();
}

Status Attach_Named_Segment(const char* name, Segment* out) {
  std::lock_guard lock(blocks_lock);
  const Registry registry(false);
  if (registry.Is_Open()) registry.Drop_Claims_Of_The_Dead();
  const unsigned number = registry.Find_Name(name);
  if (number == 0) return kFileNotFound;
  if (blocks[number].bytes) {
    ++blocks[number].uses;
  } else if (const Status failed = Map_Shared(registry, number)) {
    return failed;
  }
  *out = Handle_Of(number);
  return kOk;
}

Status Remove_Segment_Name(const char* name) {
  std::lock_guard lock(blocks_lock);
  const Registry registry(false);
  const unsigned number = registry.Find_Name(name);
  if (number == 0) return kFileNotFound;
  unlink(registry.Name_Path(name).c_str());
  registry.Drop_Claim(number, "named");
  return kOk;
}

Status Give_Segment(Segment segment, uint32_t pid) {
  std::lock_guard lock(blocks_lock);
  if (!Find_Block(segment)) return kInvalidAddress;
  if (Number_Of(segment) < kFirstShared) return kAccessDenied;
  if (!Is_Process_Alive(pid)) return kNoSuchProcess;
  return Registry(false).Claim(Number_Of(segment), std::to_string(pid));
}

Status Free_Segment(Segment segment) {
  std::lock_guard lock(blocks_lock);
  Block* block = Find_Block(segment);
  if (!block) return kInvalidAddress;
  if (--block->uses > 0) return kOk;
  if (Number_Of(segment) < kFirstShared) {
    std::free(block->bytes);
  } else {
    munmap(block->bytes, block->size);
    if (const Registry registry(false); registry.Is_Open()) registry.Drop_Claim(Number_Of(segment), This_Process());
  }
  *block = {};
  return kOk;
}

std::span<uint8_t> Segment_Bytes(Segment segment) {
  std::lock_guard lock(blocks_lock);
  const Block* block = Find_Block(segment);
  return block ? std::span(block->bytes, block->size) : std::span<uint8_t>();
}

uint8_t* Segment_Address(Segment segment, uint32_t offset, uint32_t size) {
  const std::span<uint8_t> bytes = Segment_Bytes(segment);
  return !bytes.empty() && uint64_t{offset} + size <= bytes.size() ? bytes.data() + offset : nullptr;
}

uint8_t* Far_Address(uint32_t far_pointer, uint32_t size) {
  return Segment_Address(far_pointer >> 16, far_pointer & 0xFFFF, size);
}

}  // namespace os
