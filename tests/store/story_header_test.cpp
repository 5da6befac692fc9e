/*
 * Checks where a story's header is read and changed: in hdr_ring while the current pack keeps it
 * there, and otherwise in the pack files. Open_With_Stories fills pack 5 with numbered stories,
 * and Move_On turns it into an older pack whose headers are read from the file.
 */
#include "store/story_header.h"

#include "store/cur_tables.h"
#include "tests/store/open_store.h"
#include "tests/support/faults.h"

namespace {

using os::FileOp;

class StoryHeaders : public OpenStore {
 protected:
  void Open_With_Stories(int ring, int stories) {
    // Set before Open allocates the tables and before Add_Story picks ring slots by it.
    HDR_RING = ring;
    Open();
    for (int story = 0; story < stories; ++story) Add_Story(std::to_string(story));
  }
};

TEST_F(StoryHeaders, ComeFromTheRingWhileItHoldsThemAndThenFromTheFile) {
  Open_With_Stories(409, 900);
  // The ring holds stories 491 to 899, so 491 reads are left for the first turn; once the pack is
  // no longer current, all 900 go to the file.
  for (const int file_reads : {900 - 409, 900}) {
    Arm_Fault({{FileOp::kRead}, "", 0});
    for (uint16_t story = 0; story < 900; ++story) EXPECT_EQ(Stored_Header({5, story}).headline, std::to_string(story));
    EXPECT_EQ(Disarm_Fault(), file_reads);
    Move_On();
  }
}

TEST_F(StoryHeaders, AreChangedInTheFilesUnlessTheNextSaveDoesIt) {
  Open_With_Stories(128, 300);
  // With 300 stories and a ring of 128, story 171 is the newest that has left the ring. Up to 256
  // a change goes to the files at once; 257 waits in memory for the next save.
  for (const uint16_t story : {171, 172, 256, 257}) {
    uint8_t ext[16], link[8];
    const uint32_t at = kSecondPackAt + kHeadersAt + story * 315;
    const std::vector<Piece> areas = {{at + 0x123, Scribble(ext, 16)}, {at + 0x133, Scribble(link, 8)}};
    const std::vector<Piece> written = story <= 256 ? areas : std::vector<Piece>{};
    Expect_Writes("np1", written, written,
                  [&] { return Put_Story_Ext(5, story, ext) || Put_Story_Link(5, story, link); });

    uint8_t found[24];
    ASSERT_FALSE(Get_Story_Ext(5, story, found) || Get_Story_Link(5, story, found + 16));
    EXPECT_EQ(Bytes_Of(found), areas[0].bytes + areas[1].bytes) << story;
  }
}

TEST_F(StoryHeaders, ReportBadAddressesAndFailedTransfers) {
  Open_With_Stories(128, 1);
  Move_On();
  uint8_t area[16] = {};
  const auto expect_no_header = [](STORYADDR at, int code) {
    STORYHDR hdr{};
    EXPECT_EQ(Get_Story_Header(at.pack, at.story, &hdr, 1), code);
    EXPECT_EQ(Bytes_Of(hdr), std::string(315, '\xFF'));
  };
  // These are a pack that does not exist, a story beyond the only one, the current pack while it
  // is empty, and no address at all.
  for (const STORYADDR at : {STORYADDR{6, 0}, {5, 1}, {0, 0}, kNoStory}) {
    expect_no_header(at, -18);
    for (const auto get : {Get_Story_Ext, Get_Story_Link}) EXPECT_EQ(get(at.pack, at.story, area), -18);
    for (const auto put : {Put_Story_Ext, Put_Story_Link}) EXPECT_EQ(put(at.pack, at.story, area), -18);
  }
  Arm_Fault({{FileOp::kRead}});
  expect_no_header({5, 0}, -4);
  Arm_Fault({{FileOp::kWrite}, "main/"});
  EXPECT_EQ(Put_Story_Link(5, 0, area), -5);
  Arm_Fault({{FileOp::kOpen}, "backup/"});
  EXPECT_EQ(Put_Story_Link(5, 0, area), -108);
}

TEST_F(StoryHeaders, AreLinkedOnlyBetweenGoodAddresses) {
  Open_With_Stories(128, 2);
  hdr_ring[1].link.link_prev = {5, 0};
  STORYHDR rec = hdr_ring[0];
  Link_Stories(&rec, {5, 2}, {5, 2});
  Link_Stories(&rec, {5, 1}, {6, 0});
  Link_Stories(&rec, {5, 1}, {5, 8192});
  EXPECT_EQ(rec.link.link_prev, kNoStory);
  EXPECT_EQ(Stored_Header({5, 1}).link.link_next, kNoStory);
  // Story {5, 2} is not stored yet, but it is good as the address that {5, 1} will point on to;
  // {5, 1} keeps its own link_prev.
  Link_Stories(&rec, {5, 1}, {5, 2});
  EXPECT_EQ(Bytes_Of(rec.link), Bytes_Of(LinkArea{kNoStory, {5, 1}}));
  EXPECT_EQ(Bytes_Of(Stored_Header({5, 1}).link), Bytes_Of(LinkArea{{5, 2}, {5, 0}}));
}

}  // namespace
