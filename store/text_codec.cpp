#include "store/text_codec.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <numeric>
#include <utility>

#include "services/values.h"
#include "store/errors.h"
#include "store/memory.h"

namespace {

constexpr size_t kLongestRawText = 800;
constexpr unsigned kClearCode = 256, kEndCode = 257, kFirstStringCode = 258;
constexpr unsigned kMinWidth = 9, kMaxWidth = 13;
constexpr unsigned kCheckInterval = 100;  // input bytes between two looks at a full table's yield

// Encoder and decoder number the strings alike.
struct CodeSpace {
  unsigned width = kMinWidth;
  unsigned next_free = kFirstStringCode;

  unsigned Largest() const { return (1u << width) - 1; }
  bool Has_Room() const { return next_free <= Largest(); }

  // The decoder learns each string one code later than the encoder, so it has to widen one string earlier.
  void Widen_As_Decoder() {
    if (next_free == Largest() && width < kMaxWidth) ++width;
  }
};

// The encoder's strings. The key of one is the code of all but its last byte, and that byte.
class Strings {
 public:
  static uint32_t Key(unsigned prefix, uint8_t byte) { return byte << kMaxWidth | prefix; }

  // Where the string's code is kept: 0 while it has none.
  uint16_t& Code_Of(uint32_t key) {
    constexpr uint32_t kGoldenRatio = 0x9E3779B1;
    uint32_t at = key * kGoldenRatio >> (32 - kHashBits);
    while (codes_[at] != 0 && keys_[codes_[at]] != key) at = (at + 1) % std::size(codes_);
    return codes_[at];
  }
  void Add(uint16_t& place, uint32_t key, uint16_t code) { keys_[place = code] = key; }
  void Forget() { std::ranges::fill(codes_, 0); }

 private:
  // Sparse, since most texts fill a small part of the code space and a collision costs more than the clearing.
  static constexpr unsigned kHashBits = kMaxWidth + 1;

  uint16_t codes_[1 << kHashBits];
  uint32_t keys_[1 << kMaxWidth];
};
Strings* encoder_strings;

// Writes codes, highest bit first, in whole units of 16 bits. Past `limit` it only counts.
class CodeWriter {
 public:
  CodeWriter(uint8_t* record, size_t limit) : record_(record), limit_(limit) {}

  void Emit(unsigned code, unsigned width) {
    bits_ = bits_ << width | code;
    pending_ += width;
    if (pending_ < 16) return;
    pending_ -= 16;
    if (size_ + 2 <= limit_) {
      record_[size_] = bits_ >> (pending_ + 8);
      record_[size_ + 1] = bits_ >> pending_;
    }
    size_ += 2;
  }
  size_t Size() const { return size_; }

 private:
  uint8_t* record_;
  size_t limit_;
  size_t size_ = sizeof(TextSizes);
  uint32_t bits_ = 0;
  unsigned pending_ = 0;
};

class CodeReader {
 public:
  CodeReader(const uint8_t* begin, const uint8_t* end) : next_(begin), end_(end) {}

  // False when the stream has ended.
  bool Take(unsigned width, unsigned* code) {
    for (; pending_ < width; pending_ += 8) {
      if (next_ == end_) return false;
      bits_ = bits_ << 8 | *next_++;
    }
    pending_ -= width;
    *code = bits_ >> pending_ & ((1u << width) - 1);
    return true;
  }

 private:
  const uint8_t *next_, *end_;
  uint32_t bits_ = 0;
  unsigned pending_ = 0;
};

// Watches how well a full table codes the text since the last clear code.
struct YieldWatch {
  size_t input_start = 0, output_start = sizeof(TextSizes);
  size_t checkpoint = kCheckInterval;
  size_t ratio = 100;

  bool Has_Worsened(size_t input, size_t output) {
    const size_t read = input - input_start;
    if (read <= checkpoint) return false;
    const size_t previous = ratio;
    ratio = (output - output_start) * 100 / read;
    checkpoint = read + kCheckInterval;
    return ratio > previous;
  }
};

// Answers the size that the record needs; the codes are complete when that is within `limit`.
size_t Encode(const uint8_t* text, size_t length, uint8_t* record, size_t limit) {
  CodeWriter out(record, limit);
  CodeSpace codes;
  YieldWatch watch;
  Strings& strings = *encoder_strings;
  strings.Forget();
  unsigned string = text[0];
  for (size_t i = 1; i < length; ++i) {
    const uint32_t key = Strings::Key(string, text[i]);
    uint16_t& code = strings.Code_Of(key);
    if (code != 0) {
      string = code;
      continue;
    }
    if (codes.Has_Room()) strings.Add(code, key, codes.next_free++);
    out.Emit(string, codes.width);
    string = text[i];
    if (codes.Has_Room()) continue;
    if (codes.width < kMaxWidth) {
      ++codes.width;
    } else if (watch.Has_Worsened(i + 1, out.Size())) {
      out.Emit(kClearCode, codes.width);
      codes = {};
      watch = {.input_start = i + 1, .output_start = out.Size()};
      strings.Forget();
    }
  }
  out.Emit(string, codes.width);
  codes.Widen_As_Decoder();
  // The zeros push the end code out of the last unit.
  for (const unsigned code : {kEndCode, 0u, 0u, 0u}) out.Emit(code, codes.width);
  return out.Size();
}

// The decoder's text. It is preceded by every byte value, so that each code stands for a stretch that is there already.
class Window {
 public:
  struct String {
    uint32_t start, length;
  };

  Window() { std::iota(bytes_, bytes_ + kClearCode, 0); }

  void Forget_Text() { size_ = kClearCode; }

  size_t Text_Size() const { return size_ - kClearCode; }

  // Answers the copy.
  String Repeat(String string) {
    uint8_t* const to = bytes_ + size_;
    const uint8_t* const from = bytes_ + string.start;
    std::memmove(to, from, kChunk);
    if (string.length > kChunk) std::memmove(to, from, string.length);
    to[string.length - 1] = from[string.length - 1];  // the newest string ends with the first byte of its copy
    return {std::exchange(size_, size_ + string.length), string.length};
  }

  void Copy_Text(char* out) const {
    std::memcpy(out, bytes_ + kClearCode, Text_Size());
    out[Text_Size()] = '\0';
  }

 private:
  static constexpr size_t kChunk = 16;  // copied whatever the length: a choice would cost more

  uint8_t bytes_[kClearCode + UINT16_MAX + kChunk];
  uint32_t size_ = kClearCode;
};

// Far too big for the stack of a thread that a server starts small.
struct DecoderTables {
  Window window;
  Window::String strings[1 << kMaxWidth];

  DecoderTables() {
    for (uint32_t byte = 0; byte < kClearCode; ++byte) strings[byte] = {byte, 1};
  }
};

// Each thread has its own, from its first text for as long as it lives. Null when memory is short.
DecoderTables* Decoder_Tables() {
  thread_local std::unique_ptr<DecoderTables> tables;
  if (!tables) tables.reset(new (std::nothrow) DecoderTables);
  return tables.get();
}

// `room` does not count the NUL.
int Decode(CodeReader in, char* out, size_t room) {
  DecoderTables* const tables = Decoder_Tables();
  if (!tables) return kErrFailure;
  Window& window = tables->window;
  Window::String* const strings = tables->strings;
  window.Forget_Text();
  CodeSpace codes;
  Window::String previous{};  // empty at the start and after a clear code
  for (unsigned code; in.Take(codes.width, &code);) {
    if (code == kEndCode) {
      window.Copy_Text(out);
      return 0;
    }
    if (previous.length == 0 && code >= kClearCode) return kErrFailure;
    if (code == kClearCode) {
      codes = {};
      previous = {};
      continue;
    }
    if (previous.length > 0 && codes.Has_Room()) {
      strings[codes.next_free++] = {previous.start, previous.length + 1};
      codes.Widen_As_Decoder();
    }
    if (code >= codes.next_free || window.Text_Size() + strings[code].length > room) return kErrFailure;
    previous = window.Repeat(strings[code]);
  }
  return kErrFailure;
}

}  // namespace

int Init_Compress() {
  if (!encoder_strings) encoder_strings = Make_Scratch<Strings>(1).release();
  return encoder_strings ? 0 : kErrFailure;
}

uint16_t Compress_Text(const char* text, uint8_t* out) {
  const size_t length = std::strlen(text), raw = length + kMinTextRecordBytes;
  size_t stored = length > kLongestRawText ? Encode(reinterpret_cast<const uint8_t*>(text), length, out, raw) : raw;
  if (stored >= raw) {
    stored = raw;
    std::memcpy(out + sizeof(TextSizes), text, length + 1);
  }
  Store_Unaligned(out, TextSizes{uint16_t(raw), uint16_t(stored)});
  return stored;
}

unsigned Expanded_Size(const uint8_t* rec) { return uint16_t(Load_Unaligned<uint16_t>(rec) - sizeof(TextSizes)); }

int Expand_Text(const uint8_t* rec, char* out) {
  const auto sizes = Load_Unaligned<TextSizes>(rec);
  if (sizes.stored < kMinTextRecordBytes || sizes.raw < kMinTextRecordBytes) return kErrFailure;
  if (sizes.stored != sizes.raw) {
    return Decode({rec + sizeof sizes, rec + sizes.stored}, out, sizes.raw - kMinTextRecordBytes);
  }
  std::memcpy(out, rec + sizeof sizes, sizes.stored - sizeof sizes);
  return 0;
}
