#include "platform/console.h"

#include <gmock/gmock.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <thread>
#include <vector>

#include "tests/support/child.h"
#include "tests/support/terminal.h"

namespace {

TEST(Console, KeysArriveWithTheirScanCodesAndTheTerminalIsRestored) {
  const struct {
    const char* typed;
    int character, scan_code, shift_state;
  } cases[] = {
      {"\033OP", 0, 0x3B, 0},   {"\033[11~", 0, 0x3B, 0}, {"\033[[A", 0, 0x3B, 0}, {"\033OQ", 0, 0x3C, 0},
      {"\033[21~", 0, 0x44, 0}, {"\033[A", 0, 0, 0},      {"\033", 27, 0x01, 0},   {"a", 'a', 0x1E, 0},
      {"Z", 'Z', 0x2C, 2},      {"\003", 3, 0x2E, 4},     {"\r", '\r', 0x1C, 0},   {" ", ' ', 0x39, 0},
      {";", ';', 0x27, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.typed));
    const Terminal terminal;
    In_Child([&] {
      terminal.Attach();
      terminal.Type_When_Asked(c.typed);
      os::Keystroke key{};
      ASSERT_EQ(os::Read_Key("Well? ", &key), os::kOk);
      EXPECT_EQ(key.character, c.character);
      EXPECT_EQ(key.scan_code, c.scan_code);
      EXPECT_EQ(key.shift_state, c.shift_state);
    });
    EXPECT_EQ(terminal.Shown(), "Well? \r\n");
    EXPECT_TRUE(terminal.Reads_Whole_Lines());
  }
}

TEST(Console, TheTerminalIsAskedAlsoWhenInputIsRedirected) {
  const Terminal terminal;
  const auto ask = [&] {
    terminal.Attach(false);
    terminal.Type_When_Asked("k");
    os::Keystroke key{};
    EXPECT_EQ(os::Read_Key("", &key), os::kOk);
    EXPECT_EQ(key.character, 'k');
    EXPECT_EQ(os::Read_Input_Byte(), 0xFF);
    EXPECT_EQ(os::Read_Input_Byte(), -1);
  };
  const Outcome outcome = Run_Child(ask, "\xFF");
  EXPECT_EQ(outcome.exit_code, 0) << outcome.output;
}

TEST(Console, TheTerminalIsRestoredHoweverTheProcessEndsWhileAKeyIsAwaited) {
  const struct {
    const char* how;
    std::vector<int> sent;  // together, as Signal_Together sends them; none: a normal exit
  } cases[] = {
      {"a normal exit", {}},
      {"terminations together", {SIGTERM, SIGTERM, SIGTERM}},
      {"different signals together", {SIGHUP, SIGINT, SIGTERM, SIGQUIT, SIGUSR1, SIGALRM}},
  };
  for (const auto& c : cases) {
    for (int round = 0; round < (c.sent.empty() ? 1 : 20); ++round) {
      const Terminal terminal;
      const Outcome outcome = Run_Child([&] {
        const rlimit no_core{0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        for (const int signal : c.sent) std::signal(signal, SIG_DFL);
        terminal.Attach();
        std::thread([] {
          os::Keystroke key;
          os::Read_Key("Well? ", &key);
          ADD_FAILURE() << "a key arrived";
        }).detach();
        while (terminal.Reads_Whole_Lines()) usleep(1000);
        if (c.sent.empty()) return;
        Signal_Together(c.sent);
      });
      if (c.sent.empty()) {
        EXPECT_EQ(outcome.exit_code, 0) << outcome.output;
      } else {
        EXPECT_THAT(c.sent, testing::Contains(outcome.exit_code - 128)) << outcome.output;
      }
      EXPECT_EQ(terminal.Shown(), "Well? ");
      ASSERT_TRUE(terminal.Reads_Whole_Lines() && terminal.Echoes()) << c.how << ", round " << round;
    }
  }
}

TEST(Console, ABackgroundProcessIsRefusedAndNotStopped) {
  const Terminal terminal;
  In_Child([&] {
    terminal.Attach();
    const pid_t job = fork();
    if (job == 0) {
      setpgid(0, 0);
      os::Keystroke key;
      _exit(os::Read_Key("Well? ", &key) == os::kOk);
    }
    int status = -1;
    waitpid(job, &status, WUNTRACED);
    EXPECT_EQ(status, 0);
  });
  EXPECT_EQ(terminal.Shown(), "");
}

}  // namespace
