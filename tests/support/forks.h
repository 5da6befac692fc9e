// Forks that fall at any moment of what another thread is doing.
#pragma once

#include <functional>
#include <vector>

struct ForkRace {
  int hung;                // children that had not ended 10 s after the last fork, and were killed
  std::vector<int> codes;  // the exit codes of the others, 128 + the signal for one that was killed
};

// Forks `rounds` children back to back while `work` runs over and over on a thread of its own. Each child runs
// `in_child` at once, which may only do what a forked child of a process with threads may, and exits with its answer.
ForkRace Fork_Beside(const std::function<void()>& work, const std::function<int()>& in_child, int rounds);

// In a forked child too: how many of this process's descriptors lead to that file or directory.
int Descriptors_Of(const char* path);

// In a forked child too: how many of them carry a hold (a lock of the whole file) on it. A descriptor that only reads
// the directory does not count.
int Holds_Of(const char* path);
