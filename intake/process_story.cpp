/*
 * Takes one story from the input buffer to a stored, indexed entry of the current pack.
 * Process_Story resets the per-story flags and classifies the headline; then Post_Story parses the
 * fields and builds the text in story_buf, and Store_Story saves that text, numbers the story and
 * links it to its take chain or older version. The steps talk through shared state: Cur_Feed,
 * story_class, no_scan, the symbol and subject lists, and db_len_btext, the length of what
 * story_buf holds. A failure is remembered in story_left_behind, so that what was posted can be
 * withdrawn.
 */
#include "intake/process_story.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "intake/field_postings.h"
#include "intake/new_story.h"
#include "intake/story_parts.h"
#include "intake/story_state.h"
#include "intake/withdrawal.h"
#include "intake/word_indexer.h"
#include "services/values.h"
#include "store/errors.h"
#include "store/locks.h"
#include "store/savers.h"
#include "store/take_chains.h"
#include "store/text_buffer.h"
#include "store/text_codec.h"
#include "store/user_maps.h"
#include "store/write_threads.h"
#include "vocab/words.h"

namespace {

using std::string_view;

constexpr string_view kLineEnd = "\r\n", kEmptyLine = "\r\n\r\n";
constexpr string_view kIntckrLabel = ":INTCKR:", kTickerLabel = ":TICKER:", kSubjectLabel = ":SUBJECT:";

// The most bytes of story_buf that are sure to fit a record, also when the text is stored as it is.
constexpr int kMaxStoredBytes = kMaxRecordBytes - sizeof(TextSizes);

// One story on its way through the steps below. intckr points into the caller's text, so it lives
// no longer than that buffer, and header is the caller's own, changed in place.
struct Story {
  const Stybuf* text;
  Stybuf_Header parts;
  Story_Header* header;
  char seq_line[48] = "";
  string_view intckr = {};  // the ticker field as it came
};

bool Matches_Profile_Of_User_0(const Story_Header& header) {
  return std::ranges::any_of(User_Profiles[0],
                             [&](uint16_t profile) { return profile != kNone && Test_Bit(header.prfbits, profile); });
}

void Classify_Story(const Story_Header& header) {
  no_scan = no_scan_all == 1;
  // Set before Classify_Headline, which compares it with skiptxtc_until.
  story_date = Date_Number(header.dbtime);
  story_class = keep_numbers ? kNoNumberTest : kDigitsWithoutCapitals;
  const int headline_class = Classify_Headline(header.headline);
  if (headline_class == kFirstLineOnly) no_scan = 1;
  if (headline_class == kWithoutNumbers) story_class = kAnyDigit;
  // keep_numbers lifts the number test; a match with a profile of user 0 brings back the ordinary
  // one, but not for a story cut to its first line or already set to kAnyDigit.
  if (story_class == kNoNumberTest && !no_scan && Matches_Profile_Of_User_0(header)) {
    story_class = kDigitsWithoutCapitals;
  }
}

void Prepare_Optional_Lines(Story& story) {
  constexpr size_t kMaxIntckrLength = 120;
  const Stybuf_Header& parts = story.parts;
  if (Seq_Line_On) {
    std::snprintf(story.seq_line, sizeof story.seq_line, ":SEQ: %2.2s %05u %s %s\r\n", Feed_Name[Cur_Feed], parts.seq,
                  parts.priority ? "Priority" : "", parts.temporary ? "Temporary" : "");
  }
  if (const string_view field = Field_Text(story.text + parts.tkr_off, parts.tkr_len);
      Intckr_On && field.starts_with(kTickerLabel)) {
    story.intckr = field.substr(kTickerLabel.size(), kMaxIntckrLength);
    while (!story.intckr.empty() && Is_Line_End(story.intckr.back())) story.intckr.remove_suffix(1);
  }
}

int Post_Fields(const Story& story) {
  // The lists outlive a story, so the names of the last one must go first.
  story_syms.Clear();
  story_subjs.Clear();
  const Stybuf_Header& parts = story.parts;
  if (parts.subj_len > 0 && Parse_Subject_Field(story.text + parts.subj_off, parts.subj_len) < 0) return kErrPackFull;
  return Parse_Ticker_Field(story.text + parts.tkr_off, parts.tkr_len) < 0 ? kErrPackFull : 0;
}

bool Has_Intckr_Line(const Story& story) { return !story.intckr.empty() && !story_syms.Text().empty(); }

// The tickers that the text itself may add are not known yet. story_buf has room for them, and the text saver has the
// last word.
bool Is_Too_Long(const Story& story) {
  constexpr size_t kLabelsAndEnds = 28;
  const Stybuf_Header& parts = story.parts;
  const size_t intckr_line = Has_Intckr_Line(story) ? kIntckrLabel.size() + story.intckr.size() + kLineEnd.size() : 0;
  return parts.hl_len + parts.body_len + parts.page_len + story_subjs.Text().size() + story_syms.Text().size() +
             std::strlen(story.seq_line) + intckr_line + kLabelsAndEnds >=
         kMaxRecordBytes;
}

// db_len_btext counts the NUL.
void Append(std::initializer_list<string_view> pieces) {
  // Points at the closing NUL, which the first piece overwrites: "AB" has db_len_btext 3, and
  // adding CR LF makes it 5. Room is not checked here.
  char* end = story_buf + db_len_btext - 1;
  for (const string_view piece : pieces) end += piece.copy(end, piece.size());
  *end = '\0';
  db_len_btext = end - story_buf + 1;
}

void Put_Indexed_Text(const Story& story) {
  Put_Headline(story.text);
  const string_view headline = story_buf;
  db_len_btext = headline.size() + 1;
  // "Title" with CR LF gets one more line end and so an empty line behind it; without a headline
  // the empty line is put in whole.
  if (!headline.ends_with(kEmptyLine)) Append({story.parts.hl_len > 0 ? kLineEnd : kEmptyLine});
  Put_Issuer_Lines(story.text);
  // Put_Issuer_Lines finds the end by the NUL and leaves db_len_btext alone, so the length is
  // counted anew.
  db_len_btext = std::strlen(story_buf) + 1;
}

void Put_Field_Lines(const Story& story) {
  Append({story.seq_line, Field_Text(story.text + story.parts.page_off, story.parts.page_len)});
  if (Has_Intckr_Line(story)) Append({kIntckrLabel, story.intckr, kLineEnd});
  if (!story_syms.Text().empty()) Append({kTickerLabel, story_syms.Text(), kLineEnd});
  if (!story_subjs.Text().empty()) Append({kSubjectLabel, story_subjs.Text(), kLineEnd});
}

// Posts the story's subjects, symbols and words, and builds its stored text.
int Post_Story(const Story& story) {
  MutexGuard lock(cur_pack_mtx);
  // Comes first because the length check needs the lists it fills, and for feed 56 Put_Headline
  // looks up slug codes among the subjects.
  if (const int rc = Post_Fields(story)) return rc;
  if (Is_Too_Long(story)) return kErrNoRoom;
  Put_Indexed_Text(story);
  if (const int rc = Index_Story_Words(story_buf, db_len_btext - 1)) return rc;
  // Added after indexing, so these lines are not passed to the word indexer, and the ticker line
  // can hold symbols found in the text.
  Put_Field_Lines(story);
  return 0;
}

// The extra part is left out when only the rest fits.
bool Append_Emlnm_Block(const Story& story) {
  // One more than the bytes left, because the fit tests here and in Copy_Story_EMLNM are strict:
  // with 50 bytes left room is 51, and a block of 50 still goes in.
  const int room = kMaxStoredBytes + 1 - db_len_btext - int{sizeof kEmlnmKind};
  if (room <= kEmlnmHeadBytes) return false;
  uint8_t* const block = reinterpret_cast<uint8_t*>(story_buf) + db_len_btext;
  uint8_t* const copy = block + sizeof kEmlnmKind;
  Store_Unaligned(block, kEmlnmKind);
  std::memcpy(copy, &story.parts, kEmlnmHeadBytes);
  uint16_t length = Copy_Story_EMLNM(story.text, copy, kEmlnmHeadBytes, room);
  if (length == kNone) return false;
  if (const uint16_t extra = story.parts.xtra_len; extra > 0 && length + extra < room) {
    std::memcpy(copy + length, story.text + story.parts.xtra_off, extra);
    length += extra;
  }
  // Raised only when the block is complete, so a failure above leaves the text at its old length.
  db_len_btext += sizeof kEmlnmKind + length;
  return true;
}

void Build_Story_Rec(const Story& story) {
  // In ":SEQ: XX 00042 " the number starts at 9, and its five digits and the blank make 6. The
  // headline becomes "00042 Title", and its last six bytes no longer fit.
  constexpr size_t kSeqNumberAt = 9, kSeqPrefixLength = 6;
  const size_t prefix = Seq_Line_On ? kSeqPrefixLength : 0;
  // link_prev keeps its 0xFF bytes unless Store_Story puts in an older version; there it is
  // compared with kNoStory.
  std::memset(&story_rec, 0xFF, sizeof story_rec);
  std::memcpy(story_rec.headline, story.seq_line + kSeqNumberAt, prefix);
  std::memcpy(story_rec.headline + prefix, story.header->headline, kHeadlineBytes - prefix);
  std::memcpy(story_rec.prfbits, story.header->prfbits, kProfileBitsBytes);
  std::memcpy(story_rec.link_key, story.parts.link_key, kLinkKeyBytes);
  story_rec.dbtime = story.header->dbtime;
  story_rec.feed = Cur_Feed;
  story_rec.date = story.parts.date;
  story_rec.story_key = Make_Story_Key(Cur_Feed, story.parts.seq);
  story_rec.ref = story.parts.ref;
  story_rec.ref_key = Make_Story_Key(Cur_Feed, story.parts.ref_seq);
}

int Store_Story(const Story& story, STORYADDR older, const uint8_t* emlnm) {
  const Stybuf_Header& parts = story.parts;
  const bool may_be_take = no_scan_all == 0 && older.pack == kNoPack;
  const int chain = may_be_take ? Find_Link_Chain(parts.feed, parts.link_key, parts.more != 0) : kNotLinked;
  const STORYADDR at{cur_pack, cur_pack_hdr->stor};
  const bool with_emlnm = chain != kNotLinked && emlnm;
  if (with_emlnm && !Append_Emlnm_Block(story)) {
    std::printf("-- ERROR -- Copy_Story_EMLNM() failed for story (%u,%u) db_len_btext=%u\n", at.pack, at.story,
                db_len_btext);
  }

  // Waking the saver's thread and waiting for it would take longer than its work.
  Run_Saver_Here(kTextSaver, kSaveLocked);
  Build_Story_Rec(story);
  // Written before Index_New_Story can refuse, so the address holds good only when the story was
  // stored.
  story.header->pack = at.pack;
  story.header->story = at.story;
  if (older.pack != kNoPack && Is_Stored(older)) story_rec.link.link_prev = older;
  if (const int rc = Index_New_Story(&story_rec, story_rec.story_key, parts.temporary)) return rc;

  // The older version is touched only now, so that a refusal leaves it pointing where it did.
  if (story_rec.link.link_prev != kNoStory) Link_Stories(&story_rec, older, at);
  Add_Story_Link(chain, parts.feed, Minute_Of_Day(story_rec.dbtime), parts.link_key, at.pack, at.story, parts.more != 0,
                 emlnm);
  // Done last: after kErrPackFull the caller offers the story again, and a number put in earlier
  // would then be put in twice.
  if (Seq_Line_On) std::memcpy(story.header->headline, story_rec.headline, kHeadlineBytes);
  return with_emlnm ? kStoredWithEmlnm : 0;
}

}  // namespace

int Process_Story(const Stybuf* text, Story_Header* story_hdr, const Stybuf* stybuf, const STORYADDR* older,
                  const uint8_t* emlnm) {
  if (rollover_error) return rollover_error;
  stpa_subject = story_class = no_scan = more_seen = 0;
  if (cur_pack_hdr->stor >= std::min(kPackStories, max_pack_stories) || cur_pack_hdr->time >= kTimeEntries) {
    return kErrPackFull;
  }
  Cur_Feed = story_hdr->feed;
  if (feed_slot[Cur_Feed] >= kFeedSlots) return kErrBadArgument;
  // Must come before anything is posted: the refused story did not raise stor, so in the same pack
  // this one gets the same number and would inherit its postings.
  if (story_left_behind) Withdraw_Unfinished_Story();

  Story story{text, Load_Unaligned<Stybuf_Header>(stybuf), story_hdr};
  Classify_Story(*story_hdr);
  Prepare_Optional_Lines(story);
  int rc = Post_Story(story);
  if (rc == 0) rc = Store_Story(story, *older, emlnm);

  // A full pack is as a rule rolled over next, so what it has taken of the story can stay until another is offered.
  story_left_behind = rc < 0;
  if (story_left_behind && rc != kErrPackFull) Withdraw_Unfinished_Story();
  return rc;
}
