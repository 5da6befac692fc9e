/*
 * Checks how stories that arrive as takes are gathered into chains, looked up, closed, saved and
 * summarised. The fixture's Add plays the intake: it asks for the chain, stores the story, stamps
 * feed and key on it and passes the answer on to the link table, so the order of the calls decides
 * each story's address. The results are then read from the shared link table, through its lookup
 * functions, or from the files. The default ring has packs 0 to 5 and starts in pack 5, so the
 * first Move_On leads to pack 0.
 */
#include "store/take_chains.h"

#include <gmock/gmock.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <tuple>

#include "store/errors.h"
#include "store/link_navigation.h"
#include "store/locks.h"
#include "store/memory.h"
#include "store/text_buffer.h"
#include "tests/store/open_store.h"
#include "tests/store/takes.h"

namespace {

using namespace std::string_literals;
using testing::EndsWith;
using testing::StartsWith;

// These 68 bytes are part of the 206 that ListAsManyWholeLinesAsFit counts: 12 for "LINK STORY: ",
// 104 of the headline, 22 for the reason and 68 here.
constexpr char kListHeading[] = "\r\n\r\nThe following is the list of headlines for the linked story:\r\n\r\n";

// The defaults describe a take with more to follow, so that a test names just the fields it is
// about. The minute is one of the day, so 600 is 10:00 and values wrap at 1440.
struct Take {
  int key;
  int more = 1;
  uint16_t minute = 600;
  uint8_t feed = 9;
  std::string headline = "TAKE";
  const uint8_t* block = nullptr;
};

class TakeChains : public OpenStore {
 protected:
  void SetUp() override { Open(); }

  // Stores and links a story. Answers the chain that was found for it.
  int Add(const Take& take) {
    // The number is split over bytes 1 and 15, so that keys from 256 on stay distinct: 256 gives 1
    // and 0 where key 0 gives 0 and 0.
    const uint8_t key[16] = {'K', uint8_t(take.key >> 8), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, uint8_t(take.key)};
    // The answer is a chain's head record, -1 for a story that begins a chain or -2 for one that
    // stays unlinked. Add_Story_Link takes it unchanged.
    const int found = Find_Link_Chain(take.feed, key, take.more);
    const STORYADDR at = Add_Story(take.headline);
    Make_Take(at, take.feed, key);
    Add_Story_Link(found, take.feed, take.minute, key, at.pack, at.story, take.more, take.block);
    return found;
  }

  void Add_Many(int count, const Take& take) {
    while (count-- > 0) Add(take);
  }
};

// The table's ext area for the story, or its answer when that is not 1.
std::string Entry(STORYADDR at, uint16_t type = 0) {
  ExtArea ext;
  const int rc = Get_Link_Entry(type, at.pack, at.story, reinterpret_cast<uint8_t*>(&ext));
  // Every answer other than 1 must leave the area blank, and an answer of 1 must fill it, so
  // callers may rely on either sign.
  EXPECT_EQ(Text_Of(ext) == "- - - -", rc != 1);
  return rc == 1 ? Text_Of(ext) : std::to_string(rc);
}

// Where mode 3 of Match_Story leads from the story, or its answer when that is not 1.
std::string First_Take(STORYADDR from) {
  STORYHDR hdr;
  uint8_t* text;
  uint16_t len;
  // Match_Story replaces the address it is given with the one it arrives at. The parameter is a
  // copy, so the caller's address stays as it was.
  const int rc = Match_Story(&from, &hdr, &text, kFirstTake, &len);
  const Scratch<uint8_t> owned(text);
  return rc == 1 ? Format("%u:%u", from.pack, from.story) : std::to_string(rc);
}

std::vector<int> Listed_Records() {
  std::vector<int> records;
  // The size limit ends the walk if the links form a circle. The 257 records gathered by then
  // cannot match a table of 256.
  for (int rec = link_hdr->list_head; rec != 0xFFFF && records.size() <= 256; rec = link_nodes[rec].next) {
    records.push_back(rec);
  }
  EXPECT_EQ(records.size(), link_hdr->nused);
  EXPECT_TRUE(records.empty() || records.back() == link_hdr->list_tail);
  return records;
}

TEST_F(TakeChains, GatherByFeedAndKey) {
  // With no open chain for the key and nothing to follow, story 5:0 stays single. The next three
  // begin records 0, 1 and 2, the last of them because the feed counts as well as the key.
  EXPECT_EQ(Add({.key = 1, .more = 0}), -2);
  EXPECT_EQ(Add({.key = 1}), -1);
  EXPECT_EQ(Add({.key = 2}), -1);
  EXPECT_EQ(Add({.key = 1, .feed = 10}), -1);
  EXPECT_EQ(Add({.key = 2, .more = 0}), 1);
  EXPECT_EQ(Add({.key = 1}), 0);
  // The four places are the first, last, next and previous take. Only key 2 has had its closing
  // take, so 5:2 and 5:4 name a last take while 5:1 and 5:5 show a dash there.
  const char* entries[] = {"0", "5:1 - 5:5 -", "5:2 5:4 5:4 -", "5:3 - - -", "5:2 5:4 - 5:2", "5:1 - - 5:1"};
  for (uint16_t story = 0; story < 6; ++story) EXPECT_EQ(Entry({5, story}), entries[story]);
  EXPECT_EQ(Text_Of(Stored_Header({5, 4}).ext), entries[4]);
  STORYHDR as_stored;
  // Read this way the header is still blank: the links of an unfinished chain are held in the
  // table alone.
  ASSERT_EQ(Get_Story_Header(5, 4, &as_stored, 0), 0);
  EXPECT_EQ(Text_Of(as_stored.ext), "- - - -");
}

TEST_F(TakeChains, RunOverSeveralRecordsAndAreWrittenIntoTheHeadersAtTheEnd) {
  Add({.key = 1});
  Add_Many(10, {.key = 2});
  Add({.key = 3});
  Move_On();
  Add_Many(11, {.key = 2});
  Add({.key = 2, .more = 0});
  // A record holds ten takes. Those of key 2 fill record 1 with 5:1 to 5:10 and record 3 with 0:0
  // to 0:9, and 0:10 and 0:11 go to record 4. Continuations are listed right behind their chain,
  // ahead of record 2, which was taken earlier.
  EXPECT_EQ(Listed_Records(), (std::vector{0, 1, 3, 4, 2}));

  // The takes on both sides of each record boundary, where the neighbour has to be fetched from
  // another record: 5:10 leads to 0:0, and 0:10 back to 0:9.
  const std::pair<STORYADDR, const char*> takes[] = {{{5, 1}, "5:1 0:11 5:2 -"},
                                                     {{5, 10}, "5:1 0:11 0:0 5:9"},
                                                     {{0, 0}, "5:1 0:11 0:1 5:10"},
                                                     {{0, 10}, "5:1 0:11 0:11 0:9"},
                                                     {{0, 11}, "5:1 0:11 - 0:10"}};
  for (const auto& [at, ext] : takes) EXPECT_EQ(Entry(at), ext);
  // Record 3 is a continuation and not the head of a chain, so nothing may be freed.
  Finish_Link_Chain(3);
  EXPECT_EQ(link_hdr->nused, 5);
  Finish_Link_Chain(1);
  for (const auto& [at, ext] : takes) {
    EXPECT_EQ(Entry(at), "0");
    EXPECT_EQ(Text_Of(Stored_Header(at).ext), ext);
  }
  EXPECT_EQ(Listed_Records(), (std::vector{0, 2}));

  // A chain of a single take has nothing to link, so its header stays blank.
  Finish_Link_Chain(2);
  EXPECT_EQ(Text_Of(Stored_Header({5, 11}).ext), "- - - -");
  // The old chain of key 2 is gone, so the same key begins anew, and in record 1, as the last list
  // shows.
  EXPECT_EQ(Add({.key = 2}), -1);
  Finish_Link_Chain(0);
  EXPECT_EQ(Listed_Records(), std::vector{1});
}

TEST_F(TakeChains, MergeTheBlocksOfAChainThatBeganWithOne) {
  uint8_t first[1024] = {1}, second[1024] = {4};
  second[1023] = 8;
  Add({.key = 1});
  Add({.key = 1, .block = first});
  Add_Many(10, {.key = 2, .block = first});
  Add({.key = 2, .block = second});
  // The chain of key 1 began without a block, so the one its second take brought is not kept.
  EXPECT_EQ(Get_Link_Text(0, 5, 1), nullptr);
  // Story 5:12 is the eleventh take and lies in a continuation record, yet it answers with the
  // block of the whole chain. The bits are joined: 1 | 4 is 5 in the first byte and 0 | 8 is 8 in
  // the last.
  const uint8_t* merged = Get_Link_Text(0, 5, 12);
  ASSERT_NE(merged, nullptr);
  EXPECT_EQ(std::pair(+merged[0], +merged[1023]), std::pair(5, 8));
}

TEST_F(TakeChains, DoNotAnswerForAStoryThatOnlySharesASlot) {
  const uint8_t block[1024] = {};
  Add({.key = 1, .block = block});
  Move_On();
  // The table answers for the current pack and the one before it. After one rollover 5:0 is still
  // in reach, after the second it is not.
  EXPECT_EQ(Entry({5, 0}), "5:0 - - -");
  Move_On();
  EXPECT_EQ(Entry({5, 0}), "0");
  // Packs 5 and 1 are both odd and so share a half of the index. The slot still names the take
  // 5:0, which must not pass for 1:0.
  EXPECT_EQ(Entry({1, 0}), "0");
  EXPECT_EQ(Get_Link_Text(0, 1, 0), nullptr);
  EXPECT_NE(Get_Link_Text(0, 5, 0), nullptr);

  // Nor does the end of the old chain take the slot from its new holder.
  Add({.key = 2});
  Finish_Link_Chain(0);
  EXPECT_EQ(Entry({1, 0}), "1:0 - - -");
  // An index value is record * 10 + item, so 2560 would be item 0 of record 256, the first one
  // past the table.
  link_idx[1][0] = 2560;
  EXPECT_EQ(Entry({1, 0}), "-1");
}

TEST_F(TakeChains, DoNotAnswerFromARecordThatWasFreedUnclosed) {
  const uint8_t block[1024] = {};
  Add({.key = 2});
  Add_Many(5, {.key = 1, .block = block});
  {
    // Free_Link_Chain is called directly here, with the ring held for reading and the link lock
    // taken after it, so that the record is freed without its chain being closed first.
    RingReader ring;
    MutexGuard lock(hLinkSem);
    Free_Link_Chain(1);
  }
  EXPECT_EQ(Entry({5, 4}), "0");

  // A shorter chain takes the record over; behind its takes lie those of the old one.
  Add_Many(2, {.key = 1, .block = block});
  // The new chain has just two takes, 5:6 and 5:7. Item 3 still holds 5:4 from the old one, so a
  // lookup has to heed the count of takes and not only compare addresses.
  ASSERT_EQ(link_nodes[1].items[3], (STORYADDR{5, 4}));
  EXPECT_EQ(Entry({5, 4}), "0");
  EXPECT_EQ(Get_Link_Text(0, 5, 4), nullptr);
  EXPECT_EQ(Entry({5, 7}), "5:6 - - 5:6");
  EXPECT_NE(Get_Link_Text(0, 5, 7), nullptr);
}

TEST_F(TakeChains, RefuseRecordsAndAddressesOutOfRange) {
  Add({.key = 1});
  const uint8_t* key = link_nodes[0].link_key;
  uint8_t ext[16];
  // Taken before the calls, to show at the end that a refused save has not made the file longer.
  const uintmax_t file_size = std::filesystem::file_size("main/linkhdr.np");
  const std::tuple<const char*, std::function<int()>, int> refused[] = {
      {"a chain", [&] { return Add_Story_Link(256, 9, 600, key, 5, 1, 1, nullptr); }, -18},
      {"an answer", [&] { return Add_Story_Link(-3, 9, 600, key, 5, 1, 1, nullptr); }, -18},
      {"a pack", [&] { return Add_Story_Link(0, 9, 600, key, 6, 1, 1, nullptr); }, -18},
      {"a story", [&] { return Add_Story_Link(0, 9, 600, key, 5, 8192, 1, nullptr); }, -18},
      {"a new chain's story", [&] { return Add_Story_Link(-1, 9, 600, key, 5, 8192, 1, nullptr); }, -18},
      // An unlinked story is not looked at.
      {"an unlinked pack", [&] { return Add_Story_Link(-2, 9, 600, key, 0xFFFF, 1, 1, nullptr); }, 0},
      {"an unlinked story", [&] { return Add_Story_Link(-2, 9, 600, key, 5, 8192, 1, nullptr); }, 0},
      {"a finished chain", [] { return Finish_Link_Chain(256); }, 0},
      {"a finished chain of none", [] { return Finish_Link_Chain(0xFFFF); }, 0},
      {"a loaded pack", [] { return Load_Link_Table(0, 6); }, -18},
      {"a saved pack", [] { return Save_Link_Table(6); }, -18},
      {"an indexed record", [] { return Set_Link_Index(0, 256, 0); }, -18},
      {"an indexed item", [] { return Set_Link_Index(0, 0, 10); }, -18},
      {"a cleared record", [] { return Clear_Link_Index(256, 0); }, -18},
      {"a cleared item", [] { return Clear_Link_Index(0, 10); }, -18},
      // Neither the table's pack nor the one before, also where it falls on them modulo the ring
      {"an entry's pack", [&] { return Get_Link_Entry(0, 6, 0, ext); }, 0},
      {"an entry's pack beyond the ring", [&] { return Get_Link_Entry(0, 6 + 5, 0, ext); }, 0},
      {"an entry's story", [&] { return Get_Link_Entry(0, 5, 8192, ext); }, 0},
  };
  for (const auto& [what, call, answer] : refused) EXPECT_EQ(call(), answer) << what;
  // Even the refused lookups have filled the caller's area with 0xFF, so no uninitialised bytes
  // reach it.
  EXPECT_EQ(std::vector(ext, ext + sizeof ext), std::vector<uint8_t>(sizeof ext, 0xFF));
  {
    // Add_Link_Rec is called with the link lock already held. A head of 0xFFFF asks for a new
    // chain, and each row has one value just out of range.
    MutexGuard lock(hLinkSem);
    for (const auto& [head, rec, pack, story] :
         {std::tuple{0xFFFF, 256, 5, 1}, {256, 1, 5, 1}, {0xFFFF, 1, 6, 1}, {0xFFFF, 1, 5, 8192}}) {
      Add_Link_Rec(head, rec, pack, story, 9, 600, key, nullptr);
    }
  }

  EXPECT_EQ(Listed_Records(), std::vector{0});
  EXPECT_EQ(link_nodes[0].status, 0);
  EXPECT_EQ(Entry({5, 0}), "5:0 - - -");
  EXPECT_EQ(std::filesystem::file_size("main/linkhdr.np"), file_size);
}

TEST_F(TakeChains, CrowdOutTheOldestAndThenRefuseToGrow) {
  // Nine takes leave one free item in record 0, which the test needs below.
  Add_Many(9, {.key = 0});
  for (int key = 1; key < 254; ++key) Add({.key = key});
  EXPECT_EQ(Check_Link_Expiry(600), 0);
  // With keys 0 to 253 in 254 records nothing is marked yet. The 255th record marks the oldest
  // chain with status 4, and the 256th fills the table.
  Add({.key = 254});
  EXPECT_EQ(link_nodes[0].status, 4);
  EXPECT_EQ(Add({.key = 255}), -1);
  EXPECT_EQ(Add({.key = 256}), -2);
  // The tenth take still fits into record 0. The eleventh would need another record, and there is
  // none, so it stays unlinked.
  EXPECT_EQ(Add({.key = 0}), 0);
  EXPECT_EQ(Add({.key = 0}), -2);
  // No time has passed since minute 600, so only the mark can have made the chain due. Its summary
  // frees record 0, which the next chain then takes at the end of the list.
  ASSERT_TRUE(Check_Link_Expiry(600) && Make_Link_Story());
  EXPECT_THAT(story_buf, StartsWith("LINK STORY: TAKE(More than allowable link stories)"));
  EXPECT_EQ(Add({.key = 256}), -1);
  EXPECT_EQ(Listed_Records().back(), 0);
}

TEST_F(TakeChains, ExpireNinetyMinutesAfterTheLastTakeOfTheirHead) {
  Add({.key = 1, .minute = 30});
  Add_Many(9, {.key = 2, .minute = 1400});
  // This is the tenth take and the last in the head record. The next one, of minute 70, goes to a
  // continuation and does not put off the expiry.
  Add({.key = 2, .minute = 1430});
  Add({.key = 2, .minute = 70});
  // The clock wraps at midnight: 1430 + 90 - 1440 is 80, so minute 79 is one too early. The chain
  // of key 1 follows at 30 + 90, which is 120.
  EXPECT_EQ(Check_Link_Expiry(79), 0);
  ASSERT_EQ(Check_Link_Expiry(80), 1);
  EXPECT_EQ(link_cursor, 1);
  EXPECT_EQ(Make_Link_Story(), 1);
  EXPECT_THAT(story_buf, StartsWith("LINK STORY: TAKE(Too Long to complete)"));
  EXPECT_EQ(Check_Link_Expiry(119), 0);
  EXPECT_EQ(Check_Link_Expiry(120), 1);
}

TEST_F(TakeChains, ExpireWithATakeInThePackBeforeTheRolledOne) {
  Add({.key = 1});
  Move_On();
  Add({.key = 2});
  // Record 0 now has takes in 5:0 and 0:1, and record 1 only in 0:0. Rolling to an even pack
  // therefore marks just record 0, and rolling to an odd one marks both.
  Add({.key = 1});
  // The half of the index goes by parity alone, also for a pack beyond the ring.
  for (const auto& [pack, statuses] : {std::pair{0, std::pair{3, 0}}, {6, {3, 0}}, {7, {3, 3}}, {0xFFFF, {3, 3}}}) {
    link_nodes[0].status = link_nodes[1].status = 0;
    Expire_Pack_Links(pack);
    EXPECT_EQ(std::pair(+link_nodes[0].status, +link_nodes[1].status), statuses) << pack;
  }
}

TEST_F(TakeChains, AreNotInABackupTableThatIsNotThere) {
  Add({.key = 1});
  Add({.key = 1});
  uint8_t ext[16];
  // Type 1 is the backup table. Until it is allocated, lookups find nothing and changes to its
  // index succeed without effect.
  EXPECT_EQ(Get_Link_Text(1, 5, 0), nullptr);
  EXPECT_EQ(Get_Link_Entry(1, 5, 0, ext), 0);
  EXPECT_EQ(std::vector(ext, ext + sizeof ext), std::vector<uint8_t>(sizeof ext, 0xFF));
  EXPECT_EQ(Set_Link_Index(1, 0, 0), 0);
  EXPECT_EQ(Rebuild_Link_Index(1), 0);
  EXPECT_EQ(Entry({5, 0}, 1), "0");

  // Loading makes it.
  ASSERT_EQ(Save_Link_Table(5), 0);
  ASSERT_EQ(Load_Link_Table(1, 5), 0);
  EXPECT_EQ(Entry({5, 1}, 1), "5:0 - - 5:0");
}

TEST_F(TakeChains, AreSummarisedOneAfterTheOther) {
  const std::string full(121, 'H');
  Add({.key = 1, .headline = "MARKETS > HIGHER"});
  Add({.key = 2, .feed = 22, .headline = "ACME CORP>Q2 RESULTS"});
  Add({.key = 3, .headline = full});
  Add({.key = 1, .more = 0, .headline = "MARKETS - 2"});
  // The rows stand in the order in which the chains are summarised. The completed chain is due at
  // minute 600 already, the others only at 600 + 90.
  const struct {
    std::string headline;
    uint8_t feed;
    std::string title, list;
  } summaries[] = {
      {"MARKETS > HIGHER", 9, "MARKETS > HIGHER(Completed)",
       "5:0 06/14/96 16:05 MARKETS > HIGHER\r\n5:3 06/14/96 16:05 MARKETS - 2"},
      {"ACME CORP>Q2 RESULTS", 22, "ACME CORP(Too Long to complete)", "5:1 06/14/96 16:05 ACME CORP>Q2 RESULTS"},
      {full.substr(0, 108), 9, full.substr(0, 104) + "(Too Long to complete)", "5:2 06/14/96 16:05 " + full},
  };
  for (const auto& summary : summaries) {
    ASSERT_TRUE(Check_Link_Expiry(summary.title.ends_with("(Completed)") ? 600 : 690) && Make_Link_Story());
    EXPECT_EQ(story_buf, "LINK STORY: " + summary.title + kListHeading + summary.list + "\r\n\r\n");
    // The headline of the summary is cut to 120 characters, 12 for the prefix and 108 of the first
    // take. The title in the text keeps 104, while the list shows all 121.
    EXPECT_EQ(link_story_hdr.headline, "LINK STORY: " + summary.headline);
    EXPECT_EQ(link_story_hdr.feed, summary.feed);
  }
  EXPECT_EQ(link_hdr->nused, 0);
  EXPECT_EQ(Make_Link_Story(), 0);
}

TEST_F(TakeChains, AreFreedAlsoWhenTheirStoriesAreGone) {
  Add_Many(2, {.key = 1});
  // Empties the current pack, so that the chain's two addresses no longer lead to stories. The
  // chain must still expire and give back its record, with no summary made.
  Init_Pack_Hdr(cur_pack_hdr);
  ASSERT_EQ(Check_Link_Expiry(700), 1);
  EXPECT_EQ(Make_Link_Story(), 0);
  EXPECT_EQ(link_hdr->nused, 0);
}

TEST_F(TakeChains, ListAsManyWholeLinesAsFit) {
  const std::string full(121, 'H');
  Add_Many(500, {.key = 1, .headline = full});
  ASSERT_TRUE(Check_Link_Expiry(700) && Make_Link_Story());
  // 206 bytes of heading, 10 lines of 142, 90 of 143, 347 of 144 and the empty line; the buffer has 64,512.
  EXPECT_EQ(std::strlen(story_buf), 64466u);
  // Takes 0 to 446 are the 447 lines. One more of 144 bytes would bring the text to 64,610. The
  // takes left out of the list are linked all the same, as the last story's header shows.
  EXPECT_THAT(story_buf, EndsWith("\r\n5:446 06/14/96 16:05 " + full + "\r\n\r\n"));
  EXPECT_EQ(Text_Of(Stored_Header({5, 499}).ext), "5:0 5:499 - 5:498");
}

TEST_F(TakeChains, AreSavedInThePacksSectionAndCarriedIntoAnEmptyPack) {
  uint8_t block[1024];
  const std::string block_bytes = Scribble(block, sizeof block);
  Add({.key = 7, .block = block});
  Add({.key = 7, .more = 0, .minute = 0x123});
  // Pack 5 has the sixth section of 280,134 bytes. Numbers are little-endian, so the minute 0x123
  // of the last take is stored as 23 01, and the takes 5:0 and 5:1 as pairs of pack and story.
  const std::vector<Piece> section = {
      {5 * 280134, "\1\0\1"s},
      {5 * 280134 + 38, "\1"},
      {5 * 280134 + 70, "\x09\0\x23\1\2\0\1\0\5\0\0\0\5\0\1\0"s},
      {5 * 280134 + 70 + 48, 'K' + std::string(14, '\0') + "\7\0\0\xFF\xFF\0\0"s},
      {5 * 280134 + 17990, block_bytes},
  };
  Expect_Writes("linkhdr.np", section, section, [] { return Save_Link_Table(5); });

  Move_On();
  // A story in pack 0 keeps the load from carrying over the section of pack 5. Once the pack's
  // header is emptied, the same load brings its chains along.
  Add_Story("");
  ASSERT_EQ(Load_Link_Table(0, 0), 0);
  EXPECT_EQ(Entry({5, 1}), "0");
  Init_Pack_Hdr(cur_pack_hdr);
  // The backup table is loaded by the backup's own pack header, which has to show an empty pack as
  // well.
  bk_pack_hdr[0] = cur_pack_hdr;
  ASSERT_EQ(Alloc_Link_Table(1), 0);
  for (const uint16_t type : {1, 0}) {
    ASSERT_EQ(Load_Link_Table(type, 0), 0);
    ASSERT_EQ(Entry({5, 1}, type), "5:0 5:1 - 5:0");
    EXPECT_EQ(std::memcmp(Get_Link_Text(type, 5, 1), block, sizeof block), 0);
  }

  // The count of records, the two ends of the list, and the head and last record of the first.
  for (const uint32_t offset : {0, 34, 36, 134, 138}) {
    const std::string sound = Read_File("main/linkhdr.np", 5 * 280134 + offset, 2);
    // 0x7F7F is 32,639, far beyond 256 records. Each place is mended again before the next, so
    // that every refusal has one cause.
    Patch_File("main/linkhdr.np", 5 * 280134 + offset, "\x7F\x7F");
    EXPECT_EQ(Load_Link_Table(0, 0), -1) << offset;
    EXPECT_EQ(db_errno, -10);
    Patch_File("main/linkhdr.np", 5 * 280134 + offset, sound);
  }

  // One byte short of six sections, the main file ends within that of pack 5. The backup has no
  // file at all, which gives a different reason.
  std::filesystem::resize_file("main/linkhdr.np", 6 * 280134 - 1);
  std::filesystem::remove("backup/linkhdr.np");
  for (const auto& [type, reason] : {std::pair{0, -4}, {1, -108}}) {
    EXPECT_EQ(Load_Link_Table(type, 0), -1);
    EXPECT_EQ(db_errno, reason);
  }
}

// Four packs: the fourth rollover after the first takes brings the ring back to their pack.
class TakeChainsOnFourPacks : public TakeChains {
 protected:
  void SetUp() override { Open(4, 0); }
};

TEST_F(TakeChainsOnFourPacks, LoseTheTakesWhosePackHasBeenReused) {
  for (const char* headline : {"TAKE 1", "TAKE 2", "TAKE 3"}) Add({.key = 1, .headline = headline});
  for (int rollover = 0; rollover < 4; ++rollover) Move_On();
  // The first of the new stories has the chain's feed, but another key.
  Add({.key = 2, .more = 0, .headline = "NEW 1"});
  for (const char* headline : {"NEW 2", "NEW 3", "NEW 4", "NEW 5"}) Add_Story(headline);

  for (uint16_t story = 0; story < 3; ++story) EXPECT_EQ(Entry({0, story}), "0");
  EXPECT_EQ(First_Take({0, 2}), "-18");
  ASSERT_EQ(Check_Link_Expiry(690), 1);
  EXPECT_EQ(Make_Link_Story(), 0);
  // With no take left there is no headline either, so only the reason and the heading remain in
  // the buffer.
  EXPECT_EQ(story_buf, "(Too Long to complete)"s + kListHeading);
  EXPECT_EQ(link_story_hdr.headline, "LINK STORY: "s);
  EXPECT_EQ(link_hdr->nused, 0);
  EXPECT_EQ(First_Take({0, 2}), "-18");

  Move_On();
  for (const char* set : {"main", "backup"}) {
    for (uint16_t story = 0; story < 5; ++story) {
      // Finishing the old chain must not write its links into the new stories at the same
      // addresses. The 16 bytes at 0x123 of each 315-byte header are the ext area.
      EXPECT_EQ(Read_File(set + "/np0"s, kHeadersAt + story * 315 + 0x123, 16), std::string(16, '\xFF'))
          << set << ' ' << story;
    }
  }
}

TEST_F(TakeChainsOnFourPacks, LinkTheTakesThatAreLeftAroundThoseThatAreLost) {
  Add({.key = 1, .headline = "TAKE 1"});
  for (int rollover = 0; rollover < 3; ++rollover) Move_On();
  Add({.key = 1, .headline = "TAKE 2"});
  Add({.key = 1, .headline = "TAKE 3"});
  Move_On();
  // Takes the address 0:0 from TAKE 1, while TAKE 2 and TAKE 3 live on in pack 3.
  Add_Story("NEW");

  ASSERT_EQ(Check_Link_Expiry(690), 1);
  // The table's answer and then the stored ext area.
  const struct {
    STORYADDR at;
    // With TAKE 1 lost, 3:0 becomes the first take and has none before it. The expired chain names
    // 3:1 as its last take, though no closing take came.
    std::string entry, stored;
  } stories[] = {
      {{3, 0}, "3:0 3:1 3:1 -", "3:0 3:1 3:1 -"}, {{3, 1}, "3:0 3:1 - 3:0", "3:0 3:1 - 3:0"}, {{0, 0}, "0", "- - - -"}};
  for (const auto& story : stories) EXPECT_EQ(Entry(story.at), story.entry);
  EXPECT_EQ(First_Take({3, 1}), "3:0");

  EXPECT_EQ(Make_Link_Story(), 1);
  EXPECT_EQ(story_buf, "LINK STORY: TAKE 2(Too Long to complete)"s + kListHeading +
                           "3:0 06/14/96 16:05 TAKE 2\r\n3:1 06/14/96 16:05 TAKE 3\r\n\r\n");
  for (const auto& story : stories) EXPECT_EQ(Text_Of(Stored_Header(story.at).ext), story.stored);
  // The chain is out of the table by now, so the same answer has to come from the stored header.
  EXPECT_EQ(First_Take({3, 1}), "3:0");
}

}  // namespace
