// Many processes serving and opening one pipe name at once: which instance a client reaches, how many servers hold
// one, how a client waits, and what the name leaves behind.
#include <gmock/gmock.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/pipe.h"
#include "platform/thread.h"
#include "tests/support/pipe_sessions.h"
#include "tests/support/scratch.h"

namespace {

using testing::Contains;
using testing::IsEmpty;

using PipeInstances = ScratchTest;

TEST_F(PipeInstances, AClientReachesAFreeInstanceWhileAnotherServes) {
  Tally* tally = Shared_Tally();
  Processes processes;
  const pid_t one = processes.Start([&] { Serve(2, 0, 1, tally); });
  const pid_t other = processes.Start([&] { Serve(2, 0, 1, tally); });
  // Both instances have to exist by now, or the second open might find only the one that is
  // already serving.
  ASSERT_TRUE(Await(tally->made, 2));
  processes.Start([&] {
    os::Pipe *first, *second;
    ASSERT_EQ(os::Open_Named_Pipe(kPipeName, &first), os::kOk);
    const std::string first_answer = Ask(first, "A");
    ASSERT_EQ(os::Open_Named_Pipe(kPipeName, &second), os::kOk);
    // Either server may take the first client, so both orders pass. The first pipe stays open
    // during the second open, so the same server may not answer twice.
    EXPECT_THAT((std::vector{first_answer, Ask(second, "B")}),
                testing::AnyOf(testing::ElementsAre(Answer_From(one, "A"), Answer_From(other, "B")),
                               testing::ElementsAre(Answer_From(other, "A"), Answer_From(one, "B"))));
    os::Close_Pipe(first);
    os::Close_Pipe(second);
  });
}

// With a time-out of 0 the second client waits at least 50 ms before kPipeBusy, with 300 at least
// 300 ms. With 5000 it gets in once the first client leaves after 100 ms, long before its time is
// up.
TEST_F(PipeInstances, WhileTheOnlyInstanceServesAClientWaitsAsTheTimeOutSays) {
  const struct {
    uint32_t timeout_ms;
    int first_goes_after_ms;  // -1: only once the second has its answer
    os::Status second_opens;
    uint32_t second_waits_ms;  // at least
  } cases[] = {
      {0, -1, os::kPipeBusy, 50},
      {300, -1, os::kPipeBusy, 300},
      {5000, 100, os::kOk, 100},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.timeout_ms);
    Tally* tally = Shared_Tally();
    Processes processes;
    // Where the second open fails only one client comes, and a server that counted on two would go
    // on waiting for the other.
    const int clients = row.second_opens == os::kOk ? 2 : 1;
    const pid_t server = processes.Start([&] { Serve(1, row.timeout_ms, clients, tally); });
    ASSERT_TRUE(Await(tally->made, 1));
    processes.Start([&] {
      os::Pipe *first, *second = nullptr;
      ASSERT_EQ(os::Open_Named_Pipe(kPipeName, &first), os::kOk);
      EXPECT_EQ(Ask(first, "A"), Answer_From(server, "A"));
      // The close has to come from another thread, as this one is blocked in Open_Named_Pipe by
      // then. The exchange leaves null, so that the pipe is not closed twice.
      std::jthread first_goes([&] {
        if (row.first_goes_after_ms < 0) return;
        os::Sleep_Ms(row.first_goes_after_ms);
        os::Close_Pipe(std::exchange(first, nullptr));
      });
      const uint32_t start = os::Ms_Count();
      EXPECT_EQ(os::Open_Named_Pipe(kPipeName, &second), row.second_opens);
      EXPECT_GE(os::Ms_Count() - start, row.second_waits_ms);
      if (second) {
        EXPECT_EQ(Ask(second, "B"), Answer_From(server, "B"));
      }
      // Join before first is used again, as the thread writes to it. In the rows with -1 the first
      // client keeps the instance busy up to here.
      first_goes.join();
      os::Close_Pipe(first);
      os::Close_Pipe(second);
    });
  }
}

// An instance is tallied only after Make and until just before Close_Pipe, so the tally never
// includes one that is already gone, and a most_held above the count is a true excess.
TEST_F(PipeInstances, ServersThatComeAndGoHoldNoMoreInstancesThanTheCount) {
  for (const uint32_t count : {1u, 4u}) {
    SCOPED_TRACE(count);
    Tally* tally = Shared_Tally();
    {
      Processes makers;
      for (int i = 0; i < 12; ++i) {
        makers.Start([&] {
          for (const uint32_t start = os::Ms_Count(); os::Ms_Count() - start < 500;) {
            os::Pipe* server;
            const os::Status status = Make(count, 0, &server);
            if (status == os::kAlreadyExists) continue;
            ASSERT_EQ(status, os::kOk);
            tally->Take();
            os::Sleep_Ms(0);
            --tally->held;
            os::Close_Pipe(server);
          }
        });
      }
    }
    EXPECT_LE(tally->most_held, int(count));
    // Without this, a run in which no Make succeeded would pass the upper bound too.
    EXPECT_GE(tally->most_held, 1);
    EXPECT_THAT(Left_Behind(), IsEmpty());
  }
}

TEST_F(PipeInstances, EachClientIsAnsweredByTheServerThatItReached) {
  // There are 6 * 30 = 180 sessions on either side; if the totals differed, one side would be left
  // waiting. With kCount at 4, at least two servers are without an instance at any moment.
  constexpr int kServers = 6, kClients = 6, kSessions = 30;  // of each server and of each client
  constexpr uint32_t kCount = 4;
  Tally* tally = Shared_Tally();
  {
    Processes processes;
    std::vector<pid_t> servers;
    for (int s = 0; s < kServers; ++s) {
      // Instances that come and go, each serving one to three clients.
      servers.push_back(processes.Start([&, s] {
        for (int served = 0; served < kSessions;) {
          os::Pipe* server;
          const os::Status status = Make(kCount, 0, &server);
          if (status == os::kAlreadyExists) {
            os::Sleep_Ms(0);
            continue;
          }
          ASSERT_EQ(status, os::kOk);
          tally->Take();
          // The limit is worked out again with the new served on every turn. Server 1 starts with
          // a limit of 2, has 3 at its second turn and 1 at its third, so its first instance
          // serves two clients. The last condition stops a server at 30 sessions even when its
          // instance could serve more.
          for (int turn = 0; turn < 1 + (s + served) % 3 && served < kSessions; ++turn, ++served) {
            if (turn > 0) {
              ASSERT_EQ(os::Disconnect_Pipe(server), os::kOk);
            }
            ASSERT_EQ(os::Connect_Pipe(server), os::kOk);
            Answer(server);
          }
          --tally->held;
          os::Close_Pipe(server);
        }
      }));
    }
    // The clients start after the whole loop of servers, so the copy of servers that each of them
    // gets holds all six process ids.
    for (int c = 0; c < kClients; ++c) {
      processes.Start([&, c] {
        for (int asked = 0; asked < kSessions;) {
          os::Pipe* client;
          const os::Status status = os::Open_Named_Pipe(kPipeName, &client);
          // The name may be gone between two instances, or all of them may be taken for longer
          // than the default wait. Neither uses up a session, since asked grows only after a
          // successful open.
          if (status == os::kFileNotFound || status == os::kPipeBusy) {
            os::Sleep_Ms(1);
            continue;
          }
          ASSERT_EQ(status, os::kOk);
          const std::string words = std::to_string(c) + "." + std::to_string(asked++);
          const std::string answer = Ask(client, words);
          os::Close_Pipe(client);
          // From "2.7 from 4321" this takes "2.7" as the words, then skips the 6 characters of "
          // from " to read 4321 as the process id.
          const size_t from = answer.find(" from ");
          ASSERT_EQ(answer.substr(0, from), words);
          EXPECT_THAT(servers, Contains(std::atoi(answer.c_str() + from + 6))) << answer;
        }
      });
    }
  }
  EXPECT_LE(tally->most_held, int(kCount));
  EXPECT_THAT(Left_Behind(), IsEmpty());
}

TEST_F(PipeInstances, AnInstanceMayNotCountMoreThanTheFirstOfItsName) {
  const struct {
    uint32_t first, then;
    os::Status made;
  } cases[] = {
      {1, 2, os::kInvalidParameter},
      {3, os::kUnlimitedInstances, os::kInvalidParameter},
      {4, 2, os::kOk},
      {2, 2, os::kOk},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.then);
    os::Pipe *first, *then = nullptr;
    ASSERT_EQ(Make(row.first | os::kNoWaitPipe, 0, &first), os::kOk);
    EXPECT_EQ(Make(row.then | os::kNoWaitPipe, 0, &then), row.made);

    // Clients reach every instance that was made.
    std::vector<os::Pipe*> clients(then ? 2 : 1);
    // The clients open before any server calls Connect_Pipe, and stay open, so a second one has to
    // find the other instance.
    for (os::Pipe*& client : clients) EXPECT_EQ(os::Open_Named_Pipe(kPipeName, &client), os::kOk);
    for (os::Pipe* server : {first, then}) {
      if (server) {
        EXPECT_EQ(os::Connect_Pipe(server), os::kOk);
      }
      os::Close_Pipe(server);
    }
    for (os::Pipe* client : clients) os::Close_Pipe(client);
    EXPECT_THAT(Left_Behind(), IsEmpty());
  }
}

TEST_F(PipeInstances, AnInstanceTakesNoClientBetweenADisconnectAndItsServersNextConnect) {
  // The first instance's server drops its client and closes the instance a little later; the second waits in
  // Connect_Pipe all the while.
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    Tally* tally = Shared_Tally();
    Processes processes;
    const pid_t first = processes.Start([&] {
      os::Pipe* server;
      ASSERT_EQ(Make(2, 0, &server), os::kOk);
      ++tally->made;
      ASSERT_EQ(os::Connect_Pipe(server), os::kOk);
      Answer(server);
      ASSERT_EQ(os::Disconnect_Pipe(server), os::kOk);
      // From here on the first instance exists but listens to nobody until its close 100 ms later.
      // The client waits for done so that its second open falls into this gap.
      ++tally->done;
      os::Sleep_Ms(100);
      os::Close_Pipe(server);
    });
    ASSERT_TRUE(Await(tally->made, 1));
    const pid_t second = processes.Start([&] { Serve(2, 0, 1, tally); });
    processes.Start([&] {
      os::Pipe* client;
      ASSERT_EQ(os::Open_Named_Pipe(kPipeName, &client), os::kOk);
      EXPECT_EQ(Ask(client, "A"), Answer_From(first, "A"));
      os::Close_Pipe(client);
      ASSERT_TRUE(Await(tally->made, 2) && Await(tally->done, 1));
      ASSERT_EQ(os::Open_Named_Pipe(kPipeName, &client), os::kOk);
      EXPECT_EQ(Ask(client, "B"), Answer_From(second, "B"));
      os::Close_Pipe(client);
    });
    processes.Wait();
    if (HasFailure()) break;
  }
}

// The processor time that this process has taken.
double Cpu_Ms() {
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  // System time counts as well, since polling would show up there too: 1500 us of user time and
  // 500 us of system time give 2.0.
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Three processes take turns through the tally: made says that all instances exist, held that each
// has a client, done that the late client has its result. Server and keeper hold their other pipes
// until done, since an early close would change what the late client finds.
TEST_F(PipeInstances, AClientThatWaitsForAFreeInstanceSleepsUntilOneIsFree) {
  const struct {
    uint32_t count, timeout_ms;
    int freed_after_ms;  // -1: none is
    os::Status opens;
  } cases[] = {
      {1, 1000, -1, os::kPipeBusy},
      {64, 1000, -1, os::kPipeBusy},
      {64, os::kWaitForever, 500, os::kOk},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.count);
    Tally* tally = Shared_Tally();
    Processes processes;
    // Every instance serves a client of the keeper; the first is free again once the keeper lets its client go.
    const pid_t server = processes.Start([&] {
      std::vector<os::Pipe*> servers(row.count);
      for (os::Pipe*& pipe : servers) ASSERT_EQ(Make(row.count, row.timeout_ms, &pipe), os::kOk);
      ++tally->made;
      for (os::Pipe* pipe : servers) ASSERT_EQ(os::Connect_Pipe(pipe), os::kOk);
      if (row.freed_after_ms >= 0) {
        char byte;
        // The read ends with 0 bytes once the keeper has closed its client. The instance is open
        // to the late client only after the disconnect and the new connect.
        EXPECT_EQ(os::Read_Pipe(servers[0], &byte, 1).bytes, 0u);
        ASSERT_EQ(os::Disconnect_Pipe(servers[0]), os::kOk);
        ASSERT_EQ(os::Connect_Pipe(servers[0]), os::kOk);
        Answer(servers[0]);
      }
      ASSERT_TRUE(Await(tally->done, 1));
      for (os::Pipe* pipe : servers) os::Close_Pipe(pipe);
    });
    ASSERT_TRUE(Await(tally->made, 1));
    processes.Start([&] {
      std::vector<os::Pipe*> clients(row.count);
      for (os::Pipe*& client : clients) ASSERT_EQ(os::Open_Named_Pipe(kPipeName, &client), os::kOk);
      ++tally->held;
      if (row.freed_after_ms >= 0) {
        os::Sleep_Ms(row.freed_after_ms);
        os::Close_Pipe(std::exchange(clients[0], nullptr));
      }
      ASSERT_TRUE(Await(tally->done, 1));
      for (os::Pipe* client : clients) os::Close_Pipe(client);
    });
    processes.Start([&] {
      ASSERT_TRUE(Await(tally->held, 1));
      const double cpu_before = Cpu_Ms();
      const uint32_t start = os::Ms_Count();
      os::Pipe* client = nullptr;
      // The checks from here on are EXPECTs, since a failed ASSERT would return before done is
      // raised and leave the other two processes waiting.
      EXPECT_EQ(os::Open_Named_Pipe(kPipeName, &client), row.opens);
      const uint32_t waited = os::Ms_Count() - start;
      if (client) {
        EXPECT_EQ(Ask(client, "late"), Answer_From(server, "late"));
        os::Close_Pipe(client);
        EXPECT_LT(waited, uint32_t(row.freed_after_ms + 400));
      } else {
        EXPECT_GE(waited, row.timeout_ms);
      }
      // The client may use 2% of its wait, such as 20 ms of 1000 ms, also when there are 64
      // instances to look through.
      EXPECT_LT(Cpu_Ms() - cpu_before, waited * 0.02) << "waited " << waited << " ms";
      ++tally->done;
    });
  }
}

TEST_F(PipeInstances, ClientsOneAfterAnotherAreServedWithoutPause) {
  constexpr int kSessions = 300;
  Tally* tally = Shared_Tally();
  Processes processes;
  const pid_t server = processes.Start([&] { Serve(1, 0, kSessions, tally); });
  ASSERT_TRUE(Await(tally->made, 1));
  processes.Start([&] {
    const uint32_t start = os::Ms_Count();
    for (int session = 0; session < kSessions; ++session) {
      os::Pipe* client;
      // One instance serves all 300 sessions, so this open may come while the server is still
      // letting the previous client go. It has to wait that out, not fail.
      ASSERT_EQ(os::Open_Named_Pipe(kPipeName, &client), os::kOk) << session;
      const std::string words = std::to_string(session);
      EXPECT_EQ(Ask(client, words), Answer_From(server, words));
      os::Close_Pipe(client);
    }
    // A session takes well under 0.1 ms; a client that found the instance not yet listening again and slept 1 ms
    // before it looked again would take more than 0.3 s.
    EXPECT_LT(os::Ms_Count() - start, kSessions / 2u);
  });
}

}  // namespace
