/*
 * Checks the walks along the two kinds of links between stories: versions, from older to newer,
 * and takes, the parts of one chain. The fixture builds a small net of both, and tables of moves
 * state for a start and a mode where Match_Story ends and what it returns. Links are followed only
 * if the target points back, so further tests cut links, reuse a pack, start from stories that are
 * not stored, and make headers unreadable. The last test pages through a list of addresses.
 */
#include "store/link_navigation.h"

#include "services/text.h"
#include "store/cur_tables.h"
#include "store/memory.h"
#include "store/take_chains.h"
#include "tests/store/open_store.h"
#include "tests/store/takes.h"
#include "tests/support/faults.h"

namespace {

// Three takes, of which the second has two newer versions; a story on its own; and a chain that is still open. Each
// story's headline and text are its name.
constexpr STORYADDR kT1{5, 0}, kT2{5, 1}, kT3{5, 2}, kU2{0, 0}, kV2{0, 1}, kAlone{0, 2}, kOpen{0, 3};

// One call of Match_Story and its outcome. The position reached and the story shown can differ:
// the next take after T1 is T2 in "to", while "shown" is V2, its newest version. The last three
// fields count only if a record comes back.
struct Move {
  STORYADDR from;
  uint16_t mode;
  int rc;
  STORYADDR to = kNoStory;
  std::string shown = "";
  std::string ext = "";
};

class LinkNavigation : public OpenStore {
 protected:
  // The order of these steps fixes the addresses in the constants above: stories are numbered as
  // they are added, and Move_On leads from pack 5 to pack 0.
  void SetUp() override {
    Open();
    for (const char* name : {"T1", "T2", "T3"}) Add_Take(name);
    Move_On();
    Finish_Link_Chain(0);
    for (const char* name : {"U2", "V2", "ALONE"}) Add_Story(name, name);
    // Each version is linked to the one before it, which makes the row T2, U2, V2 from old to new.
    Link_Stories(&hdr_ring[0], kT2, kU2);
    Link_Stories(&hdr_ring[1], kU2, kV2);
    Add_Take("OPEN");
  }

  // The chain number becomes the first byte of the key, so takes added with the same number find
  // the same chain as long as it is open.
  void Add_Take(const char* name, uint8_t chain = 1) {
    const uint8_t key[16] = {chain};
    const STORYADDR at = Add_Story(name, name);
    Make_Take(at, 9, key);
    Add_Story_Link(Find_Link_Chain(9, key, 1), 9, 0, key, at.pack, at.story, 1, nullptr);
  }

  // As if another story had been stored in its place.
  void Cut_Loose(STORYADDR at) {
    const std::vector<uint8_t> none(16, 0xFF);
    ASSERT_FALSE(Put_Story_Ext(at.pack, at.story, none.data()) || Put_Story_Link(at.pack, at.story, none.data()));
  }

  void Expect_Moves(const std::vector<Move>& moves) {
    for (const Move& move : moves) {
      SCOPED_TRACE(testing::PrintToString(move.from) + " in mode " + std::to_string(move.mode));
      // Match_Story moves the address it is given, so it gets a copy.
      STORYADDR at = move.from;
      STORYHDR hdr;
      uint8_t* record;
      uint16_t len;
      EXPECT_EQ(Match_Story(&at, &hdr, &record, move.mode, &len), move.rc);
      // The record belongs to the caller, and the guard frees it on every way out of the loop
      // body. Its text begins after 4 bytes.
      const Scratch<uint8_t> owned(record);
      EXPECT_EQ(record ? reinterpret_cast<char*>(record + 4) : "", move.shown);
      if (!record) continue;
      EXPECT_EQ(at, move.to);
      EXPECT_EQ(hdr.headline, move.shown);
      EXPECT_EQ(Text_Of(hdr.ext), move.ext);
    }
  }
};

// The four places are the first, last, next and previous take, with "-" for none. T2 has the takes
// 5:0 to 5:2 around it, and 5:2 is both its last and its next.
constexpr char kFirst[] = "5:0 5:2 5:1 -", kSecond[] = "5:0 5:2 5:2 5:0", kThird[] = "5:0 5:2 - 5:1";

TEST_F(LinkNavigation, MovesAlongVersionsAndShowsTheTakesOfTheOldest) {
  // Mode 7 goes to the oldest version, 8 to the next older, 9 to the next newer and 10 to the
  // newest. The result is 0 if there is nowhere to go, and -18 for an unknown mode or a start that
  // is not stored.
  Expect_Moves({{kT2, 0, 1, kV2, "V2", kSecond},
                {kV2, 2, 1, kV2, "V2", kSecond},
                {kAlone, 1, 1, kAlone, "ALONE", "- - - -"},
                {kV2, 7, 1, kT2, "T2", kSecond},
                {kV2, 8, 1, kU2, "U2", kSecond},
                {kT2, 9, 1, kU2, "U2", kSecond},
                {kT2, 10, 1, kV2, "V2", kSecond},
                {kT2, 7, 0},
                {kT2, 8, 0},
                {kV2, 9, 0},
                {kV2, 10, 0},
                {kT2, 11, -18},
                {{5, 3}, 0, -18},
                {kNoStory, 0, -18}});
}

TEST_F(LinkNavigation, MovesAlongTakesAndShowsTheirNewestVersions) {
  // Mode 3 goes to the first take, 4 to the previous, 5 to the next and 6 to the last. From U2 the
  // walk first goes back to T2, the version that is linked as a take, and so reaches T3. The last
  // take of an open chain is not settled yet, which gives 2, and a story outside any chain gives
  // -18.
  Expect_Moves({{kT3, 3, 1, kT1, "T1", kFirst},
                {kT1, 3, 1, kT1, "T1", kFirst},
                {kT3, 4, 1, kT2, "V2", kSecond},
                {kV2, 4, 1, kT1, "T1", kFirst},
                {kT1, 5, 1, kT2, "V2", kSecond},
                {kU2, 5, 1, kT3, "T3", kThird},
                {kT1, 6, 1, kT3, "T3", kThird},
                {kOpen, 3, 1, kOpen, "OPEN", "0:3 - - -"},
                {kT1, 4, 0},
                {kT3, 5, 0},
                {kOpen, 6, 2},
                {kAlone, 3, -18},
                {kAlone, 6, -18}});
}

TEST_F(LinkNavigation, FollowsNoLinkWhoseTargetDoesNotPointBack) {
  Cut_Loose(kT1);
  Cut_Loose(kU2);
  // T2 still names T1 and U2, but neither names T2 any more. A single step then finds nothing,
  // while the walk from T3 to the first take ends at T2, the last one it could reach.
  Expect_Moves({{kT2, 9, 0},
                {kT2, 10, 0},
                {kV2, 8, 0},
                {kT2, 0, 1, kT2, "T2", kSecond},
                {kT2, 4, 0},
                {kT2, 3, 0},
                {kT3, 3, 1, kT2, "T2", "5:0 5:2 5:2 -"}});
}

TEST_F(LinkNavigation, TakesNoStoryOfAReusedPackForATake) {
  Move_On();
  // OPEN's chain has the same key and is unfinished, so LATER becomes its second take, after 0:3.
  Add_Take("LATER");
  Finish_Link_Chain(0);
  // Five moves lead from pack 1 round the ring of six to pack 0, whose old stories, OPEN among
  // them, are gone.
  for (int rollover = 0; rollover < 5; ++rollover) Move_On();
  // The new first take of another chain stands where the first take of LATER's chain stood.
  for (const char* name : {"NEW 0", "NEW 1", "NEW 2"}) Add_Story(name, name);
  Add_Take("OTHER 3", 2);
  Add_Take("OTHER 4", 2);
  constexpr STORYADDR kLater{1, 0}, kOther3{0, 3}, kOther4{0, 4};
  Expect_Moves({{kLater, 3, 0},
                {kLater, 4, 0},
                {kLater, 6, 1, kLater, "LATER", "0:3 1:0 - 0:3"},
                {kOther4, 3, 1, kOther3, "OTHER 3", "0:3 - 0:4 -"}});
}

// Without a fetch only no pack is refused: the start is compared with the back links of the targets, which do not name
// it. With a fetch its header cannot be read.
TEST_F(LinkNavigation, StepsFromAStartThatIsNotStoredOnlyByTheLinksOfItsHeader) {
  using Step = int (*)(STORYADDR*, STORYHDR*, uint16_t);
  for (const Step step :
       {Story_Link_Newer, Story_Link_Older, Story_Link_Newest, Story_Link_Oldest, Story_Ext_Next, Story_Ext_Prev}) {
    // A number with no story, a pack outside the ring of six, and the mark for no story. Only the
    // last is refused even without a fetch.
    for (const STORYADDR start : {STORYADDR{5, 3}, STORYADDR{6, 0}, kNoStory}) {
      for (const uint16_t fetch : {0, 1}) {
        // Without a fetch the links are those of this header.
        STORYHDR hdr = Stored_Header(kT2);
        STORYADDR at = start;
        EXPECT_EQ(step(&at, &hdr, fetch), start == kNoStory || fetch ? -18 : 0)
            << testing::PrintToString(start) << " fetch " << fetch;
        EXPECT_EQ(at, start);
      }
    }
  }
}

TEST_F(LinkNavigation, EndsAWalkButFailsAStepAtAHeaderThatCannotBeRead) {
  Arm_Fault({{os::FileOp::kRead}, "np1", 1, Fault::kFailFromThenOn});
  // T2, in pack 5, cannot be read. The walk from V2 to the oldest settles for U2, which has no
  // takes of its own to show, but the single step from U2 has no result to offer and reports the
  // error.
  Expect_Moves({{kV2, 7, 1, kU2, "U2", "- - - -"}, {kU2, 8, -4}});
}

TEST_F(LinkNavigation, PagesThroughTheHeadersOfFindableStories) {
  // T2 stays stored but can no longer be found, so the pages must leave it out.
  Clear_Bit(pack_hdr[5]->story_bm, kT2.story);
  std::string list;
  // Each entry is an address followed by one more byte, which Get_Headers has to step over.
  for (const STORYADDR at : {kT1, kT2, STORYADDR{6, 0}, kU2, {5, 3}, kT3}) list += Bytes_Of(at) + '-';
  uint8_t cursor[22];
  STORYHDR out[22];
  const auto page = [&](uint8_t from, uint16_t max) {
    // The first byte of the cursor says where to start. On return the cursor holds the list
    // positions of the stories found, in step with the headers in out.
    cursor[0] = from;
    const int count = Get_Headers(reinterpret_cast<const uint8_t*>(list.data()), 6, cursor, max, out);
    std::string found = std::to_string(count);
    for (int i = 0; i < count; ++i) found += Format(" %d=%s", cursor[i], out[i].headline);
    return found;
  };
  EXPECT_EQ(page(0, 2), "2 0=T1 3=U2");
  EXPECT_EQ(page(1, 22), "2 3=U2 5=T3");
  // A page holds 1 to 22 headers, and the start must lie within the six entries.
  for (const auto& [from, max] : {std::pair{0, 0}, {0, 23}, {6, 1}}) EXPECT_EQ(page(from, max), "-18");
  // The first header can be read and the second cannot: the whole page fails, with no partial
  // count.
  Arm_Fault({{os::FileOp::kRead}, "", 2});
  EXPECT_EQ(page(0, 22), "-4");
}

}  // namespace
