// Processes that serve and open one pipe name at once, and what they tell each other, for the tests of the pipes.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/pipe.h"
#include "tests/support/child.h"

constexpr char kPipeName[] = "\\PIPE\\Many";

// Far beyond what a loaded machine needs; a process that waits for an answer that never comes is killed then.
constexpr unsigned kBoundSeconds = 10;

// Shared by every process of a test, and by the children that they fork.
struct Tally {
  std::atomic<int> made, held, most_held, done;

  void Take();  // one more instance is held
};
Tally* Shared_Tally();

// False when the count has not reached the value within kBoundSeconds.
bool Await(const std::atomic<int>& count, int value);

// Processes that run at the same time, each bounded in time.
class Processes {
 public:
  ~Processes() { Wait(); }

  pid_t Start(const std::function<void()>& body);
  void Kill(pid_t process);  // with SIGKILL, and it is not waited for then

  // Expects each to have ended well.
  void Wait();

 private:
  std::vector<Child> children_;
};

// The names of the files that are left in the shared directory.
std::vector<std::string> Left_Behind();

os::Status Make(uint32_t pipe_mode, uint32_t timeout_ms, os::Pipe** server);

// The server's side of one client: its words come back with the server's process id, and then the client goes.
void Answer(os::Pipe* server);
// The client's side: the answer, or what went wrong.
std::string Ask(os::Pipe* client, const std::string& words);
std::string Answer_From(pid_t server, const std::string& words);

// One instance that serves `clients` in turn.
void Serve(uint32_t pipe_mode, uint32_t timeout_ms, int clients, Tally* tally);
