/*
 * Opens a pseudo-terminal and holds both of its ends: keys are written to the master, and what was
 * written to the slave is read there too. The typing threads poll the slave's local modes and
 * write only while ICANON is off.
 */
#include "tests/support/terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

namespace {

tcflag_t Local_Modes(int fd) {
  termios mode{};
  tcgetattr(fd, &mode);
  return mode.c_lflag;
}

}  // namespace

Terminal::Terminal() : master_(posix_openpt(O_RDWR | O_NOCTTY)) {
  EXPECT_EQ(unlockpt(master_), 0);
  slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
}

Terminal::~Terminal() {
  close(slave_);
  close(master_);
}

void Terminal::Attach(bool as_input) const {
  EXPECT_EQ(ioctl(slave_, TIOCSCTTY, 0), 0);
  if (as_input) dup2(slave_, STDIN_FILENO);
}

// The detached thread outlives this call, so it has its own copy of the keys, but it reaches the
// Terminal through `this`, which has to live on.
void Terminal::Type_When_Asked(const std::string& keys) const {
  std::thread([this, keys] {
    while (Reads_Whole_Lines()) usleep(1000);
    EXPECT_EQ(write(master_, keys.data(), keys.size()), ssize_t(keys.size()));
  }).detach();
}

void Terminal::Keep_Typing(char key) const {
  std::thread([this, key] {
    for (;; usleep(100)) {
      if (!Reads_Whole_Lines()) {
        EXPECT_EQ(write(master_, &key, 1), 1);
      }
    }
  }).detach();
}

std::string Terminal::Shown() const {
  // Output arrives a moment after it is written, but in order: what precedes this mark is all there is.
  EXPECT_EQ(write(slave_, "", 1), 1);
  std::string shown;
  // The mark is read but not returned, so the next call starts behind it.
  for (char c; read(master_, &c, 1) == 1 && c != '\0';) shown += c;
  return shown;
}

bool Terminal::Reads_Whole_Lines() const { return Local_Modes(slave_) & ICANON; }

bool Terminal::Echoes() const { return Local_Modes(slave_) & ECHO; }
