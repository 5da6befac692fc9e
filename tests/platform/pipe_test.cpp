/*
 * Tests pipes mostly from one process that holds both ends at once. Serve and Connect put the two
 * ends into the fixture, which closes what is left of them, while Send and Receive turn a transfer
 * into one value to compare, a status or a text. Where a name has to be opened from outside or
 * lose its server, a test runs a child process. Tests with several instances of a name keep those
 * ends themselves.
 */
#include "platform/pipe.h"

#include <gmock/gmock.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/child.h"
#include "tests/support/scratch.h"

namespace {

using os::PipeNews;
using testing::_;
using testing::ElementsAre;
using testing::FieldsAre;

constexpr char kName[] = "\\PIPE\\News";
constexpr uint32_t kPatienceMs = 20'000;

class Pipes : public ScratchTest {
 protected:
  // A test that closes one of these ends early must leave null in its place, or it would be closed
  // a second time here.
  ~Pipes() override {
    os::Close_Pipe(server_);
    os::Close_Pipe(client_);
  }

  void Serve(uint32_t direction, uint32_t mode) {
    ASSERT_EQ(os::Create_Named_Pipe(kName, direction, mode, 512, 512, 0, &server_), os::kOk);
  }

  // Opening comes first, as Connect_Pipe on a pipe that waits would block this thread before it
  // could become the client.
  void Connect() {
    ASSERT_EQ(os::Open_Named_Pipe(kName, &client_), os::kOk);
    ASSERT_EQ(os::Connect_Pipe(server_), os::kOk);
  }

  os::Pipe *server_ = nullptr, *client_ = nullptr;
};

os::Status Send(os::Pipe* pipe, std::string_view text) { return os::Write_Pipe(pipe, text.data(), text.size()).status; }

// The end of the data gives an empty text and a failure its number, so status 5 becomes "failure
// 5". One call takes at most 4096 bytes.
std::string Receive(os::Pipe* pipe) {
  char bytes[4096];
  const os::Transfer got = os::Read_Pipe(pipe, bytes, sizeof bytes);
  return got.status == os::kOk ? std::string(bytes, got.bytes) : "failure " + std::to_string(got.status);
}

TEST_F(Pipes, AnAnonymousOneCarriesMoreThanItsBufferOneWay) {
  os::Pipe* write_end;
  ASSERT_EQ(os::Create_Anonymous_Pipe(&server_, &write_end, 100), os::kOk);
  EXPECT_EQ(Send(server_, "back"), os::kAccessDenied);
  EXPECT_EQ(Receive(write_end), "failure 5");
  std::string sent, got;
  for (int i = 0; i < 200'000; ++i) sent += std::to_string(i);
  // The text is 1,088,890 bytes long and goes out in one write, which cannot finish until the
  // reader has taken much of it; on a single thread the test would stand still. The close
  // afterwards is what ends the reading loop.
  const std::jthread writer([&] {
    EXPECT_EQ(Send(write_end, sent), os::kOk);
    os::Close_Pipe(write_end);
  });
  // The bound on the size ends the loop if more comes than was sent, as when every read fails and
  // adds its "failure" text.
  for (std::string part; got.size() <= sent.size() && !(part = Receive(server_)).empty();) got += part;
  EXPECT_TRUE(got == sent);
}

TEST_F(Pipes, ANamedOneServesOtherProcessesInTurn) {
  Serve(os::kDuplex, 0);
  for (const char* spelling : {"\\pipe\\news", "\\PIPE\\NEWS"}) {
    const pid_t child = fork();
    if (child == 0) {
      // Each call gives 0 on success, so the child exits with 0 only if all three parts went well.
      // _exit keeps it out of the fixture's destructor and the remaining tests.
      _exit(os::Open_Named_Pipe(spelling, &client_) || Send(client_, spelling) || Receive(client_) != "answer");
    }
    ASSERT_EQ(os::Connect_Pipe(server_), os::kOk);
    EXPECT_EQ(Receive(server_), spelling);
    EXPECT_EQ(Send(server_, "answer"), os::kOk);
    int status = -1;
    waitpid(child, &status, 0);
    EXPECT_EQ(status, 0);
    // The child is gone, which the server meets as an end when it reads and as a broken pipe when
    // it writes. Disconnect_Pipe then readies the instance for the next spelling.
    EXPECT_EQ(Receive(server_), "");
    EXPECT_EQ(Send(server_, "too late"), os::kBrokenPipe);
    EXPECT_EQ(os::Disconnect_Pipe(server_), os::kOk);
    EXPECT_EQ(Send(server_, "nobody"), os::kPipeNotConnected);
  }
}

TEST_F(Pipes, ANameIsTakenOnlyWhileItsServerLives) {
  EXPECT_EQ(os::Open_Named_Pipe(kName, &client_), os::kFileNotFound);
  // The child fills its own copy of server_, so the pointer is still null here, and the name goes
  // when the child ends.
  In_Child([&] { Serve(os::kDuplex, 0); });
  EXPECT_EQ(os::Open_Named_Pipe(kName, &client_), os::kFileNotFound);
  Serve(os::kDuplex, 0);
  os::Pipe* rival;
  EXPECT_EQ(os::Create_Named_Pipe("\\pipe\\NEWS", os::kDuplex, 0, 0, 0, 0, &rival), os::kAlreadyExists);
  Connect();
}

TEST_F(Pipes, TheOpenModeMayCarryTheBitsThatChangeNothing) {
  const struct {
    uint32_t open_mode;
    os::Status created, server_sends;
  } cases[] = {
      {os::kInbound | os::kNoInheritPipe, os::kOk, os::kAccessDenied},
      {os::kOutbound | os::kNoWriteBehindPipe, os::kOk, os::kOk},
      {os::kDuplex | os::kNoInheritPipe | os::kNoWriteBehindPipe, os::kOk, os::kOk},
      {3, os::kInvalidParameter, 0},
      {os::kDuplex | 0x0004, os::kInvalidParameter, 0},
      {os::kDuplex | 0x8000, os::kInvalidParameter, 0},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.open_mode);
    ASSERT_EQ(os::Create_Named_Pipe(kName, row.open_mode, 0, 512, 512, 0, &server_), row.created);
    if (row.created != os::kOk) continue;
    Connect();
    EXPECT_EQ(Send(server_, "news"), row.server_sends);
    os::Close_Pipe(std::exchange(server_, nullptr));
    os::Close_Pipe(std::exchange(client_, nullptr));
  }
}

TEST_F(Pipes, ANameHasAsManyInstancesAsItsPipeModeCounts) {
  struct Instances {
    std::vector<os::Pipe*> servers, clients;
    ~Instances() {
      for (os::Pipe* pipe : servers) os::Close_Pipe(pipe);
      for (os::Pipe* pipe : clients) os::Close_Pipe(pipe);
    }
  };
  const auto create = [](uint32_t pipe_mode, Instances* instances) {
    os::Pipe* pipe = nullptr;
    const os::Status status = os::Create_Named_Pipe(kName, os::kDuplex, pipe_mode, 512, 512, 0, &pipe);
    if (status == os::kOk) instances->servers.push_back(pipe);
    return status;
  };
  const struct {
    uint32_t pipe_mode;
    size_t instances;
  } cases[] = {{0, 1}, {1, 1}, {3 | os::kMessagePipe, 3}, {40, 40}};
  for (const auto& row : cases) {
    SCOPED_TRACE(row.pipe_mode);
    Instances pipes;
    for (size_t i = 0; i < row.instances; ++i) ASSERT_EQ(create(row.pipe_mode, &pipes), os::kOk) << i;
    EXPECT_EQ(create(row.pipe_mode, &pipes), os::kAlreadyExists);

    // Each client finds an instance of its own, until every one is busy.
    for (size_t i = 0; i < row.instances; ++i) {
      ASSERT_EQ(os::Open_Named_Pipe(kName, &pipes.clients.emplace_back()), os::kOk) << i;
      // The text is sent before the server has connected and waits in the pipe. That server i
      // later reads "i" shows that clients fill the instances in the order in which they were
      // made.
      EXPECT_EQ(Send(pipes.clients.back(), std::to_string(i)), os::kOk);
    }
    os::Pipe* one_too_many;
    EXPECT_EQ(os::Open_Named_Pipe(kName, &one_too_many), os::kPipeBusy);
    for (size_t i = 0; i < row.instances; ++i) {
      ASSERT_EQ(os::Connect_Pipe(pipes.servers[i]), os::kOk);
      EXPECT_EQ(Receive(pipes.servers[i]), std::to_string(i));
    }
  }

  // Without clients, which would need more open files than a process may have.
  Instances most;
  for (size_t i = 0; i < os::kMostInstances; ++i) ASSERT_EQ(create(os::kUnlimitedInstances, &most), os::kOk) << i;
  EXPECT_EQ(create(os::kUnlimitedInstances, &most), os::kAlreadyExists);
}

TEST_F(Pipes, AClientFindsTheInstancesThatAreLeft) {
  std::vector<os::Pipe*> servers(3);
  for (os::Pipe*& server : servers) ASSERT_EQ(os::Create_Named_Pipe(kName, os::kDuplex, 3, 0, 0, 0, &server), os::kOk);
  os::Close_Pipe(servers[0]);
  os::Close_Pipe(servers[1]);
  ASSERT_EQ(os::Open_Named_Pipe(kName, &client_), os::kOk);
  EXPECT_EQ(Send(client_, "to the last"), os::kOk);
  EXPECT_EQ(os::Connect_Pipe(servers[2]), os::kOk);
  EXPECT_EQ(Receive(servers[2]), "to the last");

  // Another process may take the places that were given up, and no more.
  In_Child([] {
    // servers[2] still holds one of the three places, so two more can be made and the third is
    // refused.
    os::Pipe* more[3] = {};
    EXPECT_EQ(os::Create_Named_Pipe(kName, os::kDuplex, 3, 0, 0, 0, &more[0]), os::kOk);
    EXPECT_EQ(os::Create_Named_Pipe(kName, os::kDuplex, 3, 0, 0, 0, &more[1]), os::kOk);
    EXPECT_EQ(os::Create_Named_Pipe(kName, os::kDuplex, 3, 0, 0, 0, &more[2]), os::kAlreadyExists);
    for (os::Pipe* pipe : more) os::Close_Pipe(pipe);
  });
  // client_ is still open here, but an open client does not keep the name once the last server is
  // closed.
  os::Close_Pipe(servers[2]);
  os::Pipe* nobody;
  EXPECT_EQ(os::Open_Named_Pipe(kName, &nobody), os::kFileNotFound);
}

TEST_F(Pipes, AClientOfABusyPipeTimesOut) {
  Serve(os::kDuplex, 0);
  // Opening alone takes the instance, though the server has not called Connect_Pipe.
  ASSERT_EQ(os::Open_Named_Pipe(kName, &client_), os::kOk);
  os::Pipe* second;
  EXPECT_EQ(os::Open_Named_Pipe(kName, &second), os::kPipeBusy);
}

TEST_F(Pipes, AMessagePipeThatDoesNotWaitDeliversOneWriteAtATime) {
  Serve(os::kInbound, os::kMessagePipe | os::kNoWaitPipe);
  EXPECT_EQ(os::Connect_Pipe(server_), os::kPipeNotConnected);
  Connect();
  EXPECT_EQ(Receive(server_), "failure 640");
  for (const char* message : {"one", "two", "too long"}) EXPECT_EQ(Send(client_, message), os::kOk);
  EXPECT_EQ(Receive(server_), "one");
  EXPECT_EQ(Receive(server_), "two");
  // "too long" has 8 bytes: the read delivers the first 3, and the status says that the message
  // did not fit.
  char start[3];
  EXPECT_THAT(os::Read_Pipe(server_, start, sizeof start), FieldsAre(3, os::kBufferTooSmall));
  EXPECT_EQ(Send(server_, "back"), os::kAccessDenied);
}

TEST_F(Pipes, TheEventTellsOfDataAndOfTheEnd) {
  HEV event;
  ASSERT_EQ(os::Create_Event(nullptr, false, &event), os::kOk);
  Serve(os::kDuplex, 0);
  ASSERT_EQ(os::Set_Pipe_Event(server_, event, 42), os::kOk);
  Connect();
  // The arrival of a client does not set the event by itself.
  EXPECT_EQ(os::Wait_Event(event, 10), os::kTimeout);

  Send(client_, "hello");
  EXPECT_EQ(os::Wait_Event(event, kPatienceMs), os::kOk);
  os::PipeState states[3];
  // Two pieces of news and the entry that ends the list need three places, so two are too few.
  EXPECT_EQ(os::Query_Pipe_States(event, {states, 2}), os::kBufferTooSmall);
  ASSERT_EQ(os::Query_Pipe_States(event, states), os::kOk);
  EXPECT_THAT(states, ElementsAre(FieldsAre(PipeNews::kReadable, 0, 42, 5), FieldsAre(PipeNews::kWritable, 0, 42, _),
                                  FieldsAre(PipeNews::kEndOfList, _, _, _)));

  EXPECT_EQ(Receive(server_), "hello");
  // With the data read and the event reset, the next wait can end only through the close.
  os::Reset_Event(event);
  os::Close_Pipe(std::exchange(client_, nullptr));
  EXPECT_EQ(os::Wait_Event(event, kPatienceMs), os::kOk);
  ASSERT_EQ(os::Query_Pipe_States(event, states), os::kOk);
  EXPECT_THAT(states, ElementsAre(FieldsAre(PipeNews::kClosed, 0, 42, 0), FieldsAre(PipeNews::kEndOfList, _, _, _), _));
}

}  // namespace
