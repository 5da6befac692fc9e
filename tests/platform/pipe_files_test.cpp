// What a pipe name has in the shared directory: nothing once every instance is closed, whoever held them, and nothing
// that a user who may not connect to it can open.
#include <gmock/gmock.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/pipe.h"
#include "tests/support/pipe_sessions.h"
#include "tests/support/scratch.h"

namespace {

namespace fs = std::filesystem;
using testing::IsEmpty;
using PipeFiles = ScratchTest;

TEST_F(PipeFiles, NothingIsLeftOnceEveryInstanceIsClosedEvenOfServersThatDied) {
  const struct {
    const char* what;
    int killed;      // of the four servers; the others close their instances
    bool successor;  // makes and closes an instance once they have gone
  } cases[] = {
      {"all four killed", 4, true},
      {"three killed, the last closes", 3, false},
      {"one killed", 1, false},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    Tally* tally = Shared_Tally();
    Processes processes;
    std::vector<pid_t> servers;
    // Each has served a client, so that its next socket is made too.
    for (int i = 0; i < 4; ++i) {
      servers.push_back(processes.Start([&] {
        os::Pipe* server;
        ASSERT_EQ(Make(4, 0, &server), os::kOk);
        ++tally->made;
        ASSERT_EQ(os::Connect_Pipe(server), os::kOk);
        Answer(server);
        ++tally->held;
        ASSERT_TRUE(Await(tally->done, 1));
        os::Close_Pipe(server);
      }));
      ASSERT_TRUE(Await(tally->made, i + 1));
      Processes client;
      client.Start([&] {
        os::Pipe* pipe;
        ASSERT_EQ(os::Open_Named_Pipe(kPipeName, &pipe), os::kOk);
        EXPECT_EQ(Ask(pipe, "A"), Answer_From(servers.back(), "A"));
        os::Close_Pipe(pipe);
      });
    }
    ASSERT_TRUE(Await(tally->held, 4));
    for (int i = 0; i < row.killed; ++i) processes.Kill(servers[i]);
    ++tally->done;
    processes.Wait();
    if (row.successor) {
      os::Pipe* server;
      ASSERT_EQ(Make(4, 0, &server), os::kOk);
      os::Close_Pipe(server);
    }
    EXPECT_THAT(Left_Behind(), IsEmpty());
    if (HasFailure()) break;
  }
}

struct Modes {
  mode_t socket = 0, name_file = 0;
};

// Of the one name in the shared directory.
Modes Modes_Of_Name() {
  Modes modes;
  for (const auto& entry : fs::directory_iterator(std::getenv("TALVERON_SHM"))) {
    struct stat info;
    if (lstat(entry.path().c_str(), &info) != 0) continue;
    (S_ISSOCK(info.st_mode) ? modes.socket : modes.name_file) = info.st_mode & 0777;
  }
  return modes;
}

// A user of the group that owns the name's files, or another user, who may read a shared directory.
void Become(bool of_the_group) {
  constexpr uid_t kNobody = 65534;
  const gid_t group = of_the_group ? getgid() : kNobody;
  ASSERT_EQ(setgroups(1, &group), 0);
  ASSERT_EQ(setgid(group), 0);
  ASSERT_EQ(setuid(kNobody), 0);
}

TEST_F(PipeFiles, WhoMayNotConnectToANameMayNotOpenItsFileAndIsDenied) {
  const mode_t masks[] = {022, 002, 000, 027, 077};
  const mode_t old_mask = umask(0);
  fs::permissions(fs::path(std::getenv("TALVERON_SHM")).parent_path(), fs::perms(0755));
  for (const mode_t mask : masks) {
    for (const mode_t who : {S_IRWXG, S_IRWXO}) {
      SCOPED_TRACE(testing::Message() << std::oct << mask << " for " << who);
      umask(mask);
      os::Pipe* server;
      ASSERT_EQ(Make(0, 0, &server), os::kOk);
      fs::permissions(std::getenv("TALVERON_SHM"), fs::perms(0755));
      const Modes modes = Modes_Of_Name();
      const bool connects = modes.socket & who & (S_IWGRP | S_IWOTH);
      EXPECT_EQ((modes.name_file & who) != 0, connects) << std::oct << modes.name_file << " beside " << modes.socket;
      if (geteuid() == 0) {
        In_Child([&] {
          Become(who == S_IRWXG);
          os::Pipe* client = nullptr;
          EXPECT_EQ(os::Open_Named_Pipe(kPipeName, &client), connects ? os::kOk : os::kAccessDenied);
          os::Close_Pipe(client);
        });
      }
      os::Close_Pipe(server);
    }
  }
  umask(old_mask);
}

}  // namespace
