/*
 * Makes checkpoints and rollovers fail or stop at chosen writes and checks what the next process
 * still finds. The usual round is a new ring, a child that fills it and meets the fault, and
 * another opening that looks for kStory by address, query and stored content. Further tests record
 * the order of writes and flushes on which this recovery rests, and check that a failing rollover
 * waits for its savers and that the log names the right failure.
 */
#include "lifecycle/saving.h"

#include <gmock/gmock.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include "lifecycle/rollover.h"
#include "search/bitmap_ids.h"
#include "store/pack_header.h"
#include "tests/lifecycle/small_ring.h"
#include "tests/support/faults.h"

namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using enum os::FileOp;
using Saving = SmallRingTest;
using Strings = std::vector<std::string>;

// Has a core word, another word, a symbol and a subject, so the query in Expect_Holds() finds it
// only if the indexes of all these have survived.
const sample::Story kStory{.headline = "X0001 X0001 Z1 Z1", .tickers = {"M"}, .subjects = {"AERO"}};

void Expect_Holds(const Addresses& places) {
  EXPECT_EQ(Stories_Of(kAllStoriesId), places);
  EXPECT_EQ(Find("SYM=(M) SUBJ=(AERO) KEY=(X0001 Z1)"), places);
  for (const STORYADDR at : places) Expect_Stored(at, kStory);
}

void Expect_Next_Open_Finds(const Addresses& places) {
  In_Child([&] {
    Open_Database();
    Expect_Holds(places);
  });
}

// Leaves one story in each of so many rolled packs, and one in the current pack.
void Open_And_Fill(int rolled) {
  Open_Database();
  for (int i = 0; i < rolled; ++i) Roll_Pack({kStory});
  Add_Story(kStory);
}

Strings Logged_Errors() {
  Strings entries = Log_Entries();
  std::erase_if(entries, [](const std::string& entry) { return !entry.starts_with("--ERROR--"); });
  return entries;
}

TEST_F(Saving, WhatFollowsTheLastCheckpointIsLostAndNoMore) {
  Create_Small_Ring();
  In_Child([] {
    Open_And_Fill(0);
    EXPECT_EQ(Save_DB(0), 0);
    // Save_Cur_Pack() succeeds but is no checkpoint: after the reopening these 200 stories are
    // gone, and the next one gets {0, 1} again.
    for (int i = 0; i < 200; ++i) Add_Story({.headline = "X0001 Z2"});
    EXPECT_EQ(Save_Cur_Pack(), 0);
  });
  Open_And_Fill(0);
  Expect_Holds({{0, 0}, {0, 1}});
  EXPECT_EQ(Find("KEY=(Z2)"), Addresses{});
}

TEST_F(Saving, AFailedCheckpointCostsThePackUnlessItIsRepeated) {
  const struct {
    int mode;
    const char* file;
    bool repeated;
  } cases[] = {{0, "name.idx", false}, {0, "name.idx", true}, {1, "cdict.np", true}, {-1, "linkhdr.np", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    Create_Small_Ring();
    In_Child([&] {
      Open_And_Fill(1);
      // Only one write fails, so a repeated checkpoint can succeed. Until it does, the mark stays
      // at 1 and the next opening gives up the current pack: {1, 0} is lost, while the rolled {0,
      // 0} stays.
      Arm_Fault({{kWrite}, c.file});
      EXPECT_EQ(Save_DB(c.mode), -5);
      EXPECT_EQ(Read_File("data/header.np", 4404, 1), "\1");
      if (!c.repeated) return;
      EXPECT_EQ(Save_DB(c.mode), 0);
    });
    Expect_Next_Open_Finds(c.repeated ? Addresses{{0, 0}, {1, 0}} : Addresses{{0, 0}});
  }
}

TEST_F(Saving, NothingIsSavedAfterARolloverThatFailedHalfway) {
  Create_Small_Ring();
  In_Child([] {
    Open_And_Fill(1);
    // Pack 0 wrote glob1.dic and this rollover writes glob0.dic, so the next opening still has a
    // whole dictionary for pack 0. The process itself cannot go on: later saves, rollovers and
    // stories get the same -5.
    Arm_Fault({{kWrite}, "glob0.dic", 3});
    EXPECT_EQ(Pack_Rollover(), -5);
    EXPECT_EQ(cur_pack, 1);
    EXPECT_EQ(Save_DB(0), -5);
    EXPECT_EQ(Pack_Rollover(), -5);
    EXPECT_EQ(Offer_Story(kStory), -5);
  });
  Open_Database();
  Expect_Holds({{0, 0}});
  Roll_Pack({kStory, kStory});
  Expect_Holds({{0, 0}, {1, 0}, {1, 1}});
}

TEST_F(Saving, AnInterruptedWrapNeverMakesARolledPackTheCurrentOne) {
  const struct {
    const char* what;
    uint16_t packs;
    const char* file;
    int nth_write;
    Addresses left;
    STORYADDR next;
  } cases[] = {
      {"before the new header", 4, "header.np", 2, {{0, 0}, {1, 0}, {2, 0}}, {3, 0}},
      {"before the ring position", 4, "curperm.np", 1, {{1, 0}, {2, 0}}, {3, 0}},
      {"before the mark is cleared", 4, "header.np", 3, {{1, 0}, {2, 0}}, {0, 0}},
      {"in the dictionary that it was loaded from", 5, "glob0.dic", 3, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, {4, 0}},
  };
  // In each case the rollover of the last pack stops at one write, and the story in that pack is
  // lost. Until the new header is written, pack 0 is still whole and {0, 0} is found; after that
  // it is gone. The place of the next story shows which pack is current: the last one, filled
  // again from 0, until the ring position is written, and then pack 0.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Create_Small_Ring(c.packs);
    const Outcome killed = Run_Child([&] {
      Open_And_Fill(c.packs - 1);
      Arm_Fault({{kWrite}, c.file, c.nth_write, Fault::kEndProcess});
      Pack_Rollover();
    });
    // Proves that the fault was reached; otherwise the checks below would look at a finished
    // rollover.
    ASSERT_EQ(killed.exit_code, kExitAtFault) << killed.output;
    In_Child([&] {
      Open_And_Fill(0);
      EXPECT_EQ(Save_DB(0), 0);
    });
    Addresses expected = c.left;
    expected.push_back(c.next);
    Expect_Next_Open_Finds(expected);
  }
}

// The writes and flushes of the Main set during the action, with each run of equal ones as one.
Strings Trace_Of(const std::function<void()>& action) {
  // Static because the hook captures nothing, and locked because a rollover writes from several
  // threads. Returning false lets the operation go on; true would make it fail.
  static std::mutex lock;
  static Strings trace;
  os::Set_File_Hook([](os::FileOp op, const std::string& path) {
    if ((op != kWrite && op != kFlush) || path.find("data/") == path.npos) return false;
    const std::string event = (op == kWrite ? "write " : "flush ") + path.substr(path.rfind('/') + 1);
    std::lock_guard guard(lock);
    if (trace.empty() || trace.back() != event) trace.push_back(event);
    return false;
  });
  action();
  os::Set_File_Hook(nullptr);
  return std::exchange(trace, {});
}

// The mark is on the disk first, then all the data, and then the files of `last`, one after the other.
void Expect_Flushed_In_Order(const Strings& trace, const Strings& last) {
  Strings ending;
  for (const std::string& file : last) ending.insert(ending.end(), {"write " + file, "flush " + file});
  ASSERT_GT(trace.size(), ending.size() + 2);
  const auto data_end = trace.end() - ending.size();
  EXPECT_THAT(Strings(trace.begin(), trace.begin() + 2), ElementsAre("write header.np", "flush header.np"));
  EXPECT_THAT(Strings(data_end, trace.end()), ElementsAreArray(ending));

  std::set<std::string> unflushed;
  // A write after a flush makes the file unflushed again, so what counts is a flush after the last
  // write. "write " and "flush " both have 6 characters.
  for (const std::string& event : std::span(trace.begin(), data_end)) {
    unflushed.erase(event.substr(6));
    if (event.starts_with("write")) unflushed.insert(event.substr(6));
  }
  EXPECT_THAT(unflushed, testing::IsEmpty());
}

TEST_F(Saving, TheMarksAndTheDataReachTheDiskInTheirOrder) {
  Create_Small_Ring();
  Open_Database();
  EXPECT_THAT(Trace_Of([] {
                Add_Story(kStory);
                EXPECT_EQ(Save_Cur_Pack(), 0);
              }),
              ElementsAre("write np0"));
  Expect_Flushed_In_Order(Trace_Of([] { EXPECT_EQ(Save_DB(0), 0); }), {"header.np"});
  // The new header has to be on the disk before the ring position moves to the next pack. The last
  // write of header.np clears the mark, so a stop at any earlier step leaves it set.
  Expect_Flushed_In_Order(Trace_Of([] { Roll_Pack({kStory}); }), {"glob1.dic", "glob1.dic", "glob1.dic", "header.np",
                                                                  "fldbms.knt", "curperm.np", "header.np"});
}

struct SaverFailure {
  const char* failing;
  const char* slow;  // fails too, but later
  int extra_blocks;
  int result;
  const char* message;
};

// Whether the slow write had ended when the rollover did.
bool Rollover_Waits(const SaverFailure& failure) {
  // The hook can reach only statics. `has_ended` is not reset, so each call needs a fresh child.
  // It is read when the rollover has returned: without waiting, the slow write would still be in
  // its 100 ms sleep.
  static const SaverFailure* files;
  static std::atomic<bool> has_ended;
  files = &failure;
  os::Set_File_Hook([](os::FileOp op, const std::string& path) {
    if (op != kWrite || !path.ends_with(files->slow)) return op == kWrite && path.ends_with(files->failing);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return has_ended = true;
  });
  EXPECT_EQ(Pack_Rollover(), failure.result);
  os::Set_File_Hook(nullptr);
  return has_ended;
}

TEST_F(Saving, AFailingRolloverWaitsForItsSaversAndLogsTheFirstFailure) {
  const SaverFailure cases[] = {
      {"cdict.np", "subj.idx", 0, -5, "Pack_Rollover failed at Write_Thread #9 <rc=-5>"},
      {"none", "cdict.np", 1, -11, "Convert_Local() failed, ndbufs=1,2, ndrefs=1,1!"},
      {"np0", "time.idx", 0, -5, "Pack_Rollover failed at Write_Thread #1 <rc=-5>"},
  };
  for (const SaverFailure& c : cases) {
    SCOPED_TRACE(c.failing);
    Create_Small_Ring();
    In_Child([&] {
      Open_And_Fill(0);
      cur_pack_hdr->lgdbf += c.extra_blocks;
      EXPECT_TRUE(Rollover_Waits(c));
      EXPECT_THAT(Logged_Errors(), ElementsAre(std::string("--ERROR--  ") + c.message));
      // Only the last failure comes before the conversion.
      EXPECT_EQ(Pack_Rollover(), &c == &cases[2] ? 0 : c.result);
    });
  }
  Expect_Next_Open_Finds({{0, 0}});
}

TEST_F(Saving, SaysWhichFilesTheBackupSetLacks) {
  Create_Small_Ring();
  Add_Backup_Set();
  Open_Database();
  const auto please_copy = [](std::string file) {
    return "--ERROR--  Please copy the file " + file + " from data to backup directory!\n";
  };
  Arm_Fault({{kOpen}, "backup/curperm.np"});
  EXPECT_EQ(Save_DB(0), -108);
  EXPECT_THAT(Logged_Errors(), ElementsAre(please_copy("curperm.np"), please_copy("header.np")));

  Write_File("DB.LOG", "");
  Add_Story(kStory);
  // From here on the Backup header cannot be written. A plain checkpoint still returns 0, the
  // mirrored one and the rollover return -105, and the request to copy the file is logged only
  // once.
  Arm_Fault({{kWrite}, "backup/header.np", 1, Fault::kFailFromThenOn});
  EXPECT_EQ(Save_DB(0), 0);
  EXPECT_EQ(Save_DB(-1), -105);
  EXPECT_EQ(Pack_Rollover(), -105);
  EXPECT_THAT(Logged_Errors(), ElementsAre(please_copy("header.np")));
}

}  // namespace
