/*
 * Forks children while another thread works, collects how they ended, and lets such a child count
 * its descriptors and locks on a path. The counting uses system calls and stack buffers only,
 * since a lock of the allocator may have been held by a thread that the child does not have.
 */
#include "tests/support/forks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>

ForkRace Fork_Beside(const std::function<void()>& work, const std::function<int()>& in_child, int rounds) {
  std::atomic<bool> done = false;
  std::thread worker([&] {
    while (!done) work();
  });
  std::vector<pid_t> children;
  for (int round = 0; round < rounds; ++round) {
    const pid_t child = fork();
    // _exit skips the exit handlers and the buffered output that the child copied from its parent.
    if (child == 0) _exit(in_child());
    if (child > 0) children.push_back(child);
  }
  done = true;
  worker.join();
  ForkRace race{0, {}};
  // One deadline serves all children, so several hung ones cost about 10 s together; after it,
  // each remaining child gets one last look before it is killed.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (const pid_t child : children) {
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      ++race.hung;
      // Marks a child killed here, which counts as hung and adds no code.
      status = -1;
      break;
    }
    if (status != -1) race.codes.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  }
  return race;
}

namespace {

// Calls `counts` with each descriptor that leads to the path, and answers for how many it said yes.
template <typename Counts>
int Count_Descriptors(const char* path, Counts counts) {
  struct stat wanted, found;
  if (stat(path, &wanted) != 0) return 0;
  int count = 0;
  for (int fd = 0; fd < 1024; ++fd) {
    // Device and inode identify the file, so a descriptor opened by another name for it matches
    // too.
    if (fstat(fd, &found) == 0 && found.st_dev == wanted.st_dev && found.st_ino == wanted.st_ino && counts(fd)) {
      ++count;
    }
  }
  return count;
}

// The system lists the locks that a descriptor carries in its fdinfo. Without allocation, as a forked child must.
bool Carries_Lock(int fd) {
  char name[64] = "/proc/self/fdinfo/";
  char digits[12];
  int length = 0;
  // Digits come out last first, 37 as 7 then 3, and are copied back in reverse. Descriptor 0 still
  // gets its one digit.
  for (int rest = fd; length == 0 || rest > 0; rest /= 10) digits[length++] = char('0' + rest % 10);
  size_t at = std::strlen(name);
  while (length > 0) name[at++] = digits[--length];
  name[at] = '\0';
  const int info = open(name, O_RDONLY | O_CLOEXEC);
  if (info < 0) return false;
  char text[4096];
  const ssize_t size = read(info, text, sizeof text - 1);
  close(info);
  if (size <= 0) return false;
  text[size] = '\0';
  return std::strstr(text, "FLOCK") != nullptr;
}

}  // namespace

int Descriptors_Of(const char* path) {
  return Count_Descriptors(path, [](int) { return true; });
}

int Holds_Of(const char* path) { return Count_Descriptors(path, Carries_Lock); }
