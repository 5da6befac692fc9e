/*
 * Checks the block that is stored behind the text of a chained take, and the reader that later
 * gathers a whole chain. Drafts made by Take and With_Fields go through Offer. The first tests
 * then look at the stored record with Stored_Block; the later ones read a chain with Chain and
 * compare the merged profiles, the merged block and the list of nodes. The order of the offers
 * matters, since the expected addresses and chain counts build on the stories stored before.
 */
#include "intake/node_reader.h"

#include <algorithm>

#include "intake/story_state.h"
#include "lifecycle/rollover.h"
#include "store/link_table.h"
#include "store/story_text.h"
#include "store/text_codec.h"
#include "tests/intake/open_intake.h"
#include "tests/support/faults.h"

namespace {

using namespace std::string_literals;
using Emlnm = IntakeTest;
using NodeReader = IntakeTest;

const LinkBlock kBlock = {1};

Draft Take(const std::string& headline, bool more = true, std::vector<uint16_t> profiles = {}) {
  return Draft({.headline = headline, .profiles = profiles, .more = more, .link_key = "key"});
}

// The result refers to the caller's temporary, so it must be copied or used up within the same
// full expression. Field 3 goes into the buffer ahead of field 1, which shows that the stored
// order follows the field numbers and not the places in the buffer.
Draft& With_Fields(Draft&& take) {
  take.Parts().em_w1 = 0x1211;
  take.Parts().em_w2 = 0x2221;
  take.Parts().em_w3 = 0x3231;
  return take.With(kEmlnmField3, "th\0ee"s).With(kEmlnmField1, "one");
}

// What those become from em_w1 to em_w3, and behind the header.
const std::string kWordsAndPlaces = "\x11\x12\x58\0\3\0\x21\x22\x5B\0\0\0\x5B\0\5\0\x31\x32"s, kFields = "oneth\0ee"s;

// From its kind word on; empty when there is none.
std::string Stored_Block(STORYADDR at) {
  std::vector<uint8_t> record(kMaxRecordBytes);
  uint8_t* buffer = record.data();
  uint16_t length = 0, copy = kNone;
  // The offset in copy stays kNone for a record without a block. Otherwise it points just past the
  // two bytes of the kind word.
  EXPECT_GT(Read_Story_Text(at.pack, at.story, &buffer, &length, &copy), 0);
  return copy == kNone ? "" : std::string(buffer + copy - 2, buffer + length);
}

TEST_F(Emlnm, IsStoredBehindTheTextOfATake) {
  const std::string extra(128, 'x');
  Draft take = With_Fields(Take("Top")).With(kExtraPart, extra);
  std::ranges::fill(take.Parts().reserved4, 'r');
  ASSERT_EQ(take.Offer(kBlock), 1);
  EXPECT_EQ(Stored_Text(take.At()), "Top\r\n\r\n");
  EXPECT_EQ(Stored_Block(take.At()),
            "\2\0"s + take.stybuf.substr(0, 0x34) + kWordsAndPlaces + std::string(18, 'r') + kFields + extra);
}

TEST_F(Emlnm, IsStoredOnlyForAStoryThatJoinsAChain) {
  const auto expect_plain = [](Draft take, const uint8_t* block, STORYADDR older, int chains) {
    EXPECT_EQ(take.Offer(block, older), 0);
    EXPECT_EQ(Stored_Block(take.At()), "");
    EXPECT_EQ(link_hdr->nused, chains);
  };
  expect_plain(Take("Whole", false), kBlock, kNoStory, 0);
  expect_plain(Take("New version"), kBlock, {0, 0}, 0);
  no_scan_all = 2;
  expect_plain(Take("Chains are off"), kBlock, kNoStory, 0);
  no_scan_all = 0;
  // A take without a block still opens a chain, so the count rises to 1 although the answer is 0.
  // It is story 3, the one that "Last" below names as the first of its chain.
  expect_plain(Take("No block"), nullptr, kNoStory, 1);

  Draft last = Take("Last", false);
  last.header.feed = 5;  // the chain goes by the feed in the story buffer
  EXPECT_EQ(last.Offer(kBlock), 1);
  EXPECT_EQ(Stored_Block(last.At()).size(), 0x5Au);
  EXPECT_EQ(Stored_Header(last.At()).ext.ext_first, (STORYADDR{0, 3}));
}

TEST_F(Emlnm, IsCutDownOrLeftOutRatherThanOverfillTheRecord) {
  // The record of a text that does not compress: its sizes, the headline part, the body and a NUL.
  const size_t room = 0xF800 - sizeof(TextSizes) - 7 - 1, block = 0x5A + 8;
  // The block takes 0x5A bytes, the kind word and a fixed part of 0x58, plus 3 + 5 bytes of
  // fields. The extra part fits up to a body of room - block - 128. One byte more loses that part
  // whole, not just its tail, and from room - block + 1 on nothing of the block is stored.
  const struct {
    size_t body, stored;
  } cases[] = {{room - block - 128, block + 128},
               {room - block - 127, block},
               {room - block, block},
               {room - block + 1, 0},
               {room - 30, 0}};
  for (const auto& c : cases) {
    Draft take = With_Fields(Take("Top")).With(kExtraPart, std::string(128, 'x')).With(kBodyPart, Noise(c.body));
    testing::internal::CaptureStdout();
    const int rc = take.Offer(kBlock);
    // The capture ends before the first assertion, so that a failing one cannot leave stdout
    // redirected.
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_EQ(rc, 1) << c.body;
    EXPECT_EQ(Stored_Block(take.At()).size(), c.stored) << c.body;
    EXPECT_TRUE(Stored_Text(take.At()) == "Top\r\n\r\n" + Noise(c.body));
    EXPECT_EQ(printed, c.stored ? ""
                                : Format("-- ERROR -- Copy_Story_EMLNM() failed for story (0,%d) db_len_btext=%zu\n",
                                         take.At().story, c.body + 8));
  }
}

// The nodes belong to the object and are freed with it, so it must not be copied and no node may
// be kept beyond it.
struct Chain {
  explicit Chain(uint16_t head) {
    link_cursor = head;
    // Setting the bits beforehand shows that the reader writes the whole bitmap instead of adding
    // to what it finds.
    std::ranges::fill(profiles, 0xFF);
    result = Read_Node_Story(&first, profiles, &block, &list);
  }
  ~Chain() { Free_Story_Nodes(list); }

  int result;
  FirstStory first;
  uint8_t profiles[kProfileBitsBytes];
  uint8_t* block = nullptr;
  StoryNode* list = nullptr;
};

TEST_F(NodeReader, GivesTheTakesOfOneChainInOrderAcrossRecordsAndPacks) {
  // Takes address {0,0}, so that the chain begins at {0,1} and the expected address is not just
  // zeros.
  Add_Story({});
  std::string excluding(128, '\0');
  // Excludes the profiles 0, 2 and 1016. The takes set 0 to 12, which is FF 1F; without 0 and 2
  // that becomes FA 1F. No take sets 1016, so byte 127 stays zero.
  excluding[0] = 0b0101;
  excluding[127] = 0b0001;
  for (uint16_t i = 0; i < 13; ++i) {
    Draft take = With_Fields(Take("Take " + std::to_string(i), i < 12, {i}));
    LinkBlock block = {};
    block[1000 + i] = 1;
    ASSERT_EQ(take.With(kExtraPart, i == 11 ? excluding : "").Offer(block), 1);
    // A second chain grows between the takes, and the rollover after take 5 splits the first one
    // over two packs. The reader must follow the links and not the story numbers.
    ASSERT_EQ(Draft({.more = true, .link_key = "other"}).Offer(kBlock), 1);
    ASSERT_EQ(i == 5 ? Pack_Rollover() : 0, 0);
  }

  const Chain chain(link_hdr->list_head);
  ASSERT_EQ(chain.result, 13);
  // The 129 bytes are the time (7), the headline (121) and the feed (1). The pack and number of
  // the first take follow them.
  EXPECT_EQ(Bytes_Of(chain.first), Bytes_Of(Stored_Header({0, 1})).substr(0, 129) + "\0\0\1\0"s);
  EXPECT_EQ(Bytes_Of(chain.profiles), "\xFA\x1F" + std::string(126, '\0'));
  EXPECT_EQ(std::string(chain.block, chain.block + 1013), std::string(1000, '\0') + std::string(13, 1));
  int i = 0;
  for (StoryNode* node = chain.list; node; node = node->next, ++i) {
    const std::string text = "Take " + std::to_string(i) + "\r\n\r\n";
    EXPECT_EQ(node->Text(), text);
    EXPECT_EQ(std::string(node->Emlnm(), node->Emlnm() + node->emlnm_length),
              std::string(0x34, '\0') + kWordsAndPlaces + std::string(18, '\0') + kFields);
    // 0x60 is the fixed part of 0x58 plus the 8 bytes of fields, and the 1 is the NUL behind the
    // text. Take 11 adds its 128 excluding bytes.
    EXPECT_EQ(node->rest_length, text.size() + 1 + 0x60 + (i == 11 ? 128 : 0));
  }
  EXPECT_EQ(i, 13);
}

TEST_F(NodeReader, GivesNoListUnlessEveryTakeCanBeReadWithItsData) {
  const auto expect_failure = [](uint16_t head, int code) {
    const Chain chain(head);
    EXPECT_EQ(chain.result, code);
    EXPECT_EQ(chain.list, nullptr);
  };
  expect_failure(kNone, -1);
  expect_failure(0, -1);
  ASSERT_EQ(Take("First").Offer(kBlock), 1);
  ASSERT_EQ(Take("Second").Offer(kBlock), 1);
  ASSERT_EQ(Pack_Rollover(), 0);
  const uint16_t head = link_hdr->list_head;

  // With nth at 0 no read fails, and Disarm_Fault tells how many reads a good pass needs. That
  // number then aims a fault at the last of them.
  Arm_Fault({.ops = {os::FileOp::kRead}, .nth = 0});
  EXPECT_EQ(Chain(head).result, 2);
  const int reads = Disarm_Fault();
  Arm_Fault({.ops = {os::FileOp::kRead}, .nth = 1});
  expect_failure(head, -1);  // the first header
  Arm_Fault({.ops = {os::FileOp::kRead}, .nth = reads});
  expect_failure(head, -4);  // the last text
  Disarm_Fault();

  // One take stored without a block spoils the whole chain, although the two before it still have
  // theirs.
  Take("Without data").Store();
  expect_failure(head, -1);
  Add_Story({.more = true, .link_key = "without a block"});
  expect_failure(link_hdr->list_tail, -1);
}

}  // namespace
