#include "store/text_codec.h"

#include <algorithm>
#include <cstring>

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

// The encoder's strings, hashed by the code of all but their last byte, and that byte.
constexpr int kHashSlots = 9029;
struct HashSlot {
  uint16_t code;  // 0: empty
  uint16_t prefix;
  uint8_t byte;
};
HashSlot* hash_table;

void Forget_Strings() { std::fill_n(hash_table, kHashSlots, HashSlot{}); }

HashSlot& Find_Slot(unsigned prefix, uint8_t byte) {
  int at = byte << 5 ^ prefix;
  const int step = at == 0 ? 1 : kHashSlots - at;
  while (hash_table[at].code != 0 && (hash_table[at].prefix != prefix || hash_table[at].byte != byte)) {
    at += at < step ? kHashSlots - step : -step;
  }
  return hash_table[at];
}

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
  Forget_Strings();
  unsigned string = text[0];
  for (size_t i = 1; i < length; ++i) {
    HashSlot& slot = Find_Slot(string, text[i]);
    if (slot.code != 0) {
      string = slot.code;
      continue;
    }
    if (codes.Has_Room()) slot = {uint16_t(codes.next_free++), uint16_t(string), text[i]};
    out.Emit(string, codes.width);
    string = text[i];
    if (codes.Has_Room()) continue;
    if (codes.width < kMaxWidth) {
      ++codes.width;
    } else if (watch.Has_Worsened(i + 1, out.Size())) {
      out.Emit(kClearCode, codes.width);
      codes = {};
      watch = {.input_start = i + 1, .output_start = out.Size()};
      Forget_Strings();
    }
  }
  out.Emit(string, codes.width);
  codes.Widen_As_Decoder();
  // The zeros push the end code out of the last unit.
  for (const unsigned code : {kEndCode, 0u, 0u, 0u}) out.Emit(code, codes.width);
  return out.Size();
}

// Every string has been written once already, so it is copied from there. `room` does not count the NUL.
int Decode(CodeReader in, char* out, size_t room) {
  struct String {
    uint16_t start, length;
  } strings[1 << kMaxWidth];
  CodeSpace codes;
  String previous{};  // empty at the start and after a clear code
  size_t size = 0;
  for (unsigned code; in.Take(codes.width, &code);) {
    if (code == kEndCode) {
      out[size] = '\0';
      return 0;
    }
    if (previous.length == 0 && code >= kClearCode) return kErrFailure;
    if (code == kClearCode) {
      codes = {};
      previous = {};
      continue;
    }
    if (previous.length > 0 && codes.Has_Room()) {
      strings[codes.next_free++] = {previous.start, uint16_t(previous.length + 1)};
      codes.Widen_As_Decoder();
    }
    if (code >= codes.next_free) return kErrFailure;
    const size_t length = code < kClearCode ? 1 : strings[code].length;
    if (size + length > room) return kErrFailure;
    if (code < kClearCode) {
      out[size] = code;
    } else {
      // Byte by byte: the newest string ends with the first byte that is written here.
      for (size_t i = 0; i < length; ++i) out[size + i] = out[strings[code].start + i];
    }
    previous = {uint16_t(size), uint16_t(length)};
    size += length;
  }
  return kErrFailure;
}

}  // namespace

int Init_Compress() {
  if (!hash_table) hash_table = Make_Scratch<HashSlot>(kHashSlots).release();
  return hash_table ? 0 : kErrFailure;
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
