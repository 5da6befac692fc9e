#include "tests/support/pipe_sessions.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <utility>

#include "platform/clock.h"
#include "platform/thread.h"

void Tally::Take() {
  const int now = ++held;
  for (int most = most_held; now > most && !most_held.compare_exchange_weak(most, now);) {
  }
}

Tally* Shared_Tally() {
  void* memory = mmap(nullptr, sizeof(Tally), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  return memory == MAP_FAILED ? nullptr : new (memory) Tally{};
}

bool Await(const std::atomic<int>& count, int value) {
  for (const uint32_t start = os::Ms_Count(); count < value; os::Sleep_Ms(1)) {
    if (os::Ms_Count() - start > kBoundSeconds * 1000) return false;
  }
  return true;
}

pid_t Processes::Start(const std::function<void()>& body) {
  children_.push_back(Start_Child([&] {
    alarm(kBoundSeconds);
    body();
  }));
  return children_.back().pid;
}

void Processes::Kill(pid_t process) {
  const auto child = std::ranges::find(children_, process, &Child::pid);
  ASSERT_NE(child, children_.end());
  EXPECT_EQ(::Kill(*child).exit_code, 128 + SIGKILL);
  children_.erase(child);
}

void Processes::Wait() {
  for (const Child& child : std::exchange(children_, {})) {
    const Outcome outcome = Finish(child);
    EXPECT_EQ(outcome.exit_code, 0) << "process " << child.pid << ": " << outcome.output;
  }
}

std::vector<std::string> Left_Behind() {
  std::vector<std::string> names;
  std::error_code missing;
  for (const auto& entry : std::filesystem::directory_iterator(std::getenv("TALVERON_SHM"), missing)) {
    names.push_back(entry.path().filename());
  }
  return names;
}

os::Status Make(uint32_t pipe_mode, uint32_t timeout_ms, os::Pipe** server) {
  return os::Create_Named_Pipe(kPipeName, os::kDuplex, pipe_mode, 0, 0, timeout_ms, server);
}

void Answer(os::Pipe* server) {
  char words[64];
  const os::Transfer got = os::Read_Pipe(server, words, sizeof words);
  ASSERT_EQ(got.status, os::kOk);
  const std::string answer = std::string(words, got.bytes) + " from " + std::to_string(getpid());
  ASSERT_EQ(os::Write_Pipe(server, answer.data(), answer.size()).status, os::kOk);
  EXPECT_EQ(os::Read_Pipe(server, words, sizeof words).bytes, 0u);
}

std::string Ask(os::Pipe* client, const std::string& words) {
  if (os::Write_Pipe(client, words.data(), words.size()).status != os::kOk) return "not sent";
  char answer[128];
  const os::Transfer got = os::Read_Pipe(client, answer, sizeof answer);
  return got.status == os::kOk ? std::string(answer, got.bytes) : "failure " + std::to_string(got.status);
}

std::string Answer_From(pid_t server, const std::string& words) { return words + " from " + std::to_string(server); }

void Serve(uint32_t pipe_mode, uint32_t timeout_ms, int clients, Tally* tally) {
  os::Pipe* server;
  ASSERT_EQ(Make(pipe_mode, timeout_ms, &server), os::kOk);
  ++tally->made;
  for (int i = 0; i < clients; ++i) {
    if (i > 0) {
      ASSERT_EQ(os::Disconnect_Pipe(server), os::kOk);
    }
    ASSERT_EQ(os::Connect_Pipe(server), os::kOk);
    Answer(server);
  }
  os::Close_Pipe(server);
}
