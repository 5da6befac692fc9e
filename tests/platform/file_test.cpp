/*
 * Checks the file operations of the os layer on real files in a scratch directory: open modes,
 * positioned and interrupted transfers, a full disk, names that differ in case, links and injected
 * faults. Results are mostly confirmed by reading the disk again through separate helpers, not by
 * trusting the returned status alone. Whatever changes the limits of the process runs in a child.
 */
#include "platform/file.h"

#include <gmock/gmock.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <thread>

#include "platform/directory.h"
#include "tests/support/child.h"
#include "tests/support/faults.h"
#include "tests/support/scratch.h"

namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::FieldsAre;
using Files = ScratchTest;

// Each mode is tried twice, on a file that holds "old" and on a missing one. Writing X with r+b
// replaces one byte and gives "Xld", with w+ the old text is gone, and with a it gives "oldX".
TEST_F(Files, TheModeDecidesWhatAWriteDoes) {
  const struct {
    const char *mode, *afterwards;
    bool reads, creates;
  } cases[] = {{"rb", "old", true, false}, {"r+b", "Xld", true, false}, {"wb", "X", false, true},
               {"w+", "X", true, true},    {"a", "oldX", false, true},  {"ab+", "oldX", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    Write_File("f", "old");
    const os::FileGuard file(os::Open("f", c.mode));
    os::Write_Text(file.get(), "X");
    // The file is still open here, so the text must have reached it without waiting for the close.
    EXPECT_EQ(Read_File("f"), c.afterwards);
    std::string text;
    EXPECT_EQ(os::Read_Whole(file.get(), &text) == os::kOk, c.reads);

    fs::remove("f");
    os::Status why;
    EXPECT_EQ(os::FileGuard(os::Open("f", c.mode, &why)) != nullptr, c.creates);
    EXPECT_EQ(why, c.creates ? 0 : 2);
  }
}

TEST_F(Files, PositionedTransfersLeaveThePositionAlone) {
  // Lies beyond 2^32 = 4,294,967,296, so an offset cut to 32 bits would land elsewhere.
  constexpr uint64_t kFar = 5'000'000'000;
  Write_File("f", "abcdef");
  const os::FileGuard file(os::Open("f", "r+"));
  char got[5] = {};
  ASSERT_EQ(os::Seek(file.get(), 2), os::kOk);
  EXPECT_THAT(os::Write_At(file.get(), "xyz", 3, kFar), FieldsAre(3, os::kOk));
  EXPECT_EQ(os::Size(file.get()), kFar + 3);
  // Four bytes are asked for, but only "yz" lies between kFar + 1 and the end; a short read there
  // is no error. The zeroed array ends the string.
  EXPECT_THAT(os::Read_At(file.get(), got, 4, kFar + 1), FieldsAre(2, os::kOk));
  EXPECT_STREQ(got, "yz");
  // Reads on from position 2, where Seek left it, in spite of the two transfers far away.
  EXPECT_THAT(os::Read(file.get(), got, 4), FieldsAre(4, os::kOk));
  EXPECT_STREQ(got, "cdef");
}

TEST_F(Files, InterruptedAndPartialReadsAreContinued) {
  // No SA_RESTART is set, so a signal makes a blocked read fail with EINTR, and Read has to take
  // it up again.
  struct sigaction interrupt = {};
  interrupt.sa_handler = [](int) {};
  sigaction(SIGUSR1, &interrupt, nullptr);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const std::string sent = "one byte at a time";
  // The capture is evaluated on the test's own thread, so the signals go to the one that reads.
  // Each byte follows its signal by a millisecond, and a single Read must gather all 18.
  const std::jthread writer([&, reader = pthread_self()] {
    for (const char c : sent) {
      pthread_kill(reader, SIGUSR1);
      usleep(1000);
      EXPECT_EQ(write(ends[1], &c, 1), 1);
    }
  });
  os::File file{ends[0], "pipe"};
  std::string got(sent.size(), '\0');
  EXPECT_THAT(os::Read(&file, got.data(), got.size()), FieldsAre(sent.size(), os::kOk));
  EXPECT_EQ(got, sent);
}

TEST_F(Files, AFullDiskIsReported) {
  In_Child([] {
    // By default this signal would kill the process at the size limit; ignored, it lets the write
    // fail with an error.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{5000, 5000};
    setrlimit(RLIMIT_FSIZE, &limit);
    const os::FileGuard file(os::Open("f", "w"));
    EXPECT_EQ(os::Reserve(file.get(), 4000), os::kOk);
    EXPECT_EQ(os::Size(file.get()), 4000u);
    EXPECT_EQ(os::Reserve(file.get(), 9000), os::kDiskFull);
    // The limit of 5000 leaves room for bytes 4998 and 4999 only, and those two are reported along
    // with the failure.
    EXPECT_THAT(os::Write_At(file.get(), "abcde", 5, 4998), FieldsAre(2, os::kDiskFull));
  });
}

// Opening, renaming and removing all find CONFIG.NP under another case and keep its spelling. Once
// config.np exists beside it, the exact name goes first, then the other one, and the third removal
// finds nothing.
TEST_F(Files, NamesAreMatchedWithoutCaseUnlessTheExactOneExists) {
  fs::create_directory("db");
  Write_File("db/CONFIG.NP", "old");
  EXPECT_TRUE(os::Exists("db/config.np"));
  EXPECT_FALSE(os::Exists("db/config.n"));
  EXPECT_EQ(os::Write_Text(os::FileGuard(os::Open(Path("db/Config.np"), "w")).get(), "written"), os::kOk);
  EXPECT_EQ(Read_File("db/CONFIG.NP"), "written");

  Write_File("NEW", "renamed");
  EXPECT_EQ(os::Rename("new", "db/config.np"), os::kOk);
  EXPECT_THAT(os::List_Files("db"), ElementsAre("CONFIG.NP"));
  EXPECT_EQ(Read_File("db/CONFIG.NP"), "renamed");

  Write_File("db/config.np", "exact");
  EXPECT_EQ(os::Remove("db/config.np"), os::kOk);
  EXPECT_THAT(os::List_Files("db"), ElementsAre("CONFIG.NP"));
  EXPECT_EQ(os::Remove("db/config.np"), os::kOk);
  EXPECT_EQ(os::Remove("db/config.np"), os::kFileNotFound);
}

TEST_F(Files, ALinkIsListedAndRemovedAsAFile) {
  fs::create_directory("directory");
  fs::create_directory_symlink("directory", "link");
  Write_File("file", "");
  EXPECT_THAT(os::List_Files("."), ElementsAre("file", "link"));
  EXPECT_TRUE(os::Is_Same_File("link", Path("directory/")));
  EXPECT_FALSE(os::Is_Same_File("link", "."));
  EXPECT_EQ(os::Remove("link"), os::kOk);
  EXPECT_TRUE(os::Is_Directory("directory"));
  EXPECT_FALSE(os::Is_Directory("file"));
}

TEST_F(Files, EveryOperationCanBeMadeToFail) {
  using enum os::FileOp;
  Write_File("f", "text");
  const os::FileGuard file(os::Open("f", "r+"));
  char byte;
  // Each function returns true if its operation failed. Opening with "w" must fail before the file
  // is emptied, as the text is checked after every row.
  const std::pair<os::FileOp, std::function<bool()>> cases[] = {
      {kOpen, [] { return !os::FileGuard(os::Open("f", "w")); }},
      {kRead, [&] { return os::Read(file.get(), &byte, 1).status; }},
      {kRead, [&] { return os::Read_At(file.get(), &byte, 1, 0).status; }},
      {kWrite, [&] { return os::Write(file.get(), "x", 1).status; }},
      {kWrite, [&] { return os::Write_At(file.get(), "x", 1, 0).status; }},
      {kFlush, [&] { return os::Flush(file.get()); }},
      {kReserve, [&] { return os::Reserve(file.get(), 100); }},
      {kClose, [] { return os::Close(os::Open("f", "r")); }},
      {kRename, [] { return os::Rename("f", "g"); }},
      {kRemove, [] { return os::Remove("f"); }},
  };
  for (const auto& [op, fails] : cases) {
    SCOPED_TRACE(int(op));
    Arm_Fault({{op}});
    EXPECT_TRUE(fails());
    // The count shows that the failure came from the fault, which was met exactly once.
    EXPECT_EQ(Disarm_Fault(), 1);
    EXPECT_EQ(Read_File("f"), "text");
  }
  EXPECT_EQ(os::Flush(file.get()), os::kOk);
}

}  // namespace
