// One after the other, the writes and flushes of a save or a rollover end the process, or fail.
#include <gmock/gmock.h>

#include <filesystem>
#include <thread>

#include "lifecycle/rollover.h"
#include "lifecycle/saving.h"
#include "store/errors.h"
#include "store/file_io.h"
#include "store/locks.h"
#include "store/pack_header.h"
#include "tests/faults/ring_contents.h"
#include "tests/faults/snapshot.h"
#include "tests/faults/trials.h"

namespace {

using enum os::FileOp;
using testing::AnyOf;

constexpr uint16_t kSavedBefore = 5;  // of the current pack's stories

// Before the save, rollovers_before full packs have gone by, which makes rollovers_before % packs
// the current pack.
struct Save {
  int (*run)();
  uint16_t packs;
  uint16_t rollovers_before;
};

int Checkpoint() { return Save_DB(0); }
int Mirrored_Checkpoint() { return Save_DB(-1); }

// Five rollovers in 4 packs leave pack 1 current, and the next rollover reuses pack 2, which still
// holds old stories. With none before, pack 1 comes next and is still empty. Nine in 5 packs leave
// pack 4 current, so the rollover wraps round to pack 0.
constexpr Save kQuickSave{Save_Cur_Pack, 4, 5}, kCheckpoint{Checkpoint, 4, 5},
    kMirroredCheckpoint{Mirrored_Checkpoint, 4, 5}, kFirstRollover{Pack_Rollover, 4, 0}, kRollover{Pack_Rollover, 4, 5},
    kOddWrap{Pack_Rollover, 5, 9};

struct Sweep {
  const char* name;
  Save save;
  Fault fault;
  int answer = 0;  // of the save that the fault has made fail

  bool Has_Backup() const { return fault.path_part == "/copy/"; }
};

// The locks are recursive, so it takes another thread to tell.
void Expect_No_Lock_Held() {
  std::thread([] {
    RingWriter ring;
    // Each guard lets go before the next is taken. A lock that was left behind blocks this thread,
    // and join() with it, until the alarm set by Limit_Time ends the process and the trial fails
    // on its exit code.
    for (const HMTX mutex : {rollover_gate, hLinkSem, new_pack_mtx, cur_pack_mtx, bkup_mtx}) MutexGuard lock(mutex);
    for (const FILESLOT& slot : file_slot) MutexGuard lock(slot.mutex);
  }).join();
}

// Each trial uses several processes: Save_Under runs the save with the fault armed, and
// Expect_Recovery then opens what is left in the files. The parent only restores files and
// compares exit codes and output.
class SaveFaultTest : public MarkedRingTest, public testing::WithParamInterface<Sweep> {
 protected:
  void SetUp() override {
    Create_Ring(save_.packs, First(before_ + kSavedBefore));
    if (!GetParam().Has_Backup()) return;
    // Copied after the ring has been saved, so main files and backup start out alike.
    std::filesystem::copy("data", "copy");
    setenv("BACKUP", Path("copy").c_str(), 1);
  }

  std::span<const sample::Story> First(size_t count) const { return std::span(stories_).first(count); }

  // Fills the current pack and saves it. After a failure it tries again, as a server would.
  Outcome Save_Under(const Fault& fault) const {
    return Run_Child([&] {
      Limit_Time();
      Open_Database();
      for (const sample::Story& story : First(before_ + kSmallPack).subspan(before_ + kSavedBefore)) Add_Story(story);
      // Armed only after the seven stories are in, so that just the operations of the save itself
      // are counted and hit.
      Arm_Fault(fault);
      EXPECT_EQ(save_.run(), fault.nth == 0 ? 0 : GetParam().answer);
      Print_Fault_Count();
      Expect_No_Lock_Held();
      // Once a rollover has left this flag set, a further save has to be refused. Otherwise a
      // fault that struck only once must let the same save succeed at the second try, and the line
      // printed then tells the parent to expect the complete result.
      if (rollover_error) {
        EXPECT_NE(Save_DB(0), 0);
      } else if (fault.nth != 0 && fault.effect == Fault::kFailOnce) {
        EXPECT_EQ(save_.run(), 0);
        std::puts(kSavedAfterAll);
      }
    });
  }

  // What an open may find, given the two packs that were at stake.
  RingContents Allowed_Contents(bool completed) const {
    // Reads Stories_In and cur_pack, so the database must be open and not yet changed. For five
    // rollovers in 4 packs, saved is 1 and reused is 2.
    const uint16_t saved = save_.rollovers_before % save_.packs, reused = Pack_After(saved), kept = Stories_In(saved);
    const bool rolls = save_.run == Pack_Rollover;
    // After a quick save the next open is expected to find the five stories of the last
    // checkpoint, whether or not the save got to its end.
    if (save_.run == Save_Cur_Pack) {
      EXPECT_EQ(kept, kSavedBefore);
    } else if (completed) {
      EXPECT_EQ(kept, kSmallPack);
      EXPECT_EQ(cur_pack, rolls ? reused : saved);
    }
    // The pack may be lost, be as it was before or be complete, but a count in between, such as 8,
    // is a failure.
    EXPECT_THAT(kept, AnyOf(0, kSavedBefore, kSmallPack));
    EXPECT_THAT(cur_pack, AnyOf(saved, rolls ? reused : saved));

    RingContents contents = Contents_After(First(before_ + kSmallPack), save_.packs);
    // The expectations above do not stop the function, so min() keeps first() within the span when
    // the count is too high.
    contents[saved] = contents[saved].first(std::min(kept, kSmallPack));
    // A rollover gives up the old stories of the pack it moves to. They may be gone once the ring
    // has moved on or the pack has been emptied; in any other state all of them must still be
    // there.
    if (rolls && (cur_pack == reused || Stories_In(reused) == 0)) contents.erase(reused);
    return contents;
  }

  // What the fault has left in the files may show only when the next pack is folded into the dictionary.
  void Carry_On(RingContents contents) const {
    // An empty current pack gets the last twelve stories first, so that the rollover has something
    // to fold in.
    if (Stories_In(cur_pack) == 0) {
      contents[cur_pack] = std::span(stories_).last(kSmallPack);
      for (const sample::Story& story : contents[cur_pack]) Add_Story(story);
    }
    ASSERT_EQ(Pack_Rollover(), 0);
    // By now cur_pack is the pack after the one just filled, and its old stories went with the
    // rollover.
    contents.erase(cur_pack);
    Expect_Contents(contents);
  }

  void Expect_Recovery(bool completed) const {
    In_Child([&] {
      Limit_Time();
      Open_Database();
      const RingContents contents = Allowed_Contents(completed);
      Expect_Contents(contents);
      Carry_On(contents);
    });
  }

  void Expect_Usable_Backup() const {
    In_Child([&] {
      Limit_Time();
      setenv("NPDIR", Path("copy").c_str(), 1);
      // The copy is now the main database, so it must not be named as its own backup as well.
      unsetenv("BACKUP");
      Open_Database();
      Expect_Contents(Allowed_Contents(false));
    });
  }

  static constexpr char kSavedAfterAll[] = "Saved after all";

  // The order of these members counts, since before_ is computed from save_ and stories_ from
  // before_. Of the two extra packs of stories, the first fills the current pack and the second is
  // kept for Carry_On.
  const Save save_ = GetParam().save;
  const size_t before_ = save_.rollovers_before * kSmallPack;
  const std::vector<sample::Story> stories_ = Marked_Stories(before_ + 2 * kSmallPack);
};

TEST_P(SaveFaultTest, CostsAtMostThePacksAtStake) {
  const Snapshot start;
  Sweep_Operations([&](int nth) {
    start.Restore();
    Fault fault = GetParam().fault;
    fault.nth = nth;
    const Outcome outcome = Save_Under(fault);
    EXPECT_EQ(outcome.exit_code, nth != 0 && fault.effect == Fault::kEndProcess ? kExitAtFault : 0) << outcome.output;
    // The backup is looked at first, because Expect_Recovery adds stories and rolls over with
    // BACKUP still set.
    if (GetParam().Has_Backup()) Expect_Usable_Backup();
    Expect_Recovery(nth == 0 || outcome.output.find(kSavedAfterAll) != std::string::npos);
    return outcome.output;
  });
}

// To the process that comes next, an end at a flush looks like one at the write after it.
const Fault kKill{.ops = {kWrite}, .path_part = "/data/", .effect = Fault::kEndProcess};
// Here the process lives on and sees the error, so failing flushes are tried as well as failing
// writes.
const Fault kMainFails{.ops = {kWrite, kFlush}, .path_part = "/data/"};
const Fault kMainFull{.ops = {kWrite}, .path_part = "/data/", .effect = Fault::kFailFromThenOn};
const Fault kBackupFails{.ops = {kWrite, kFlush}, .path_part = "/copy/"};
const Fault kBackupGone{.ops = {kOpen}, .path_part = "/copy/", .effect = Fault::kFailFromThenOn};

const Sweep kSweeps[] = {
    {"KillInQuickSave", kQuickSave, kKill},
    {"KillInCheckpoint", kCheckpoint, kKill},
    {"KillInFirstRollover", kFirstRollover, kKill},
    {"KillInRollover", kRollover, kKill},
    {"KillInOddWrap", kOddWrap, kKill},
    {"MainFailsInQuickSave", kQuickSave, kMainFails, kErrWrite},
    {"MainFailsInCheckpoint", kCheckpoint, kMainFails, kErrWrite},
    {"MainFailsInOddWrap", kOddWrap, kMainFails, kErrWrite},
    {"MainFullInMirroredCheckpoint", kMirroredCheckpoint, kMainFull, kErrWrite},
    {"BackupFailsInCheckpoint", kCheckpoint, kBackupFails, kErrBackupWrite},
    {"BackupFailsInMirroredCheckpoint", kMirroredCheckpoint, kBackupFails, kErrBackupWrite},
    {"BackupFailsInOddWrap", kOddWrap, kBackupFails, kErrBackupWrite},
    {"BackupGoneInRollover", kRollover, kBackupGone, kErrBackupOpen},
};
// The row names become test names, so they have to be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(, SaveFaultTest, testing::ValuesIn(kSweeps), kRowName);

}  // namespace
