/*
 * Follows a story's text from the append buffer to the pack files and back. Append codes the text
 * into a record behind two 16-bit numbers and keeps it pending; a flush writes the pending records
 * when the next one would take the buffer beyond 63488 bytes, or when asked. Reading must find a
 * record in either place, by the slots and segments that Add_Story keeps. Damage, failed transfers
 * and a lack of room must give negative codes.
 */
#include "store/story_text.h"

#include "store/config.h"
#include "store/cur_tables.h"
#include "store/memory.h"
#include "store/text_buffer.h"
#include "store/text_codec.h"
#include "tests/store/open_store.h"
#include "tests/support/child.h"
#include "tests/support/faults.h"

namespace {

using namespace std::string_literals;
using os::FileOp;

class StoryText : public OpenStore {
 protected:
  void SetUp() override { Open(); }
};

// A story of the text "x" whose record has this length, and that record.
std::string Story_Of_Length(size_t length) { return "x\0\xFF"s + Scribble(nullptr, length - 7); }
// The 6 counts the four bytes of the two numbers and "x" with its NUL, but not the block behind
// them.
std::string Record_Of(const std::string& story) { return "\6\0\6\0"s + story; }

// The record, or the code of the failure.
std::string Stored_Record(STORYADDR at) {
  uint8_t* buf = nullptr;
  uint16_t len, extra;
  const int rc = Read_Story_Text(at.pack, at.story, &buf, &len, &extra);
  const Scratch<uint8_t> owned(buf);
  EXPECT_EQ(buf != nullptr, rc > 0);
  return rc > 0 ? std::string(buf, buf + len) : std::to_string(rc);
}

TEST_F(StoryText, IsFoundInTheBufferInTheFileAndInAnOlderPack) {
  // The second ends on a segment's boundary and the fifth crosses one.
  std::vector<std::string> stories;
  for (const size_t length : {63488, 2048, 7, 63000, 5000, 100}) {
    Add_Story("", stories.emplace_back(Story_Of_Length(length)));
  }
  // Flushes before the second, fourth and fifth story left 5000 bytes pending, and 100 more fit,
  // so stories 4 and 5 are still in the buffer on the first turn.
  ASSERT_EQ(txt_flushed_stor, 4);
  for (int turn = 0; turn < 2; ++turn, Move_On()) {
    for (uint16_t story = 0; story < 6; ++story) {
      EXPECT_TRUE(Stored_Record({5, story}) == Record_Of(stories[story])) << story;
    }
    uint16_t slots[5];
    ASSERT_EQ(Read_Pack_Slots(5, 1, slots, 5), 0);
    EXPECT_EQ(std::vector(slots, slots + 5), (std::vector<uint16_t>{63488, 0, 7, 63007, 2471}));
  }
}

TEST_F(StoryText, IsCodedInFrontOfItsBlock) {
  const std::string text(801, 'a'), record = Stored_Record(Add_Story("", text + "\0block"s));
  ASSERT_EQ(record.substr(52), "block");
  char expanded[802];
  ASSERT_EQ(Expand_Text(reinterpret_cast<const uint8_t*>(record.data()), expanded), 0);
  EXPECT_EQ(expanded, text);
  verbose = 1;
  EXPECT_EQ(In_Child([&] { Append("plain"), Append("x\0block"s); }), "Saving EM/LNM info for 5 bytes\n");
}

TEST_F(StoryText, ReachesTheFilesWhenTheBufferWouldOverflow) {
  const std::string first = Story_Of_Length(63000), second = Story_Of_Length(488), third = Story_Of_Length(7);
  const auto expect = [&](const std::vector<Piece>& pieces, const std::function<int()>& action) {
    Expect_Writes("np1", pieces, pieces, action);
  };
  // 63000 + 488 = 63488 just fits, so nothing is written; the 7 bytes that follow do not fit.
  expect({}, [&] { return Add_Story("", first), Add_Story("", second), 0; });
  expect({{kSecondPackAt + kTextAt, Record_Of(first) + Record_Of(second)}}, [&] { return Add_Story("", third), 0; });
  expect({{kSecondPackAt + kTextAt + 63488, Record_Of(third)}}, [] { return Flush_Text_Buffer(-1); });
  // A flush in a negative mode writes but leaves the text pending, until the flush in mode 1 moves
  // the counters on.
  EXPECT_EQ(txt_pending, 7);
  EXPECT_EQ(Flush_Text_Buffer(1), 0);
  EXPECT_EQ(std::tuple(txt_pending, txt_flushed, txt_flushed_stor), std::tuple(0, 63495u, 3));
}

TEST_F(StoryText, IsNotAppendedWithoutRoomOrAfterAFailedFlush) {
  const std::string kept = Story_Of_Length(63000);
  Add_Story("", kept);
  EXPECT_EQ(Append(Story_Of_Length(63489)), -19);
  EXPECT_EQ(Append(Scribble(nullptr, 0xFBFF)), -19);
  for (const auto& [set, code] : {std::pair{"main/", -5}, {"backup/", -105}}) {
    Arm_Fault({{FileOp::kWrite}, set});
    EXPECT_EQ(Append(Story_Of_Length(489)), code);
  }
  // A record must end below 0x600000: 8 bytes would reach it and are refused, while 7 are taken at
  // the end.
  cur_pack_hdr->txtsize = 0x600000 - 8;
  EXPECT_EQ(Append(Story_Of_Length(8)), -6);
  EXPECT_EQ(std::tuple(txt_pending, txt_flushed, txt_flushed_stor), std::tuple(63000, 0u, 0));
  EXPECT_TRUE(Stored_Record({5, 0}) == Record_Of(kept));
  EXPECT_EQ(Append(Story_Of_Length(7)), 7);
}

TEST_F(StoryText, LeavesNoTraceOnceWithdrawn) {
  // Without a flush in between, and with one that a negative mode must not leave pending.
  for (const size_t length : {10, 63488}) {
    const std::string before = Story_Of_Length(20), after = Story_Of_Length(30);
    const STORYADDR before_at = Add_Story("", before);
    // Append skips the bookkeeping of Add_Story, so no slot points to this text. At 63488 bytes a
    // flush comes first, and the stories on both sides must survive it.
    ASSERT_EQ(Append(Story_Of_Length(length), -1), int(length));
    Withdraw_Story_Text();
    EXPECT_EQ(Stored_Record(Add_Story("", after)), Record_Of(after));
    EXPECT_EQ(Stored_Record(before_at), Record_Of(before));
  }
}

TEST_F(StoryText, TellsWhetherItsBlockIsComplete) {
  // The third field is the three bytes behind the 88 of the header copy.
  const std::string copy = std::string(0x40, '.') + "\x58\0\3\0"s + std::string(20, '.') + "LNM";
  // With a first field of 2 and exactly 128 bytes behind the copy the answer is 8; 127 or 129
  // bytes, or a first field of 3, give 1. A len of 8 is the 6 of the text and the two bytes of
  // that field.
  const struct {
    std::string block;
    int rc;
    uint16_t len;
  } cases[] = {
      {"", 1, 6},
      {"\2", 1, 7},
      {"\2\0"s, 1, 8},
      {"\3\0"s + copy + std::string(128, 'e'), 1, 227},
      {"\2\0"s + copy + std::string(127, 'e'), 1, 8},
      {"\2\0"s + copy + std::string(128, 'e'), 8, 8},
      {"\2\0"s + copy + std::string(129, 'e'), 1, 8},
  };
  for (const auto& row : cases) {
    uint8_t* buf;
    uint16_t len;
    EXPECT_EQ(Get_Story_Text(5, Add_Story("", "x\0"s + row.block).story, &buf, &len), row.rc) << row.block.size();
    EXPECT_EQ(len, row.len) << row.block.size();
    std::free(buf);
  }
}

TEST_F(StoryText, IsRefusedWhenDamaged) {
  Add_Story("", "abc");
  Move_On();
  // Slot 1 ends the story, so 0, 4 and 0xF801 = 63489 are refused as sizes. In the record itself
  // 7, 63489 and 9 contradict its 8 bytes, and "d" overwrites the closing NUL.
  const struct {
    uint32_t offset;
    std::string bytes, answer;
  } cases[] = {
      {2, "\0\0"s, "-18"},          {2, "\4\0"s, "-18"},       {2, "\1\xF8", "-18"},
      {kTextAt, "\7\0"s, "-4"},     {kTextAt, "\1\xF8", "-4"}, {kTextAt, "\x09\0\x09\0"s, "-4"},
      {kTextAt + 2, "\0\0"s, "-4"}, {kTextAt + 7, "d", "-4"},
  };
  for (const auto& [offset, bytes, answer] : cases) {
    const std::string sound = Read_File("main/np1", kSecondPackAt + offset, bytes.size());
    Patch_File("main/np1", kSecondPackAt + offset, bytes);
    EXPECT_EQ(Stored_Record({5, 0}), answer) << offset << testing::PrintToString(bytes);
    Patch_File("main/np1", kSecondPackAt + offset, sound);
  }
  for (const int nth : {1, 2}) {
    Arm_Fault({{FileOp::kRead}, "", nth});
    EXPECT_EQ(Stored_Record({5, 0}), "-4");
  }
  EXPECT_EQ(Stored_Record({5, 0}), "\x08\0\x08\0abc\0"s);
  // Segment 0 now starts at story 1, which leaves story 0 in no segment.
  pack_hdr[5]->seg_first[0] = 1;
  EXPECT_EQ(Stored_Record({5, 0}), "-10");
}

}  // namespace
