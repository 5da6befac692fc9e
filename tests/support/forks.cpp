#include "tests/support/forks.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

ForkRace Fork_Beside(const std::function<void()>& work, const std::function<int()>& in_child, int rounds) {
  std::atomic<bool> done = false;
  std::thread worker([&] {
    while (!done) work();
  });
  std::vector<pid_t> children;
  for (int round = 0; round < rounds; ++round) {
    const pid_t child = fork();
    if (child == 0) _exit(in_child());
    if (child > 0) children.push_back(child);
  }
  done = true;
  worker.join();
  ForkRace race{0, {}};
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
      status = -1;
      break;
    }
    if (status != -1) race.codes.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  }
  return race;
}

int Descriptors_Of(const char* path) {
  struct stat wanted, found;
  if (stat(path, &wanted) != 0) return 0;
  int count = 0;
  for (int fd = 0; fd < 1024; ++fd) {
    if (fstat(fd, &found) == 0 && found.st_dev == wanted.st_dev && found.st_ino == wanted.st_ino) ++count;
  }
  return count;
}
