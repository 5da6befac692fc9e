/*
 * Checks the text codec against a second encoder that favours plainness over speed. Encode_Slowly
 * builds the expected record from whole strings and single bits, and Expect_Round_Trip compares it
 * with the codec's own record before expanding that again. Compressed and Expanded put a marker
 * byte behind their buffers, so each use also checks for writes past the end. Other tests feed in
 * damaged records and expand on several threads at once.
 */
#include "store/text_codec.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/child.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Puts two little-endian sizes before the body, raw first. Both count these four bytes themselves,
// so "abc" with its NUL has a raw size of 8. Each byte goes in at the front, hence the reversed
// order.
Bytes Record(size_t raw, size_t stored, Bytes body) {
  for (const size_t byte : {stored >> 8, stored, raw >> 8, raw}) body.insert(body.begin(), uint8_t(byte));
  return body;
}

struct BitStream {
  std::vector<bool> bits;

  void Put(unsigned code, int width) {
    while (width-- > 0) bits.push_back(code >> width & 1);
  }
  // Codes are stored in 16-bit words. Bits that do not fill a word are left out, so a writer has
  // to pad behind its last code.
  size_t Whole_Bytes() const { return bits.size() / 16 * 2; }
  Bytes Body() const {
    Bytes body(Whole_Bytes());
    for (size_t i = 0; i < body.size() * 8; ++i) body[i / 8] |= bits[i] << (7 - i % 8);
    return body;
  }
};

struct Reference {
  Bytes record;
  // The places where the code width or the table changes, from which a test picks its text
  // lengths.
  std::vector<size_t> widenings, clears;  // how much of the text had been read at each
};

// The format spelled out with whole strings and single bits.
Reference Encode_Slowly(const std::string& text) {
  Reference result;
  std::map<std::string, unsigned> strings;
  BitStream out;
  int width = 9;
  size_t read = 1, bytes_at_clear = 0, checkpoint = 100, previous_ratio = 100;
  std::string run = text.substr(0, 1);
  const auto put_run = [&] { out.Put(run.size() > 1 ? strings.at(run) : uint8_t(run[0]), width); };
  // Codes 0 to 255 are bytes, 256 clears the table, 257 ends the text and strings start at 258.
  // Nine bits thus have room for 254 strings.
  const auto free_codes = [&] { return (1 << width) - 258 - int(strings.size()); };
  for (size_t i = 1; i < text.size(); ++i) {
    ++read;
    if (strings.contains(run + text[i])) {
      run += text[i];
      continue;
    }
    if (free_codes() > 0) strings.emplace(run + text[i], 258 + strings.size());
    // The run is written in the old width even if the string just added took the last free code.
    // The wider codes begin with the next one.
    put_run();
    run = text[i];
    if (free_codes() == 0 && width < 13) {
      ++width;
      result.widenings.push_back(i + 1);
    } else if (free_codes() == 0 && read > checkpoint) {
      const size_t ratio = (out.Whole_Bytes() - bytes_at_clear) * 100 / read;
      if (ratio > std::exchange(previous_ratio, ratio)) {
        out.Put(256, 13);
        strings.clear();
        width = 9;
        bytes_at_clear = out.Whole_Bytes();
        read = 0;
        previous_ratio = 100;
        result.clears.push_back(i + 1);
      }
      checkpoint = read + 100;
    }
  }
  put_run();
  // Had the text gone on, the last run would have brought one more string. If that would have
  // filled the width, the end code is already a bit wider.
  if (free_codes() == 1 && width < 13) ++width;
  // The three zero codes are at least 27 bits, enough to push the end code into a whole word.
  for (const unsigned code : {257, 0, 0, 0}) out.Put(code, width);

  const size_t raw = text.size() + 5, stored = out.Whole_Bytes() + 4;
  // Texts of up to 800 characters, and those that coding does not shorten, are stored as they are
  // with their NUL. Equal sizes mark such a record.
  result.record = text.size() > 800 && stored < raw ? Record(raw, stored, out.Body())
                                                    : Record(raw, raw, {text.c_str(), text.c_str() + raw - 4});
  return result;
}

std::string Random_Text(size_t length, int first_letter, int letters) {
  // Seeded with the length, so a failing text comes out the same on every run.
  std::minstd_rand random(length);
  std::string text(length, '\0');
  for (char& c : text) c = first_letter + random() % letters;
  return text;
}

constexpr uint8_t kUntouched = 0xA5;

Bytes Compressed(const std::string& text) {
  EXPECT_EQ(Init_Compress(), 0);
  // An uncoded record needs 5 bytes more than the text. The sixth is the marker, which has to
  // survive.
  Bytes record(text.size() + 6, kUntouched);
  const uint16_t size = Compress_Text(text.c_str(), record.data());
  EXPECT_EQ(record.back(), kUntouched);
  return {record.begin(), record.begin() + size};
}

// The text with its NUL, or "refused".
std::string Expanded(const Bytes& record) {
  const size_t room = Expanded_Size(record.data());
  std::string text(room + 1, char(kUntouched));
  const int rc = Expand_Text(record.data(), text.data());
  EXPECT_EQ(text.back(), char(kUntouched));
  return rc == -1 ? "refused" : text.substr(0, room);
}

// Answers whether the text was coded.
bool Expect_Round_Trip(const std::string& text) {
  const Bytes record = Compressed(text);
  EXPECT_TRUE(record == Encode_Slowly(text).record) << text.size();
  EXPECT_TRUE(Expanded(record) == text + '\0') << text.size();
  return record.size() < text.size() + 5;
}

TEST(TextCodec, GivesTheKnownRecords) {
  EXPECT_EQ(Compressed(""), (Bytes{5, 0, 5, 0, 0}));
  EXPECT_EQ(Compressed("abc"), (Bytes{8, 0, 8, 0, 'a', 'b', 'c', 0}));
  // The raw size is 0x326, or 801 + 5, and the stored size 0x34, or 52. The body opens with 'a'
  // and 258 in nine bits each: 001100001 and 100000010 give 30 C0 and the top bits of A0.
  EXPECT_EQ(
      Compressed(std::string(801, 'a')),
      (Bytes{0x26, 0x03, 0x34, 0x00, 0x30, 0xC0, 0xA0, 0x70, 0x48, 0x2C, 0x1A, 0x0F, 0x08, 0x84, 0xC2, 0xA1, 0x70, 0xC8,
             0x6C, 0x3A, 0x1F, 0x10, 0x88, 0xC4, 0xA2, 0x71, 0x48, 0xAC, 0x5A, 0x2F, 0x18, 0x8C, 0xC6, 0xA3, 0x71, 0xC8,
             0xEC, 0x7A, 0x3F, 0x20, 0x90, 0xC8, 0xA4, 0x72, 0x49, 0x2C, 0x9A, 0x4F, 0x15, 0x80, 0x80, 0x00}));
  // The longest text has a raw size of 65,535, the most that the 16-bit field can hold.
  for (const size_t length : {0, 800, 801, 65530}) EXPECT_EQ(Expect_Round_Trip(std::string(length, 'a')), length > 800);
}

TEST(TextCodec, CodesTextsThatEndAroundEveryWideningAndClearCode) {
  // Two letters, then twelve, fill the table, and the change to bytes from 200 on spoils its yield
  // and brings the clear code. Four widenings lead up to 13 bits, so at least two of the six come
  // after the clear.
  const std::string text = Random_Text(1600, 'a', 2) + Random_Text(26000, 'a', 12) + Random_Text(6000, 200, 40);
  const Reference whole = Encode_Slowly(text);
  ASSERT_GE(whole.widenings.size(), 6u);
  ASSERT_EQ(whole.clears.size(), 1u);
  for (const auto& marks : {whole.widenings, whole.clears}) {
    for (const size_t mark : marks) {
      for (size_t length = mark - 10; length <= mark + 3; ++length) {
        EXPECT_TRUE(Expect_Round_Trip(text.substr(0, length)));
      }
    }
  }
}

TEST(TextCodec, ClearsAFullTableWheneverItsYieldFalls) {
  for (const int letters : {6, 20, 45}) {
    // The second part shares no byte with the first, so the strings learned before are of no use
    // to it.
    const std::string text = Random_Text(30000, 'A', letters) + Random_Text(35000, 128, letters);
    EXPECT_FALSE(Encode_Slowly(text).clears.empty());
    EXPECT_TRUE(Expect_Round_Trip(text)) << letters;
  }
  EXPECT_FALSE(Expect_Round_Trip(Random_Text(65000, 1, 255)));
}

TEST(TextCodec, CodesATextOnlyOnceThatMakesItShorter) {
  std::string text = Random_Text(801, 1, 255);
  while (!Expect_Round_Trip(text) && text.size() < 2000) text += 'a';
  EXPECT_GT(text.size(), 801u);
  // The first record that is coded saves exactly one byte against the raw size of text + 5.
  EXPECT_EQ(Compressed(text).size(), text.size() + 4);
}

TEST(TextCodec, RefusesAStreamThatBreaksItsSizesOrNamesNoString) {
  const auto record = [](size_t raw, std::vector<unsigned> codes) {
    BitStream out;
    for (const unsigned code : codes) out.Put(code, 9);
    out.Put(0, 15);
    return Record(raw, out.Whole_Bytes() + 4, out.Body());
  };
  // Each string here is named before the reader has completed it: 258 is "aa" right after 'a', and
  // 259 is "aaa". The text is 1 + 2 + 3 characters, and with NUL and sizes that makes 11.
  EXPECT_EQ(Expanded(record(11, {'a', 258, 259, 257})), std::string("aaaaaa") + '\0');
  const Bytes damaged[] = {
      record(9, {'a', 258, 259, 257}),   // more text than the raw size allows
      record(99, {'a', 'b', 'c'}),       // no end code
      record(99, {'a', 259, 257}),       // a string that is not yet known
      record(99, {258, 257}),            // a string at the start,
      record(99, {'a', 256, 258, 257}),  // and behind a clear code
      Record(4, 4, {}),
      Record(99, 0, {}),
      Record(4, 6, {0x80, 0x80}),
  };
  for (const Bytes& bytes : damaged) EXPECT_EQ(Expanded(bytes), "refused") << testing::PrintToString(bytes);
}

TEST(TextCodec, KeepsWithinItsSizesWhicheverBitIsWrong) {
  Bytes record = Compressed(Random_Text(1500, 'a', 5));
  int refused = 0;
  // Starts behind the sizes. A wrong bit may also give a different text, so not every one has to
  // be refused; the marker in Expanded is what has to hold each time.
  for (size_t bit = 32; bit < record.size() * 8; ++bit) {
    record[bit / 8] ^= 1 << bit % 8;
    refused += Expanded(record) == "refused";
    record[bit / 8] ^= 1 << bit % 8;
  }
  EXPECT_GT(refused, 0);
}

// Expands its record again and again, counting the right answers.
struct ExpandJob {
  static constexpr int kRounds = 40;

  std::string text;
  Bytes record = {};
  int right = 0;
  pthread_t thread = {};

  static void* Run(void* argument) {
    ExpandJob& job = *static_cast<ExpandJob*>(argument);
    for (int round = 0; round < kRounds; ++round) job.right += Expanded(job.record) == job.text + '\0';
    return nullptr;
  }
};

// Runs in a child, so that a stack overflow ends that process and not the whole test program.
TEST(TextCodecThreads, ExpandOnSmallStacksAtTheSameTime) {
  In_Child([] {
    ExpandJob jobs[] = {{Random_Text(3000, 'a', 12)}, {Random_Text(20000, 'a', 3)}, {Random_Text(1200, 'A', 6)}};
    pthread_attr_t small_stack;
    pthread_attr_init(&small_stack);
    ASSERT_EQ(pthread_attr_setstacksize(&small_stack, 64 << 10), 0);
    for (ExpandJob& job : jobs) {
      job.record = Compressed(job.text);
      // Makes sure that the record is coded, as a text stored as it is would not put the decoder
      // to work.
      ASSERT_LT(job.record.size(), job.text.size() + kMinTextRecordBytes);
    }
    for (ExpandJob& job : jobs) ASSERT_EQ(pthread_create(&job.thread, &small_stack, ExpandJob::Run, &job), 0);
    for (ExpandJob& job : jobs) {
      pthread_join(job.thread, nullptr);
      EXPECT_EQ(job.right, ExpandJob::kRounds) << job.text.size();
    }
  });
}

}  // namespace
