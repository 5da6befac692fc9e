#include "platform/console.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <string>

#include "platform/process.h"

namespace os {
namespace {

constexpr char kEscape = 0x1B;
constexpr int kSequenceGapMs = 50;  // the bytes of one function key follow each other faster than this

// F1 to F10 in the three dialects of terminals, without the leading escape.
constexpr std::string_view kFunctionKeys[][3] = {{"OP", "[11~", "[[A"},
                                                 {"OQ", "[12~", "[[B"},
                                                 {"OR", "[13~", "[[C"},
                                                 {"OS", "[14~", "[[D"},
                                                 {"[15~", "[[E"},
                                                 {"[17~"},
                                                 {"[18~"},
                                                 {"[19~"},
                                                 {"[20~"},
                                                 {"[21~"}};

// The keys in the order of their scan codes, from 1; 0xFF stands for a key without a character.
constexpr std::string_view kPlainKeys =
    "\0331234567890-=\b\tqwertyuiop[]\r\377asdfghjkl;'`\377\\zxcvbnm,./\377\377\377 ";
constexpr std::string_view kShiftedKeys = "\377!@#$%^&*()_+\377\377QWERTYUIOP{}\377\377ASDFGHJKL:\"~\377|ZXCVBNM<>?";

int Read_Byte(int fd) {
  uint8_t byte;
  return TEMP_FAILURE_RETRY(read(fd, &byte, 1)) == 1 ? byte : -1;
}

int Open_Terminal() {
  const char* name = isatty(STDIN_FILENO) ? ttyname(STDIN_FILENO) : nullptr;
  constexpr int kFlags = O_RDWR | O_NOCTTY | O_CLOEXEC;
  int fd = name ? open(name, kFlags) : -1;
  // After su the terminal is still ours, but its device file belongs to the user who logged in.
  if (fd < 0) fd = open("/dev/tty", kFlags);
  if (fd < 0) return -1;
  // A background process that touched its terminal would be stopped.
  const pid_t foreground = tcgetpgrp(fd);
  if (foreground <= 0 || foreground == getpgrp()) return fd;
  close(fd);
  return -1;
}

bool Show(int fd, std::string_view text) {
  return TEMP_FAILURE_RETRY(write(fd, text.data(), text.size())) == ssize_t(text.size());
}

std::string Read_Escape_Sequence(int fd) {
  std::string sequence;
  for (pollfd input{fd, POLLIN, 0}; sequence.size() < 8 && poll(&input, 1, kSequenceGapMs) > 0;) {
    const int byte = Read_Byte(fd);
    if (byte < 0) break;
    sequence.push_back(byte);
    if (sequence.size() > 1 && byte >= '@' && byte != '[') break;
  }
  return sequence;
}

Keystroke Function_Key(const std::string& sequence) {
  for (uint8_t key = 0; key < std::size(kFunctionKeys); ++key) {
    for (std::string_view spelling : kFunctionKeys[key]) {
      if (spelling == sequence) return {0, uint8_t(kScanF1 + key), 0};
    }
  }
  return {};
}

Keystroke Character_Key(uint8_t c) {
  if (c >= 0x80) return {c, 0, 0};
  if (const size_t at = kPlainKeys.find(c); at != kPlainKeys.npos) return {c, uint8_t(at + 1), 0};
  if (const size_t at = kShiftedKeys.find(c); at != kShiftedKeys.npos) return {c, uint8_t(at + 1), kShiftKey};
  if (c >= 1 && c <= 26) return {c, Character_Key('a' + c - 1).scan_code, kControlKey};
  return {c, 0, 0};
}

std::mutex keys_lock;  // one terminal at a time is set to raw mode
std::atomic<int> raw_terminal = -1;
termios usual_mode;

// In a signal's context too.
void Restore_Terminal() {
  if (const int fd = raw_terminal; fd >= 0) tcsetattr(fd, TCSANOW, &usual_mode);
}

// The terminal reads single keys, unechoed, for as long as this lives; however the process ends meanwhile, it is set
// back first. Once the end of the process has begun it is not set. Requires keys_lock.
class RawMode {
 public:
  explicit RawMode(int fd) {
    termios usual;  // read under the lock: another thread may have set the terminal raw a moment before
    is_set_ = tcgetattr(fd, &usual) == 0 && Change_Until_End(Restore_Terminal, [&] {
                usual_mode = usual;
                raw_terminal = fd;
                termios raw = usual;
                cfmakeraw(&raw);
                tcsetattr(fd, TCSANOW, &raw);
              });
  }
  RawMode(const RawMode&) = delete;
  ~RawMode() {
    if (is_set_) Undo_Now();
  }
  bool Is_Set() const { return is_set_; }

 private:
  bool is_set_;
};

Status Ask(int fd, std::string_view prompt, Keystroke* key) {
  const int first = Show(fd, prompt) ? Read_Byte(fd) : -1;
  if (first < 0) return kEndOfFile;
  const std::string sequence = first == kEscape ? Read_Escape_Sequence(fd) : "";
  *key = sequence.empty() ? Character_Key(first) : Function_Key(sequence);
  if (!prompt.empty()) Show(fd, "\r\n");
  return kOk;
}

}  // namespace

Status Read_Key(std::string_view prompt, Keystroke* key) {
  const int fd = Open_Terminal();
  if (fd < 0) return kInvalidHandle;
  Status status = kInvalidHandle;
  {
    std::lock_guard lock(keys_lock);
    if (const RawMode raw(fd); raw.Is_Set()) status = Ask(fd, prompt, key);
  }
  close(fd);
  return status;
}

int Read_Input_Byte() { return Read_Byte(STDIN_FILENO); }

}  // namespace os
