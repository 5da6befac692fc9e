// A server hands the search packs, slots, users, profiles, word ids and counts. One just outside its range is refused,
// and nothing is read, written, computed or started for it; one at the edge of its range is taken.
#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <ranges>
#include <vector>

#include "lifecycle/soundness.h"
#include "search/bitmap_files.h"
#include "search/bitmap_ids.h"
#include "search/density.h"
#include "search/field_criteria.h"
#include "search/listings.h"
#include "search/lookups.h"
#include "search/name_lookup.h"
#include "search/pack_search.h"
#include "search/phrases.h"
#include "search/query_parser.h"
#include "search/query_record.h"
#include "search/query_sets.h"
#include "search/time_lookup.h"
#include "search/view_sets.h"
#include "search/word_terms.h"
#include "store/errors.h"
#include "store/gdict.h"
#include "store/locks.h"
#include "store/perm_tables.h"
#include "store/user_maps.h"
#include "tests/search/numbered_stories.h"
#include "tests/support/faults.h"
#include "vocab/symbols.h"
#include "vocab/words.h"

namespace {

using ArgumentRanges = NumberedStoriesTest;

// What a call leaves in the bitmap that it is handed, filled.
enum Leaves { kEmpty, kUntouched };

// One row of the table in the first test. The name goes into the failure message, since all rows
// share the same two checks. Each call answers an int, whatever the function behind it answers, so
// that one loop can run them all.
struct Call {
  const char* name;
  std::function<int()> call;
  int expected;
  // A row that says nothing expects the shared bitmap to be cleared. A row whose function is not
  // handed the bitmap has to say kUntouched, as the loop will find it still full.
  Leaves leaves = kEmpty;
};

// For a call that answers nothing: it stands as 0.
std::function<int()> Silently(std::function<void()> body) {
  // Captures by copy: body is a parameter and is gone by the time the loop calls the returned
  // function.
  return [=] {
    body();
    return 0;
  };
}

// The arguments are built first, then the table of calls, and only then does one loop run it. It
// runs with file operations counted and workers held back, so that the checks after it cover every
// row at once: no read, no write, no worker, and no pack filled in any of the sets. A row added to
// the table comes under the same checks.
TEST_F(ArgumentRanges, AValueJustOutsideItsRangeIsRefusedAndTouchesNothing) {
  Open_With();  // four packs, 3 the current one
  // A count is the first number past its range: with four packs the last one is 3, so num_packs,
  // 4, is already outside. An off-by-one check would let it through, though it might stop a much
  // larger number.
  const uint16_t no_pack = num_packs, no_user = kUsers, no_profile = kProfiles;
  const uint16_t no_view = kViewSets, no_qset = kQuerySets;
  // Two sets with the same query. The calls are given only the first; the second shows at the end
  // that nothing went into another set's place.
  const QuerySet set = New_Qset("KEY=(quartz)"), neighbour = New_Qset("KEY=(quartz)");
  // New_Cset and New_Fset answer ids, while the functions below take slots. Index turns an id into
  // its slot, and Id turns it back where the states are checked.
  const uint16_t cset = kCsetIds.Index(New_Cset(1, {1}, {1})), fset = kFsetIds.Index(New_Fset(1, 0b11));
  QUERYREC q = set.query, parsed, density = {};
  density.flags = kDensityCriterion;
  density.lo1 = 1;
  char query_text[] = "KEY=(quartz)";
  const uint8_t word[] = {'Q', 'U'};
  char ticker[] = "XYZ";
  const uint32_t symbol = Encode_Symbol(ticker);
  // Only the first component names a profile, and kNone fills the others. With first_row this is
  // the same profile and row as in the set made above, so that the user is what Create_Cset has to
  // refuse.
  std::vector<uint16_t> some_profiles(kSetComponents, kNone);
  some_profiles[0] = 1;
  const uint16_t first_row[kSetRows] = {1};
  const uint8_t two_feeds[] = {0b11, 0, 0, 0};
  // One bit for each pack, bits 0 to 3 for the four packs here.
  PackBitmap all_packs = {0xF};

  StoryBitmap out;
  std::vector<uint32_t> counts(kPackStories);
  std::vector<BMSUM> estimate(num_packs + 1);
  // Starts at a value other than 0. The three Estimate calls are handed it, and it must be 0 after
  // the table, which it can only be if a refusal has written it.
  uint32_t total = 99;
  int32_t slot_out = 0;
  // One entry longer than a page, because the count row asks for kHeadersPerPage + 1 headers: were
  // it served, that many would still fit, and the row would fail by its answer.
  STORYHDR headers[kHeadersPerPage + 1];
  uint16_t stories[kHeadersPerPage + 1], ranks[kHeadersPerPage + 1];
  STORYADDR addresses[4];
  uint16_t first_story = 0, last_story = 14;
  BMSUM sum;
  WORDREF term_refs[kMaxTerms] = {};
  // A word with one posting is found without a read, one with two reads its block.
  const WORDREF one_posting = {1, 0, kNone, 1}, two_postings = {0, 0, 0, 2};
  const int16_t core_word = 0;
  const uint8_t first_ordinal = 0;
  const StoryBitmap no_stories = {};
  // The next word of a phrase is matched against the candidates that a word of pack 0 left.
  const auto next_word = [&](auto phrase_next) {
    // Held over both calls: the second works on the candidates that the first has left, and
    // another thread could replace them in between.
    MutexGuard lock(phrase_mutex);
    // one_posting needs no read, so this preparation adds nothing to the count of file operations,
    // which must be 0 at the end.
    Load_First_Phrase_Word(0, core_word, &one_posting, first_ordinal, no_stories);
    // two_postings would need a read, so that a pack let through would show in that count.
    return phrase_next(no_pack, core_word, &two_postings, first_ordinal);
  };

  // The lambdas capture by reference, so the rows share the variables above, and nothing runs
  // before the loop gets to it. What a refusal looks like depends on what the function answers
  // otherwise: for example kErrBadArgument where it reports errors, 0 where it counts, and kNone
  // where it looks up an index. Where the bitmap must be cleared as well, a caller who ignores the
  // answer finds no stale stories in it.
  const Call calls[] = {
      // The bitmap files
      {"Read_Alert_Bms pack", [&] { return Read_Alert_Bms(no_pack, 1, out); }, kErrBadArgument},
      {"Read_Alert_Bms profile", [&] { return Read_Alert_Bms(0, no_profile, out); }, kErrBadArgument},
      {"Write_Alert_Bms pack", [&] { return Write_Alert_Bms(no_pack, 1, out); }, kErrBadArgument, kUntouched},
      {"Write_Alert_Bms profile", [&] { return Write_Alert_Bms(0, no_profile, out); }, kErrBadArgument, kUntouched},
      {"Read_Ufold_Bms pack", [&] { return Read_Ufold_Bms(no_pack, 1, out); }, kErrBadArgument},
      {"Read_Ufold_Bms user", [&] { return Read_Ufold_Bms(0, no_user, out); }, kErrBadArgument},
      {"Write_Ufold_Bms pack", [&] { return Write_Ufold_Bms(no_pack, 1, out); }, kErrBadArgument, kUntouched},
      {"Write_Ufold_Bms user", [&] { return Write_Ufold_Bms(0, no_user, out); }, kErrBadArgument, kUntouched},
      {"Read_Cview_Bms pack", [&] { return Read_Cview_Bms(no_pack, cset, 1, out, 1); }, kErrBadArgument},
      {"Read_Cview_Bms slot", [&] { return Read_Cview_Bms(0, no_view, 1, out, 0); }, kErrBadArgument},
      {"Read_Cview2_Bms pack", [&] { return Read_Cview2_Bms(no_pack, fset, 1, out, 1); }, kErrBadArgument},
      {"Read_Cview2_Bms slot", [&] { return Read_Cview2_Bms(0, no_view, 1, out, 0); }, kErrBadArgument},
      {"Write_Cview_Bms pack", [&] { return Write_Cview_Bms(no_pack, cset, out); }, kErrBadArgument, kUntouched},
      {"Write_Cview_Bms slot", [&] { return Write_Cview_Bms(0, no_view, out); }, kErrBadArgument, kUntouched},
      {"Write_Cview2_Bms pack", [&] { return Write_Cview2_Bms(no_pack, fset, out); }, kErrBadArgument, kUntouched},
      {"Write_Cview2_Bms slot", [&] { return Write_Cview2_Bms(0, no_view, out); }, kErrBadArgument, kUntouched},
      {"Read_Query_Bms pack", [&] { return Read_Query_Bms(no_pack, set.slot, out); }, kErrBadArgument},
      {"Read_Query_Bms slot", [&] { return Read_Query_Bms(0, no_qset, out); }, kErrBadArgument},
      {"Write_Query_Bms pack", [&] { return Write_Query_Bms(no_pack, set.slot, out); }, kErrBadArgument, kUntouched},
      {"Write_Query_Bms slot", [&] { return Write_Query_Bms(0, no_qset, out); }, kErrBadArgument, kUntouched},
      {"Get_Bitmap pack", [&] { return Get_Bitmap(kAllStoriesId, no_pack, 1, out); }, kErrBadArgument},
      {"Get_Bitmap user", [&] { return Get_Bitmap(kFolderId, 0, no_user, out); }, kErrBadArgument},

      // The criteria of one pack
      {"Search_Pack", [&] { return Search_Pack(no_pack, &q, out); }, 0},
      {"Key_Bitmap", [&] { return Key_Bitmap(no_pack, &q, out); }, 0},
      {"Date_Range_Bitmap", [&] { return Date_Range_Bitmap(no_pack, 19950101, 19951231, out); }, 0},
      {"Sym_Bitmap", [&] { return Sym_Bitmap(no_pack, symbol, out); }, 0},
      {"Subj_Bitmap", [&] { return Subj_Bitmap(no_pack, 0, 60000, out); }, 0},
      {"Src_Bitmap pack", [&] { return Src_Bitmap(no_pack, 0, out); }, 0},
      {"Src_Bitmap feed", [&] { return Src_Bitmap(0, num_feed_names, out); }, 0},
      {"Typ_Bitmap", [&] { return Typ_Bitmap(no_pack, kTemporaryType, out); }, 0},
      {"Find_Blk_Sym_Refs", [&] { return Find_Blk_Sym_Refs(0, out, kSymRefs + 1); }, 0, kUntouched},
      {"Find_Blk_Subj_Range", [&] { return Find_Blk_Subj_Range(0, 60000, out, kSubjRefs + 1); }, 0, kUntouched},
      {"Search_Dict", [&] { return Search_Dict(no_pack, &density, out); }, 0},
      {"Core_Density", [&] { return Core_Density(no_pack, counts.data()); }, kNone, kUntouched},
      {"Count_Pack_Core_Refs", [&] { return Count_Pack_Core_Refs(no_pack, counts.data()); }, kNone, kUntouched},
      {"Lg_Counts", [&] { return Lg_Counts(no_pack, counts.data()); }, kNone, kUntouched},
      {"Count_Pack_Lg_Refs", [&] { return Count_Pack_Lg_Refs(no_pack, counts.data()); }, kNone, kUntouched},

      // The words and phrases of one pack
      {"Core_Terms", [&] { return Core_Terms(no_pack, &q, &out, term_refs); }, kNone, kUntouched},
      {"Lg_Terms", [&] { return Lg_Terms(no_pack, &q, &out, term_refs); }, kNone, kUntouched},
      {"Pack_Core_Terms", [&] { return Pack_Core_Terms(no_pack, &q, &out, term_refs); }, kNone, kUntouched},
      {"Pack_Lg_Terms", [&] { return Pack_Lg_Terms(no_pack, &q, &out, term_refs); }, kNone, kUntouched},
      {"Cur_Core_Bitmap", [&] { return Cur_Core_Bitmap(kWordIds, out); }, 0},
      {"Phrase_Bitmap", [&] { return Phrase_Bitmap(no_pack, &core_word, &first_ordinal, &two_postings, 1, out); },
       kErrBadArgument, kUntouched},
      {"Load_First_Phrase_Word",
       [&] {
         // The caller holds phrase_mutex for the functions that work on the shared candidates. It
         // is released when the lambda returns, so that the next row can take it.
         MutexGuard lock(phrase_mutex);
         return Load_First_Phrase_Word(no_pack, core_word, &two_postings, first_ordinal, no_stories);
       },
       kErrBadArgument, kUntouched},
      {"Expand_Pack_Positions",
       [&] {
         MutexGuard lock(phrase_mutex);
         return Expand_Pack_Positions(no_pack, core_word, &two_postings);
       },
       kErrBadArgument, kUntouched},
      {"Phrase_Next", [&] { return next_word(Phrase_Next); }, kErrBadArgument, kUntouched},
      {"Pack_Phrase_Next", [&] { return next_word(Pack_Phrase_Next); }, kErrBadArgument, kUntouched},
      {"Is_Word_List_Sound pack", [&] { return int{Is_Word_List_Sound(no_pack)}; }, 0, kUntouched},
      {"Is_Word_List_Sound current", [&] { return int{Is_Word_List_Sound(cur_pack)}; }, 0, kUntouched},

      // The dictionaries and the indexes
      {"Find_Pack_Sym", [&] { return Find_Pack_Sym(no_pack, symbol); }, -1, kUntouched},
      {"Find_Pack_Word", [&] { return Find_Pack_Word(word, sizeof word, no_pack); }, kNone, kUntouched},
      {"Lookup_Word", [&] { return Lookup_Word(word, sizeof word, no_pack); }, kNone, kUntouched},
      {"Word_In_Pack", [&] { return Word_In_Pack(word, sizeof word, no_pack); }, kNone, kUntouched},
      {"Gword_In_Pack slot", [&] { return int{Gword_In_Pack(gdict_hdr.gwcap, 0)}; }, 0, kUntouched},
      {"Gword_In_Pack pack", [&] { return int{Gword_In_Pack(0, no_pack)}; }, 0, kUntouched},
      {"Core_Word_In_Pack", [&] { return Core_Word_In_Pack(0, no_pack); }, 0, kUntouched},
      {"Find_Pack_Name_Group", [&] { return Find_Pack_Name_Group(no_pack, 0); }, kNone, kUntouched},
      {"Find_Name_Record", [&] { return Find_Name_Record(no_pack, 0, 0, 1); }, kNone, kUntouched},
      {"Find_Name_Record count", [&] { return Find_Name_Record(0, 0, 1, kPackStories); }, kNone, kUntouched},
      {"Lookup_Pack_Name", [&] { return Lookup_Pack_Name(no_pack, 0, 0, 0); }, kNone, kUntouched},
      {"Lookup_Name_Key", [&] { return Lookup_Name_Key(no_pack, 19950304, 0, 0); }, kNone, kUntouched},
      {"Find_Pack_Time",
       [&] {
         return Find_Pack_Time(no_pack, {0, 0}, &first_story, &last_story);
       },
       kErrBadArgument, kUntouched},

      // The listings
      {"List_Bitmap_Headers pack",
       [&] { return List_Bitmap_Headers(1, 0, no_pack, 0, 1, kForward, headers, stories, ranks, &sum); },
       kErrBadArgument, kUntouched},
      {"List_Bitmap_Headers user",
       [&] { return List_Bitmap_Headers(no_user, 0, 0, 0, 1, kForward, headers, stories, ranks, &sum); },
       kErrBadArgument, kUntouched},
      {"List_Bitmap_Headers count",
       [&] { return List_Bitmap_Headers(1, 0, 0, 0, kHeadersPerPage + 1, kForward, headers, stories, ranks, &sum); },
       kErrBadArgument, kUntouched},
      {"List_Newest_Headers pack",
       [&] { return List_Newest_Headers(no_pack, out, 1, headers, stories, ranks, &sum, 1); }, kErrBadArgument,
       kUntouched},
      {"List_Newest_Headers user",
       [&] { return List_Newest_Headers(0, out, 1, headers, stories, ranks, &sum, no_user); }, kErrBadArgument,
       kUntouched},
      {"List_Bitmap_Stories", [&] { return List_Bitmap_Stories(1, 0, no_pack, 0, 4, kForward, addresses); },
       kErrBadArgument, kUntouched},
      {"Step_Story_Pos pack",
       [&] {
         // A step back from story 1 leads to story 0, a number that is within range, so only the
         // pack can be the reason for the refusal.
         STORYADDR at{no_pack, 1};
         return Step_Story_Pos(kBackward, &at);
       },
       kErrFailure, kUntouched},
      {"Step_Story_Pos story",
       [&] {
         // The reverse: a good pack, and a story number one past the last. A step back would land
         // on the last number of the pack, so the start itself has to be checked and not just the
         // place that is reached.
         STORYADDR at{0, kPackStories};
         return Step_Story_Pos(kBackward, &at);
       },
       kErrFailure, kUntouched},

      // The query sets
      {"Parse_Query", [&] { return Parse_Query(query_text, no_user, 0, &parsed, all_packs, &slot_out); },
       kErrBadArgument, kUntouched},
      {"Create_Qset", [&] { return Create_Qset(&q, no_user, 0, all_packs); }, kErrBadArgument, kUntouched},
      {"Write_Query_Record", [&] { return Write_Query_Record(&q, no_qset); }, kErrBadArgument, kUntouched},
      {"Read_Query_Record",
       [&] {
         // Read into a copy: rows after this one still use q, which a read that was let through
         // would overwrite.
         QUERYREC read = q;
         return Read_Query_Record(&read, no_qset);
       },
       kErrBadArgument, kUntouched},
      {"Get_Qset_Bitmap pack", Silently([&] { Get_Qset_Bitmap(no_pack, 1, kAllStoriesId, set.slot, out); }), 0},
      {"Get_Qset_Bitmap slot", Silently([&] { Get_Qset_Bitmap(0, 1, kAllStoriesId, no_qset, out); }), 0},
      {"Refresh_Qset", [&] { return Refresh_Qset(&q, 1, kAllStoriesId, no_qset, out); }, no_pack, kUntouched},
      {"Continue_Qset", Silently([&] { Continue_Qset(1, no_qset, 1); }), 0, kUntouched},
      {"Estimate_Qset_Hits", [&] { return Estimate_Qset_Hits(no_qset, estimate.data(), &total); }, 0, kUntouched},
      {"Sum_Qset_Hits", [&] { return int(Sum_Qset_Hits(no_qset)); }, 0, kUntouched},

      // The combination and feed-mask sets
      {"Create_Cset", [&] { return Create_Cset(no_user, some_profiles.data(), first_row); }, kErrBadArgument,
       kUntouched},
      {"Create_Fset", [&] { return Create_Fset(no_user, two_feeds); }, kErrBadArgument, kUntouched},
      {"Estimate_Cset_Hits", [&] { return Estimate_Cset_Hits(no_view, estimate.data(), &total); }, 0, kUntouched},
      {"Estimate_Fset_Hits", [&] { return Estimate_Fset_Hits(no_view, estimate.data(), &total); }, 0, kUntouched},
      {"Eval_Cset_Pack slot", [&] { return Eval_Cset_Pack(no_view, 0, out); }, kErrBadArgument},
      {"Eval_Cset_Pack pack", [&] { return Eval_Cset_Pack(cset, no_pack, out); }, kErrBadArgument},
      {"Eval_Fset_Pack slot", [&] { return Eval_Fset_Pack(no_view, 0, out); }, kErrBadArgument},
      {"Eval_Fset_Pack pack", [&] { return Eval_Fset_Pack(fset, no_pack, out); }, kErrBadArgument},
      {"Eval_Cset_All slot", [&] { return Eval_Cset_All(no_view, 1, nullptr, nullptr, nullptr, 1); }, kErrBadArgument,
       kUntouched},
      {"Eval_Cset_All limit", [&] { return Eval_Cset_All(cset, 1, nullptr, nullptr, nullptr, no_pack + 1); },
       kErrBadArgument, kUntouched},
      {"Eval_Fset_All slot", [&] { return Eval_Fset_All(no_view, 1, nullptr, nullptr, nullptr, 1); }, kErrBadArgument,
       kUntouched},
      {"Eval_Fset_All limit", [&] { return Eval_Fset_All(fset, 1, nullptr, nullptr, nullptr, no_pack + 1); },
       kErrBadArgument, kUntouched},
      {"Start_Cset_Worker slot", Silently([&] { Start_Cset_Worker(no_view, 1, num_packs); }), 0, kUntouched},
      {"Start_Cset_Worker packs", Silently([&] { Start_Cset_Worker(cset, 1, no_pack + 1); }), 0, kUntouched},
      {"Start_Fset_Worker slot", Silently([&] { Start_Fset_Worker(no_view, 1, num_packs); }), 0, kUntouched},
      {"Start_Fset_Worker packs", Silently([&] { Start_Fset_Worker(fset, 1, no_pack + 1); }), 0, kUntouched},
      {"Cset_Worker", Silently([&] {
         // Called directly on this thread, because Start_Cset_Worker starts nothing for such a
         // slot and the worker's own check would not be reached through it. The job is made with
         // new and handed over; the test keeps no pointer to it.
         Cset_Worker(new SETJOB{no_view, 1, num_packs, 0});
       }),
       0, kUntouched},
      {"Fset_Worker", Silently([&] {
         Fset_Worker(new SETJOB{no_view, 1, num_packs, 0});
       }),
       0, kUntouched},
  };

  {
    // Stays in scope until Workers() has been checked. A worker that a row did start would have to
    // wait for it and would still be counted there, instead of finishing unseen.
    RingWriter workers_wait;
    // The number 0 makes no operation fail: reads and writes are only counted, and Disarm_Fault
    // answers the count.
    Arm_Fault({{os::FileOp::kRead, os::FileOp::kWrite}, "", 0});
    for (const auto& [name, call, expected, leaves] : calls) {
      // Filled anew for each row, as the row before may have cleared it, and an empty bitmap could
      // not show whether this call clears it.
      Bm_Fill(out);
      EXPECT_EQ(call(), expected) << name;
      // A full bitmap has kPackStories bits, so kUntouched asks for all of them and not merely for
      // some.
      EXPECT_EQ(Bm_Count(out), leaves == kEmpty ? 0 : kPackStories) << name;
    }
    EXPECT_EQ(Disarm_Fault(), 0);
    EXPECT_EQ(Workers(), 0);
  }
  EXPECT_EQ(total, 0u);
  // Pack_States gives one character for each of the four packs, and a question mark is a pack that
  // is not yet filled for the set. Four of them show that no refused call has evaluated anything,
  // neither in the sets that the calls named nor in the neighbour.
  for (const uint16_t id : {set.id, neighbour.id, kCsetIds.Id(cset), kFsetIds.Id(fset)}) {
    EXPECT_EQ(Pack_States(id), "????") << id;
  }
}

// The counterpart of the test above, for checks that are too strict. The last index is one less
// than the count, but a limit on packs may equal the count itself: with four packs, pack 3 and a
// limit of 4 are taken, where pack 4 and a limit of 5 are refused above.
TEST_F(ArgumentRanges, AValueAtTheEdgeOfItsRangeIsTaken) {
  Open_With();
  const uint16_t last_pack = num_packs - 1;
  const QuerySet set = New_Qset("KEY=(quartz)");
  const uint16_t cset = kCsetIds.Index(New_Cset(1, {1}, {1})), fset = kFsetIds.Index(New_Fset(1, 0b11));
  StoryBitmap bitmap = {};
  QUERYREC q = set.query;

  // Written and then read back from the same slot, so that q still holds the same query for the
  // word searches further down.
  EXPECT_EQ(Write_Query_Record(&q, kQuerySets - 1), 0);
  EXPECT_EQ(Read_Query_Record(&q, kQuerySets - 1), 0);
  EXPECT_EQ(Write_Ufold_Bms(last_pack, kUsers - 1, bitmap), 0);
  EXPECT_EQ(Read_Alert_Bms(0, kProfiles - 1, bitmap), 0);
  EXPECT_EQ(Write_Query_Bms(last_pack, kQuerySets - 1, bitmap), 0);

  // The current pack's story s came at minute 75 + s.
  uint16_t first_story = 0, last_story = 14;
  // Minute 80 is 75 + 5, so of the range 0 to 14 that is handed in, first_story must come back as
  // 5.
  EXPECT_EQ(Find_Pack_Time(last_pack, {80, 0}, &first_story, &last_story), 1);
  EXPECT_EQ(first_story, 5);

  // Exactly a page, the most that may be asked for.
  STORYHDR headers[kHeadersPerPage];
  uint16_t stories[kHeadersPerPage], ranks[kHeadersPerPage];
  BMSUM sum;
  // n counts the stories through all packs. The current pack has 75 to 89, and each of these
  // divided by kStoriesPerPack gives 3, the last pack.
  const auto in_last_pack = [&](unsigned n) { return n / kStoriesPerPack == last_pack; };
  EXPECT_EQ(
      List_Bitmap_Headers(1, kAllStoriesId, last_pack, 0, kHeadersPerPage, kForward, headers, stories, ranks, &sum),
      int(Expected(1, in_last_pack).size()));

  // The word's stories of the current pack, 75 to 89, whichever kind of word it is; and a word with one posting there.
  StoryBitmap groups[1] = {};
  WORDREF term_refs[kMaxTerms] = {};
  // groups is not cleared between the two calls: one of them finds the word and the other adds
  // nothing, so the count below holds for either kind.
  EXPECT_EQ(Core_Terms(last_pack, &q, groups, term_refs), 0);
  EXPECT_EQ(Lg_Terms(last_pack, &q, groups, term_refs), 0);
  // iota leaves out its end, so 75 and 90 stand for 75 to 89.
  EXPECT_EQ(Bm_Count(groups[0]), std::ranges::count_if(std::views::iota(75u, 90u), Has_Quartz));
  // A single posting, which names story 1. A phrase of this one word therefore has just that story
  // as its result.
  const WORDREF one_posting = {1, 0, kNone, 1};
  const int16_t core_word = 0;
  const uint8_t first_ordinal = 0;
  StoryBitmap phrase_group = {};
  EXPECT_EQ(Phrase_Bitmap(last_pack, &core_word, &first_ordinal, &one_posting, 1, phrase_group), 0);
  EXPECT_EQ(Bm_Count(phrase_group), 1);
  EXPECT_TRUE(Test_Bit(phrase_group, 1));
  // Pack 2 is the newest rolled pack and so the last that has a word list; the current pack is
  // refused in the first test.
  EXPECT_TRUE(Is_Word_List_Sound(last_pack - 1));

  Get_Qset_Bitmap(last_pack, 1, kAllStoriesId, set.slot, bitmap);
  EXPECT_EQ(Bm_Count(bitmap), Expected(1, [&](unsigned n) { return in_last_pack(n) && Has_Quartz(n); }).size());

  // The walk fills every rolled pack, and so does the worker.
  EXPECT_EQ(Eval_Cset_All(cset, 1, nullptr, nullptr, nullptr, num_packs), 0);
  // The three rolled packs are filled, and the current one, to which stories can still be added,
  // is left open.
  EXPECT_EQ(Pack_States(kCsetIds.Id(cset)), "+++?");
  Start_Fset_Worker(fset, 1, num_packs);
  // The worker runs beside the test, so the states may be looked at only once it has ended.
  Await_Workers();
  EXPECT_EQ(Pack_States(kFsetIds.Id(fset)), "+++?");

  // Free slots have nothing, but they are there.
  EXPECT_EQ(Read_Cview_Bms(0, kViewSets - 1, 1, bitmap, 1), 0);
  EXPECT_EQ(Read_Cview2_Bms(0, kViewSets - 1, 1, bitmap, 1), 0);
  EXPECT_EQ(Write_Cview_Bms(last_pack, kViewSets - 1, bitmap), 0);
  EXPECT_EQ(Write_Cview2_Bms(last_pack, kViewSets - 1, bitmap), 0);
  EXPECT_EQ(Read_Query_Bms(last_pack, kQuerySets - 1, bitmap), 0);
}

// A value that has a meaning is served, though it may look out of range.
TEST_F(ArgumentRanges, AValueThatHasAMeaningIsServed) {
  Open_With();  // four packs, 3 the current one
  Add_Story({.time = {10, 0, 0, 1995, 3, 4}, .headline = "Xylograph"});
  const CodedWord local = Code_Word("XYLOGRAPH");
  // A negative core_id means that the word is not a common one, and the next line makes sure that
  // the current pack does know it. Without both, Find_Pack_Word below could answer kNone for a
  // word that is nowhere, and its row would show nothing.
  ASSERT_LT(local.core_id, 0);
  ASSERT_NE(Find_Local_Word(local.bytes, local.length), kNone);
  // One query, but a set for each run: a run leaves packs filled in its set, so a second run on
  // the same set would not start from the same state.
  const QuerySet hits_from_0 = New_Qset("KEY=(quartz)"), hits_past_the_ring = New_Qset("KEY=(quartz)");
  const QuerySet progress_from_3 = New_Qset("KEY=(quartz)"), progress_past_the_ring = New_Qset("KEY=(quartz)");
  std::vector<BMSUM> estimate(num_packs);
  // Preset to kNoStory, so that a story written by List_Bitmap_Stories would show up in the check
  // after the loop.
  std::vector<STORYADDR> addresses(4, kNoStory);
  uint32_t total = 0;
  const auto hits = [&](uint16_t start, const QuerySet& set) {
    return Qset_Hits(&set.query, start, 1, kAllStoriesId, set.slot, estimate.data(), &total, nullptr);
  };
  // Qset_Progress is judged by its effect: the sum of hits that the set has afterwards stands for
  // the answer.
  const auto progress = [&](uint16_t start, const QuerySet& set) {
    Qset_Progress(&set.query, start, 1, kAllStoriesId, set.slot);
    return int(Sum_Qset_Hits(set.slot));
  };

  // Each row pairs the call under test with one whose answer it must equal. With four packs, a
  // start of 4 is pack 0, and num_packs + 3 is 7, which modulo 4 is pack 3.
  const struct {
    const char* name;
    std::function<int()> call, as;
  } calls[] = {
      // A start is taken modulo num_packs
      {"Qset_Hits start", [&] { return hits(num_packs, hits_past_the_ring); }, [&] { return hits(0, hits_from_0); }},
      {"Qset_Progress start", [&] { return progress(num_packs + 3, progress_past_the_ring); },
       [&] { return progress(3, progress_from_3); }},
      // A common word is in every pack, without a look at the pack
      {"Core_Word_In_Pack common", [&] { return Core_Word_In_Pack(kCoreWords, num_packs); }, [] { return 1; }},
      // No pack's bitmap can be had for a user that there is not, and each is passed over
      {"List_Bitmap_Stories user",
       [&] { return List_Bitmap_Stories(kUsers, kAllStoriesId, 0, 0, 4, kForward, addresses.data()); },
       [] { return 0; }},
      // Only a rolled pack has a word list
      {"Find_Pack_Word current", [&] { return Find_Pack_Word(local.bytes, local.length, cur_pack); },
       [] { return int{kNone}; }},
  };
  // C++ does not fix which of the two is evaluated first, so neither may depend on what the other
  // has done.
  for (const auto& [name, call, as] : calls) EXPECT_EQ(call(), as()) << name;
  EXPECT_THAT(addresses, testing::Each(kNoStory));
  EXPECT_EQ(Pack_States(hits_past_the_ring.id), Pack_States(hits_from_0.id));
  // The equality above would also hold if neither run had filled a pack, so the states themselves
  // are checked too.
  EXPECT_EQ(Pack_States(hits_past_the_ring.id), "++++");
  EXPECT_EQ(Pack_States(progress_past_the_ring.id), Pack_States(progress_from_3.id));
  // Starting from pack 3, only pack 2, the one before it, has been filled.
  EXPECT_EQ(Pack_States(progress_past_the_ring.id), "??+?");
}

}  // namespace
