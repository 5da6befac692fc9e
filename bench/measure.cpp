/*
 * Times work with the steady clock and runs work in forked children. Microseconds_Per_Call
 * combines Seconds_Of and Median, while In_Child and Run_Program share Await_Child, which waits
 * for the child and passes on its resource usage. A child reports failure through its exit status,
 * which Await_Child turns into an exception.
 */
#include "bench/measure.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace bench {
namespace {

rusage Await_Child(const std::string& name, const std::function<void()>& work) {
  // Output still buffered at the fork would be copied into the child and written twice.
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    work();
    std::fflush(stdout);
    _exit(0);
  }
  int status;
  rusage usage;
  // A status other than 0 covers both an exit code and death by a signal.
  if (child < 0 || wait4(child, &status, 0, &usage) != child || status != 0) throw std::runtime_error(name + " failed");
  return usage;
}

}  // namespace

double Seconds_Of(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values) {
  std::ranges::sort(values);
  // With an even count this is the upper of the two middle values. The list must not be empty.
  return values[values.size() / 2];
}

double Microseconds_Per_Call(const std::function<void()>& work) {
  constexpr int kBatches = 21, kCalls = 20;
  std::vector<double> batches(kBatches);
  for (double& seconds : batches) {
    seconds = Seconds_Of([&] {
      for (int call = 0; call < kCalls; ++call) work();
    });
  }
  // The median is that of a whole batch: 0.004 s for 20 calls gives 200 microseconds for one.
  return Median(batches) * 1e6 / kCalls;
}

void In_Child(const std::function<void()>& work) { Await_Child("A child process", work); }

double Run_Program(std::vector<std::string> command) {
  std::vector<char*> arguments;
  for (std::string& argument : command) arguments.push_back(argument.data());
  arguments.push_back(nullptr);
  const rusage usage = Await_Child(command[0], [&] {
    if (std::freopen("/dev/null", "w", stdout)) execv(arguments[0], arguments.data());
    // Reached when the redirection or execv fails, since a successful execv does not return.
    _exit(1);
  });
  // Linux gives ru_maxrss in KiB.
  return usage.ru_maxrss / 1024.0;
}

}  // namespace bench
