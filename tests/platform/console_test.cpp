/*
 * Checks os::Read_Key against a terminal made for each round, above all that the terminal is back
 * in its usual state afterwards. A child process attaches to the terminal and asks for keys while
 * the parent, or the child itself, plays the typist. Once the child has ended, normally or by a
 * signal, the parent looks at what was shown and whether the terminal reads whole lines and echoes
 * again. Inside a child, the end of whole-line reading is the sign that a key is being awaited.
 */
#include "platform/console.h"

#include <gmock/gmock.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <thread>
#include <vector>

#include "platform/process.h"
#include "tests/support/child.h"
#include "tests/support/endings.h"
#include "tests/support/terminal.h"

namespace {

TEST(Console, KeysArriveWithTheirScanCodesAndTheTerminalIsRestored) {
  // Function keys give character 0 and a scan code, and the three sequences for F1 all give 0x3B.
  // The up arrow is taken as one key although it gets no scan code, and a lone escape must not
  // wait for a sequence. Control-C arrives as character 3 with the scan code of C, not as a
  // signal.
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
    // The line end follows the prompt once the key has come; the key itself is not echoed.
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
    // The redirected byte is still there, so the key was not taken from standard input. It must
    // come back as 255, since a sign-extended 0xFF would look like the -1 that marks the end.
    EXPECT_EQ(os::Read_Input_Byte(), 0xFF);
    EXPECT_EQ(os::Read_Input_Byte(), -1);
  };
  const Outcome outcome = Run_Child(ask, "\xFF");
  EXPECT_EQ(outcome.exit_code, 0) << outcome.output;
}

// Waits for a key on a thread of its own, for ever.
void Await_Key() {
  std::thread([] {
    os::Keystroke key;
    os::Read_Key("Well? ", &key);
    ADD_FAILURE() << "a key arrived";
  }).detach();
}

TEST(Console, TheTerminalIsRestoredHoweverTheProcessEndsWhileAKeyIsAwaited) {
  for (const Ending& ending : Every_Ending()) {
    const Terminal terminal;
    const Outcome outcome = Run_Child([&] {
      Usual_Actions(Ending_Signals());
      terminal.Attach();
      // The loop below holds the ending back until Read_Key has changed the terminal; an earlier
      // end would leave nothing to restore.
      Await_Key();
      while (terminal.Reads_Whole_Lines()) usleep(1000);
      // The ending runs on its own thread and this one only pauses, so nothing but the ending can
      // finish the process.
      std::thread(ending.end).detach();
      for (;;) pause();
    });
    EXPECT_EQ(outcome.exit_code, ending.exit_code) << ending.how << ": " << outcome.output;
    EXPECT_EQ(terminal.Shown(), "Well? ") << ending.how;
    EXPECT_TRUE(terminal.Reads_Whole_Lines() && terminal.Echoes()) << ending.how;
  }
}

TEST(Console, TheTerminalIsRestoredWhenSignalsThatEndTheProcessComeTogether) {
  const std::vector<int> cases[] = {{SIGTERM, SIGTERM, SIGTERM}, {SIGHUP, SIGINT, SIGTERM, SIGQUIT, SIGUSR1, SIGALRM}};
  for (const auto& sent : cases) {
    for (int round = 0; round < 20; ++round) {
      const Terminal terminal;
      const Outcome outcome = Run_Child([&] {
        Usual_Actions(sent);
        terminal.Attach();
        Await_Key();
        while (terminal.Reads_Whole_Lines()) usleep(1000);
        Signal_Together(sent);
      });
      // Whichever signal wins may end the process, for instance SIGTERM with 128 + 15 = 143. A
      // child that simply returned would give 0 - 128, which is in neither list.
      EXPECT_THAT(sent, testing::Contains(outcome.exit_code - 128)) << outcome.output;
      EXPECT_EQ(terminal.Shown(), "Well? ");
      ASSERT_TRUE(terminal.Reads_Whole_Lines() && terminal.Echoes()) << testing::PrintToString(sent) << ", " << round;
    }
  }
}

// Keys are asked for, and typed, over and over on several threads, while children are forked beside them.
TEST(Console, KeysAskedForAsTheProcessEndsLeaveTheTerminalAsItWas) {
  const std::vector<Ending> endings = Endings_Beside_Keys(128 + SIGTERM);
  for (const Ending& ending : endings) {
    for (int round = 0; round < 20; ++round) {
      const Terminal terminal;
      const Outcome outcome = Run_Child([&] {
        Usual_Actions({SIGTERM, SIGQUIT, SIGUSR1});
        terminal.Attach();
        terminal.Keep_Typing('k');
        for (int i = 0; i < 3; ++i) {
          std::thread([] {
            for (os::Keystroke key;;) os::Read_Key("", &key);
          }).detach();
        }
        // Forks and reaps without pause, so that the end may also fall while a child is being made
        // during a key request.
        std::thread([] {
          for (;;) {
            if (const pid_t child = fork(); child == 0) _exit(0);
            while (wait(nullptr) > 0) {
            }
          }
        }).detach();
        // Moves the end through the first milliseconds of the key requests: round 7 waits 7 % 5 *
        // 1000 = 2000 microseconds.
        usleep(round % 5 * 1000);
        std::thread(ending.end).detach();
        for (;;) pause();
      });
      EXPECT_EQ(outcome.exit_code, ending.exit_code) << outcome.output;
      ASSERT_TRUE(terminal.Reads_Whole_Lines() && terminal.Echoes()) << ending.how << ", round " << round;
    }
  }
}

TEST(Console, ThreadsThatAwaitKeysAtOnceLeaveTheTerminalAsItWas) {
  for (int round = 0; round < 5; ++round) {
    const Terminal terminal;
    In_Child([&] {
      terminal.Attach();
      std::atomic<int> keys = 0;
      const auto ask = [&] {
        os::Keystroke key{};
        EXPECT_EQ(os::Read_Key("", &key), os::kOk);
        EXPECT_EQ(key.character, 'k');
        ++keys;
      };
      std::thread first(ask);
      while (terminal.Reads_Whole_Lines()) usleep(1000);
      std::vector<std::thread> others;
      for (int i = 0; i < 3; ++i) others.emplace_back(ask);
      // The terminal has already left whole-line mode for the first thread, so its state cannot
      // show when the others have begun to wait.
      usleep(10'000);  // they wait now as the first does
      // Types one key for each of the four threads, and the next only after some thread has
      // counted the last. Which thread gets a key is left open.
      for (int typed = 0; typed < 4; ++typed) {
        while (keys < typed) usleep(1000);
        terminal.Type_When_Asked("k");
        while (keys == typed) usleep(1000);
      }
      first.join();
      for (std::thread& other : others) other.join();
    });
    ASSERT_TRUE(terminal.Reads_Whole_Lines() && terminal.Echoes()) << round;
  }
}

TEST(Console, ABackgroundProcessIsRefusedAndNotStopped) {
  const Terminal terminal;
  In_Child([&] {
    terminal.Attach();
    const pid_t job = fork();
    if (job == 0) {
      // A process group of its own puts the job in the background of the terminal, where using the
      // terminal would by default stop it.
      setpgid(0, 0);
      os::Keystroke key;
      _exit(os::Read_Key("Well? ", &key) == os::kOk);
    }
    int status = -1;
    // WUNTRACED makes a stopped job return here as well instead of hanging the test. A stop or a
    // key that was read gives a status other than 0.
    waitpid(job, &status, WUNTRACED);
    EXPECT_EQ(status, 0);
  });
  EXPECT_EQ(terminal.Shown(), "");
}

}  // namespace
