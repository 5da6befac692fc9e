// The terminal and standard input.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/status.h"

namespace os {

constexpr uint8_t kScanF1 = 0x3B;
constexpr uint16_t kShiftKey = 0x0002, kControlKey = 0x0004;

struct Keystroke {
  uint8_t character;  // 0 for a function key
  uint8_t scan_code;  // as on a PC keyboard; 0 when the key is not known
  uint16_t shift_state;
};

// Shows the prompt on the terminal and waits for one key. Without a terminal, or in the background, it fails at once
// with kInvalidHandle. However the process ends while it waits, even by a signal, it leaves the terminal as it was.
// Once the end of the process has begun it asks nothing: on the thread that ends the process it fails with
// kInvalidHandle, and on any other it waits for that end.
Status Read_Key(std::string_view prompt, Keystroke* key);

// The next byte of standard input, or -1 at its end. It holds no stream's lock while it waits.
int Read_Input_Byte();

}  // namespace os
