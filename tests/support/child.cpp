/*
 * Runs test code in forked processes and reports how they ended and what they printed. Start_Child
 * gives each child its input and output as memory files, and Finish waits for it and collects the
 * output. The other runners are built on these two, so each started child has to be finished once,
 * which also closes its output.
 */
#include "tests/support/child.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <barrier>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

int Memory_File(const std::string& content) {
  const int fd = memfd_create("child", 0);
  // Writing at a given offset leaves the file position at 0, so the child reads its input from the
  // start.
  EXPECT_EQ(pwrite(fd, content.data(), content.size(), 0), ssize_t(content.size()));
  return fd;
}

int Failures_So_Far() { return testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count(); }

}  // namespace

Child Start_Child(const std::function<void()>& body, const std::string& input) {
  const int in = Memory_File(input), out = Memory_File("");
  // Buffered output would otherwise be copied by the fork and printed twice.
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    setsid();
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
    // The child starts with a copy of the test's results, so only what is added from here on
    // counts against it.
    const int inherited = Failures_So_Far();
    body();
    std::exit(Failures_So_Far() > inherited ? kExitExpectationFailed : 0);
  }
  close(in);
  return {child, out};
}

Outcome Finish(const Child& child) {
  int status = 0;
  waitpid(child.pid, &status, 0);
  // A child ended by a signal answers 128 plus its number, so SIGKILL gives 137.
  Outcome outcome{WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
                  std::string(lseek(child.out, 0, SEEK_END), '\0')};
  EXPECT_EQ(pread(child.out, outcome.output.data(), outcome.output.size(), 0), ssize_t(outcome.output.size()));
  close(child.out);
  return outcome;
}

Outcome Kill(const Child& child) {
  kill(child.pid, SIGKILL);
  return Finish(child);
}

Outcome Finish_Within(const Child& child, unsigned seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  // Left to be waited for by Finish.
  for (siginfo_t ended{}; waitid(P_PID, child.pid, &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid == 0;) {
    if (std::chrono::steady_clock::now() > deadline) kill(child.pid, SIGKILL);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return Finish(child);
}

Outcome Run_Child(const std::function<void()>& body, const std::string& input) {
  return Finish(Start_Child(body, input));
}

std::vector<Outcome> Run_Together(const std::vector<std::function<void()>>& bodies) {
  // A child waits on each pipe for the end that the test holds to close: to begin, and to end.
  int begin[2], done[2], end[2];
  EXPECT_EQ(pipe2(begin, O_CLOEXEC) | pipe2(done, O_CLOEXEC) | pipe2(end, O_CLOEXEC), 0);
  std::vector<Child> children;
  for (const auto& body : bodies) {
    children.push_back(Start_Child([&] {
      // The child inherits the test's ends too. If it kept them open, no reader would ever see the
      // end of the file.
      for (const int test_end : {begin[1], done[0], end[1]}) close(test_end);
      char byte;
      EXPECT_EQ(read(begin[0], &byte, 1), 0);
      body();
      close(done[1]);
      // Keeps the child alive until all bodies are done, so none sees another one exit before
      // that.
      EXPECT_EQ(read(end[0], &byte, 1), 0);
    }));
  }
  for (const int child_end : {begin[0], done[1], end[0]}) close(child_end);
  // Releases all children at once.
  close(begin[1]);
  // The end of the file, once every child has closed its end of the pipe, or died.
  for (char byte; read(done[0], &byte, 1) != 0 && errno == EINTR;) {
  }
  close(done[0]);
  close(end[1]);
  std::vector<Outcome> outcomes;
  for (const Child& child : children) outcomes.push_back(Finish(child));
  return outcomes;
}

Outcome Run_Program(const std::vector<std::string>& command, const std::string& input) {
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  const auto start = [&] {
    execv(argv[0], argv.data());
    // Reached only if execv fails. The failure then shows in the exit code.
    ADD_FAILURE() << "cannot start " << argv[0];
  };
  return Run_Child(start, input);
}

std::string In_Child(const std::function<void()>& body) {
  const Outcome outcome = Run_Child(body);
  EXPECT_EQ(outcome.exit_code, 0) << outcome.output;
  return outcome.output;
}

// Does not return, so it belongs in a child that the signals are to end. The detached threads may
// therefore use the barrier on this stack.
void Signal_Together(const std::vector<int>& signals) {
  std::barrier start(signals.size());
  for (const int signal : signals) {
    std::thread([&start, signal] {
      start.arrive_and_wait();
      // A write to a page without access raises a real fault in this very thread, where kill would
      // signal the process as a whole.
      if (signal == SIGSEGV) {
        *static_cast<volatile char*>(mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)) = 1;
      }
      for (;;) kill(getpid(), signal);
    }).detach();
  }
  for (;;) pause();
}
