// Servers of a pipe name that fork, and waits on a name's file: a child has no share in what its parent serves, and a
// server that waits for one name holds up nobody else.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

#include "platform/clock.h"
#include "platform/pipe.h"
#include "platform/thread.h"
#include "tests/support/forks.h"
#include "tests/support/pipe_sessions.h"
#include "tests/support/scratch.h"

namespace {

using PipeForks = ScratchTest;

// The tests whose forked children free memory beside the parent's busy threads are left out of an address checker's
// build: its allocator is not made ready for a fork, and a child may find it held by a thread that the child lacks.
[[maybe_unused]] constexpr char kNotReadyForForks[] = "the address checker's allocator is not ready for forks";

// Of those that lead to a socket or into the shared directory: a server's ends, its sockets and the name's file. It
// allocates nothing, since a forked child of a process with threads calls it, and a memory checker's allocator may be
// held by a thread that the child does not have.
int Descriptors_Of_Pipes() {
  static const std::string directory = std::getenv("TALVERON_SHM");
  int count = 0;
  for (int fd = 0; fd < 1024; ++fd) {
    char link[32], target[256];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, target, sizeof target - 1);
    if (length <= 0) continue;
    const std::string_view path(target, length);
    count += path.starts_with("socket:") || path.starts_with(directory);
  }
  return count;
}

uint32_t Ms_Since(uint32_t start) { return os::Ms_Count() - start; }

TEST_F(PipeForks, AChildThatOutlivesItsParentsInstanceHoldsUpNoOtherServer) {
  Tally* tally = Shared_Tally();
  Processes processes;
  processes.Start([&] {
    os::Pipe* server;
    ASSERT_EQ(Make(2, 0, &server), os::kOk);
    ++tally->made;
    ASSERT_TRUE(Await(tally->made, 3));
    const uint32_t start = os::Ms_Count();
    os::Close_Pipe(server);
    EXPECT_LT(Ms_Since(start), 500u);
  });
  ASSERT_TRUE(Await(tally->made, 1));
  processes.Start([&] {
    os::Pipe* server;
    ASSERT_EQ(Make(2, 0, &server), os::kOk);
    // A helper that lives on, with whatever it was given.
    if (fork() == 0) {
      os::Sleep_Ms(1500);
      _exit(0);
    }
    os::Close_Pipe(server);
    ++tally->made;
  });
  ASSERT_TRUE(Await(tally->made, 2));
  const uint32_t start = os::Ms_Count();
  os::Pipe* successor;
  EXPECT_EQ(Make(2, 0, &successor), os::kOk);
  EXPECT_LT(Ms_Since(start), 500u);
  ++tally->made;
  processes.Wait();
  os::Close_Pipe(successor);
}

TEST_F(PipeForks, AChildThatClosesItsCopyOfAServersPipeLeavesTheInstanceToItsParent) {
  // The server is a process of its own, which ends at the latest when its time is up.
  Processes server;
  server.Start([] {
    os::Pipe* pipe;
    ASSERT_EQ(Make(1, 0, &pipe), os::kOk);
    In_Child([&] {
      EXPECT_EQ(os::Close_Pipe(pipe), os::kOk);
      EXPECT_EQ(Descriptors_Of_Pipes(), 0);
    });
    Processes others;
    const pid_t parent = getpid();
    others.Start([&] {
      os::Pipe* rival = nullptr;
      EXPECT_EQ(Make(1, 0, &rival), os::kAlreadyExists);
      os::Close_Pipe(rival);
      os::Pipe* client;
      ASSERT_EQ(os::Open_Named_Pipe(kPipeName, &client), os::kOk);
      EXPECT_EQ(Ask(client, "still there?"), Answer_From(parent, "still there?"));
      os::Close_Pipe(client);
    });
    ASSERT_EQ(os::Connect_Pipe(pipe), os::kOk);
    Answer(pipe);
    others.Wait();
    os::Close_Pipe(pipe);
  });
}

// Children are forked at every moment of a server's life, while rivals try to take the name and a client keeps asking.
// Each child closes its copy of whatever pipe the server had, and must have nothing of it left.
void Fork_While_Serving() {
  Tally* tally = Shared_Tally();
  Processes processes;
  for (int rival = 0; rival < 2; ++rival) {
    processes.Start([&] {
      while (tally->done == 0) {
        os::Pipe* server;
        if (Make(1, 0, &server) != os::kOk) continue;
        tally->Take();
        os::Sleep_Ms(1);
        --tally->held;
        os::Close_Pipe(server);
      }
    });
  }
  processes.Start([&] {
    for (int session = 0; tally->done == 0; ++session) {
      os::Pipe* client;
      if (os::Open_Named_Pipe(kPipeName, &client) != os::kOk) continue;
      // A rival closes its instance without an answer.
      const std::string words = std::to_string(session);
      const std::string answer = Ask(client, words);
      if (answer.find(" from ") != answer.npos) {
        EXPECT_TRUE(answer.starts_with(words + " from ")) << answer;
      }
      os::Close_Pipe(client);
    }
  });

  std::atomic<os::Pipe*> serving = nullptr;
  const auto serve_once = [&] {
    os::Pipe* server;
    if (Make(1, 0, &server) != os::kOk) return;
    tally->Take();
    serving = server;
    if (os::Connect_Pipe(server) == os::kOk) Answer(server);
    serving = nullptr;
    --tally->held;
    os::Close_Pipe(server);
  };
  Descriptors_Of_Pipes();  // which takes the directory's name now, in this process
  const ForkRace race = Fork_Beside(
      serve_once,
      [&] {
        if (os::Pipe* pipe = serving) os::Close_Pipe(pipe);
        return Descriptors_Of_Pipes();
      },
      300);
  tally->done = 1;
  processes.Wait();
  EXPECT_EQ(race.hung, 0);
  EXPECT_EQ(std::count(race.codes.begin(), race.codes.end(), 0), 300);
  EXPECT_EQ(tally->most_held, 1);
}

// In a process of its own, which ends at the latest when its time is up: the server waits for clients.
TEST_F(PipeForks, NoChildForkedAtAnyMomentOfAServersLifeKeepsOrGivesBackItsInstance) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << kNotReadyForForks;
#endif
  Processes bounded;
  bounded.Start(Fork_While_Serving);
}

// A server of the name that is slow to take its instance, in another process, holds the lock that every server of the
// name takes then.
TEST_F(PipeForks, AServerThatWaitsForItsNameHoldsUpNoOtherPipeOfItsProcess) {
  os::Pipe* slow_name;
  ASSERT_EQ(Make(2, 0, &slow_name), os::kOk);
  Tally* tally = Shared_Tally();
  Processes processes;
  processes.Start([&] {
    const std::string file = std::string(std::getenv("TALVERON_SHM")) + "/pipe.+PIPE+MANY.terms";
    const int fd = open(file.c_str(), O_RDWR);
    struct flock gate {};
    gate.l_type = F_WRLCK;
    gate.l_len = 1;
    ASSERT_EQ(fcntl(fd, F_OFD_SETLKW, &gate), 0);
    ++tally->held;
    os::Sleep_Ms(1500);
  });
  ASSERT_TRUE(Await(tally->held, 1));

  HEV event;
  ASSERT_EQ(os::Create_Event(nullptr, false, &event), os::kOk);
  os::Pipe *other, *client;
  ASSERT_EQ(os::Create_Named_Pipe("\\PIPE\\Other", os::kDuplex, 0, 0, 0, 0, &other), os::kOk);
  ASSERT_EQ(os::Set_Pipe_Event(other, event, 7), os::kOk);
  ASSERT_EQ(os::Open_Named_Pipe("\\PIPE\\Other", &client), os::kOk);
  ASSERT_EQ(os::Connect_Pipe(other), os::kOk);
  std::thread closing([&] { os::Close_Pipe(slow_name); });
  os::Sleep_Ms(100);
  const uint32_t start = os::Ms_Count();
  os::PipeState states[4];
  EXPECT_EQ(os::Query_Pipe_States(event, states), os::kOk);
  EXPECT_EQ(os::Disconnect_Pipe(other), os::kOk);
  EXPECT_EQ(os::Set_Pipe_Event(other, event, 8), os::kOk);
  os::Close_Pipe(other);
  EXPECT_LT(Ms_Since(start), 300u);
  closing.join();
  os::Close_Pipe(client);
}

// The watcher's lock may be held by another thread at the moment of the fork.
TEST_F(PipeForks, AChildClosesThePipesWithEventsThatItWasGivenWhateverItsParentWasDoing) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << kNotReadyForForks;
#endif
  HEV event;
  ASSERT_EQ(os::Create_Event(nullptr, false, &event), os::kOk);
  os::Pipe *read_end, *write_end, *watched, *other;
  ASSERT_EQ(os::Create_Anonymous_Pipe(&read_end, &write_end, 0), os::kOk);
  ASSERT_EQ(os::Create_Anonymous_Pipe(&watched, &other, 0), os::kOk);
  ASSERT_EQ(os::Set_Pipe_Event(read_end, event, 1), os::kOk);
  const auto watch_and_query = [&] {
    os::PipeState states[4];
    os::Set_Pipe_Event(watched, event, 2);
    os::Query_Pipe_States(event, states);
  };
  const ForkRace race = Fork_Beside(
      watch_and_query, [&] { return os::Close_Pipe(read_end); }, 300);
  EXPECT_EQ(race.hung, 0);
  EXPECT_EQ(std::count(race.codes.begin(), race.codes.end(), 0), 300);
  for (os::Pipe* pipe : {read_end, write_end, watched, other}) os::Close_Pipe(pipe);
}

}  // namespace
