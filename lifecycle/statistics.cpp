/*
 * Builds a text report on the current pack and prints it or appends it to a file, holding
 * stats_mtx from start to end so that two reports cannot mix. Report joins the pack's counters, a
 * view of the feeds and, on some occasions, the dictionary's counters. The detailed view goes once
 * through the stories, subject postings and word postings, and credits each to a feed through the
 * bitmaps in cur_src_bms.
 */
#include "lifecycle/statistics.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <span>
#include <string>

#include "platform/clock.h"
#include "platform/directory.h"
#include "platform/file.h"
#include "services/log.h"
#include "services/text.h"
#include "store/config.h"
#include "store/cur_tables.h"
#include "store/gdict.h"
#include "store/locks.h"
#include "store/story_text.h"
#include "store/user_maps.h"

namespace {

constexpr char kStatsName[] = "NP_STAT.DAT", kOldStatsName[] = "NP_STAT.ODT";
// Indexed by StatsOccasion, so the order and number of names must follow that enumeration.
constexpr const char* kOccasionNames[] = {"Screen Output",  "Save on Exit",  "On Line Save",
                                          "Pack Roll Over", "Keyboard-Misc", "Startup"};

struct FeedFigures {
  unsigned long text_size, postings;
  uint16_t subjects, word_stories, distinct_words;
};

// The last entry takes the stories of no feed.
using AllFigures = std::array<FeedFigures, kFeedSlots + 1>;

uint16_t Feed_Of(uint16_t story) {
  // A number beyond the pack would read past the end of a bitmap. It gets the same answer as a
  // story that no bitmap has, since find_if then stops at kFeedSlots.
  if (story >= kPackStories) return kFeedSlots;
  return std::find_if(cur_src_bms, cur_src_bms + kFeedSlots,
                      [=](const uint8_t* bits) { return Test_Bit(bits, story); }) -
         cur_src_bms;
}

// For postings in stories 4, 4, 7 of one feed this adds 3 to postings, 2 to word_stories and 1 to
// distinct_words. The comparison with the previous story needs the postings of one story to be
// adjacent; previous lives outside the lambda so that it carries over from run to run.
void Count_Word(const WORDREF& head, AllFigures& figures) {
  bool is_seen[kFeedSlots + 1] = {};
  int previous = -1;
  For_Each_Cur_Run(kLgKind, head, [&](const uint16_t* stories, const uint16_t*, int n) {
    for (const uint16_t story : std::span(stories, n)) {
      const uint16_t feed = Feed_Of(story);
      ++figures[feed].postings;
      figures[feed].word_stories += story != previous;
      figures[feed].distinct_words += !is_seen[feed];
      is_seen[feed] = true;
      previous = story;
    }
    return true;
  });
}

AllFigures Count_By_Feed(const PACKHDR& hdr) {
  AllFigures figures{};
  for (uint16_t story = 0; story < hdr.stor; ++story) {
    // A story's length comes from its own slot and the next, so the entry behind the last story is
    // read too.
    figures[Feed_Of(story)].text_size += Record_Length(slot_tab[story], slot_tab[story + 1]);
  }
  for (const SUBJREF posting : std::span(cur_subj_refs, hdr.subj)) ++figures[Feed_Of(posting.story)].subjects;
  for (const WORDREF& head : std::span(lg_refs, hdr.lgref)) Count_Word(head, figures);
  return figures;
}

// A 0 in FeedIdMap means that the slot has no feed, and gives an empty name.
const char* Slot_Name(uint16_t slot) { return FeedIdMap[slot] ? Feed_Name[FeedIdMap[slot]] : ""; }

std::string Feed_Table() {
  const AllFigures figures = Count_By_Feed(*cur_pack_hdr);
  std::string text = "\nFd  Nsty  TextSize  Nsubj  Nlgwrd\n==  ====  ========  =====  ======\n";
  // The loop stops before the extra entry, so stories of no feed do not appear in the table.
  for (uint16_t slot = 0; slot < kFeedSlots; ++slot) {
    const uint16_t stories = Bm_Count(cur_src_bms[slot]);
    if (stories == 0) continue;
    const FeedFigures& feed = figures[slot];
    text += Format("%2.2s  %4u  %8lu  %5u  %5u(%u,%lu)\n", Slot_Name(slot), stories, feed.text_size, feed.subjects,
                   feed.word_stories, feed.distinct_words, feed.postings);
  }
  return text + '\n';
}

std::string Feed_List() {
  constexpr int kPerLine = 7;
  std::string text;
  for (uint16_t slot = 0, listed = 0; slot < kFeedSlots; ++slot) {
    const uint16_t stories = Bm_Count(cur_src_bms[slot]);
    if (stories == 0) continue;
    text += Format("[%2.2s,%4d]  ", Slot_Name(slot), stories);
    // Only listed feeds count towards the line, so skipped slots leave no gaps.
    if (++listed % kPerLine == 0) text += '\n';
  }
  return text + '\n';
}

std::string Pack_Section(const PACKHDR& h) {
  return Format(
      "pk# txtsize stor dt time subj syms lsym lwrd lbyte gwrd lgdbf cwrd cdbuf stptb\n"
      "=== ======= ==== == ==== ==== ==== ==== ==== ===== ==== ===== ==== ===== =====\n"
      "%3u %7ld %4u %2u %4u %4u %4u %4u %4u %5u %4u %5u %4u %5u %5u\n",
      cur_pack, long{h.txtsize}, h.stor, h.dt, h.time, h.subj, h.syms, h.lsym, h.lwrd, h.lbyte, h.gwrd, h.lgdbf, h.cwrd,
      h.cdbuf, h.stptb);
}

std::string Dictionary_Section(const GDICT_HDR& h) {
  return Format(
      "\tGDICT STATISTICS\n"
      "nsyms  sroot  ngword  groot ngsect  ngwbyte\n"
      "=====  =====  ======  ===== ======  =======\n"
      "%5u  %5u  %6u  %5u  %6u  %7u\n",
      h.nsyms, h.sroot, h.ngword, h.groot, h.ngsect, h.ngwbyte);
}

std::string Report(int occasion) {
  const os::LocalTime now = os::Local_Time();
  std::string text = Format("\n\n\tDB STATISTICS/%s    %u:%2.2u:%2.2u -- %u/%2.2u/%u\n", kOccasionNames[occasion],
                            now.hour, now.minute, now.second, now.month, now.day, now.year);
  text += Pack_Section(*cur_pack_hdr);
  // The detailed table needs detail_stats as well. A keyboard request gets it only in maintenance
  // mode, and every other occasion but the rollover gets the short list.
  const bool wants_detail = occasion == kPackRollOver || (occasion == kKeyboardMisc && db_mode == kMaintenanceMode);
  text += detail_stats == 1 && wants_detail ? Feed_Table() : Feed_List();
  text += '\n';
  if (Is_One_Of(occasion, kSaveOnExit, kPackRollOver, kStartup)) text += Dictionary_Section(gdict_hdr);
  return text + '\n';
}

}  // namespace

void Write_DB_Stats(int occasion) {
  if (occasion < kScreenOutput || occasion > kStartup) return;
  MutexGuard lock(stats_mtx);
  if (occasion == kScreenOutput) {
    std::fputs(Report(occasion).c_str(), stdout);
    return;
  }
  // The results are ignored because neither file need exist yet; the open below creates a missing
  // one.
  if (occasion == kPackRollOver && cur_pack == 0) {
    os::Remove(kOldStatsName);
    os::Rename(kStatsName, kOldStatsName);
  }
  const os::FileGuard file(os::Open(kStatsName, "a+"));
  if (!file) return Log_Error(Format("Failed to Open/Create %s\n", kStatsName).c_str());
  os::Write_Text(file.get(), Report(occasion));
}
