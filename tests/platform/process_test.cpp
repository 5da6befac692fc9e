#include "platform/process.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>

#include "tests/support/child.h"

namespace {

TEST(Process, ExitRoutinesRunOnceAndBeforeTheFlush) {
  for (const bool abruptly : {false, true}) {
    const Outcome outcome = Run_Child([&] {
      os::Add_Exit_Routine([](uint32_t) { std::printf("first"); });
      os::Add_Exit_Routine([](uint32_t) { std::printf("second "); });
      if (abruptly) os::End_Process(-1);
    });
    EXPECT_EQ(outcome.exit_code, abruptly ? 255 : 0);
    EXPECT_EQ(outcome.output, "second first");
  }
}

TEST(Process, TheFileLimitIsRaisedButNeverLowered) {
  rlimit limit{50, 200};
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
  EXPECT_EQ(os::Raise_File_Limit(150), os::kOk);
  EXPECT_EQ(os::Raise_File_Limit(60), os::kOk);
  EXPECT_NE(os::Raise_File_Limit(201), os::kOk);
  getrlimit(RLIMIT_NOFILE, &limit);
  EXPECT_EQ(limit.rlim_cur, 150u);
}

}  // namespace
