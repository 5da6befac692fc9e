#include "services/log.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <thread>

#include "services/semaphores.h"
#include "tests/support/child.h"
#include "tests/support/faults.h"
#include "tests/support/scratch.h"

namespace {

using testing::MatchesRegex;
using Log = ScratchTest;

const std::string kStamp = "[1-9][0-9]?/[0-9]{2}/[0-9]{4} (0|[1-9][0-9]?):[0-9]{2}:[0-9]{2} ";

TEST_F(Log, AnEntryIsAStampedLineAndAnEcho) {
  const std::time_t before = std::time(nullptr);
  const std::string echo = In_Child([] {
    Log_Msg("100%s", "Info");
    Log_Msg("untagged", nullptr);
    Log_Error("one");
    Log_Error_Nolock("two");
  });
  EXPECT_EQ(echo, "--Info--  100%s\n----  untagged\n--ERROR--  one\n--ERROR--  two\n");
  const std::string log = Read_File("DB.LOG");
  EXPECT_THAT(log, MatchesRegex(kStamp + "--Info--  100%s\r\n" + kStamp + "----  untagged\r\n" + kStamp +
                                "--ERROR--  one\r\n" + kStamp + "--ERROR--  two\r\n"));
  std::tm stamp{};
  stamp.tm_isdst = -1;
  ASSERT_NE(strptime(log.c_str(), "%m/%d/%Y %H:%M:%S", &stamp), nullptr);
  EXPECT_GE(std::mktime(&stamp), before);
  EXPECT_LE(std::mktime(&stamp), std::time(nullptr));
}

TEST_F(Log, ALongLogMakesWayIfItCan) {
  using enum os::FileOp;
  const struct {
    const char* what;
    size_t size;
    void (*log)(const char*);
    std::vector<os::FileOp> failing;
    size_t kept;
    bool moved;
  } cases[] = {
      {"at the limit", 65536, Log_Error, {}, 65536, false},
      {"above it", 65537, Log_Error, {}, 0, true},
      {"without the lock", 65537, Log_Error_Nolock, {}, 65537, false},
      {"immovable", 65537, Log_Error, {kRename}, 0, false},
      {"not removable either", 65537, Log_Error, {kRename, kRemove}, 65537, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Write_File("DB.LOG", std::string(c.size, '.'));
    Write_File("DB.LAG", "older");
    const std::string echo = In_Child([&] {
      Arm_Fault({c.failing, "", 1, Fault::kFailFromThenOn});
      c.log("entry");
    });
    EXPECT_EQ(echo, "--ERROR--  entry\n");
    EXPECT_THAT(Read_File("DB.LOG", c.kept), MatchesRegex(kStamp + "--ERROR--  entry\r\n"));
    EXPECT_EQ(Read_File("DB.LAG").size(), c.moved ? c.size : 5);
  }
}

TEST_F(Log, TheEchoSurvivesALogThatCannotBeOpened) {
  std::filesystem::create_directory("DB.LOG");
  const std::string echo = In_Child([] {
    Log_Error("one");
    Log_Error_Nolock("two");
  });
  EXPECT_EQ(echo, "--ERROR--  one\n--ERROR--  two\n");
}

TEST_F(Log, ThreadsLoseNoEntryInTheMove) {
  In_Child([] {
    hLogSem = CreateMutexSem(0, 0, nullptr);
    const auto log = [] {
      for (int i = 0; i < 200; ++i) Log_Error(std::string(100, 'x').c_str());
    };
    const std::jthread a(log), b(log), c(log), d(log);
  });
  EXPECT_GT(Read_File("DB.LAG").size(), 65536u);
  EXPECT_EQ(std::ranges::count(Read_File("DB.LAG") + Read_File("DB.LOG"), '\n'), 800);
}

}  // namespace
