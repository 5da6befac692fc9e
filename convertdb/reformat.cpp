/*
 * Rearranges an expanded old story into the present story buffer: header, headline, body, then the
 * page, ticker and subject lines. Make_Stybuf splits the text with Get_Story_Line, collects the
 * labelled lines in FieldLine objects and the rest in an Assembly. The result grows in cv_story
 * and is copied over the old text at the end. It relies on cv_hdr and the text in cv_stybuf
 * belonging to the same story.
 */
#include "convertdb/reformat.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "convertdb/old_reader.h"
#include "services/values.h"
#include "store/errors.h"
#include "vocab/tokens.h"

namespace {

using std::string_view;

using LineBuffer = char[kMaxLineLength + 1];

// The last line of one kind; such lines are no part of the body.
struct FieldLine {
  string_view label;
  LineBuffer text;
  uint16_t length = 0;

  bool Take(string_view line) {
    // The label stays in the text and counts in the length.
    if (line.starts_with(label)) length = line.copy(text, kMaxLineLength);
    return line.starts_with(label);
  }
};

// The new text grows in cv_story, since the old one still lies in its place.
class Assembly {
 public:
  // Offsets count from the start of the story buffer, header included. So no part has offset 0,
  // and Add_Field can use 0 for a missing line.
  uint16_t Next_Offset() const { return sizeof(Stybuf_Header) + size_; }
  void Add(string_view text) { size_ += text.copy(cv_story + size_, text.size()); }
  void Add_Nul() { cv_story[size_++] = '\0'; }

  // Answers the line's offset, or 0 when there was none.
  uint16_t Add_Field(const FieldLine& field) {
    Add({field.text, field.length});
    return field.length == 0 ? 0 : Next_Offset() - field.length;
  }
  void Copy_To(char* out) const { std::memcpy(out, cv_story, size_); }

 private:
  size_t size_ = 0;
};

void Fill_Story_Header() {
  cv_story_header = {};
  cv_story_header.dbtime = cv_hdr.dbtime;
  std::memcpy(cv_story_header.headline, cv_hdr.headline, kHeadlineBytes);
  cv_story_header.feed = cv_hdr.feed;
  std::memcpy(cv_story_header.prfbits, cv_hdr.prfbits, kProfileBitsBytes);
}

Stybuf_Header Header_Without_Parts(uint16_t old_story) {
  Stybuf_Header header{};
  uint16_t seq;
  Split_Story_Key(cv_hdr.story_key, &header.feed, &seq);
  header.seq = seq;
  header.dbtime = cv_hdr.dbtime;
  header.date = cv_hdr.date;
  header.temporary = Test_Bit(cv_buf->header.tmp_bm, old_story);
  return header;
}

// Empty when the text ends first.
string_view Headline_Part(const char* text) {
  LineBuffer line;
  for (const char* end = text; Get_Story_Line(&end, line) > 0;) {
    // Get_Story_Line takes a whole run of line ends with its line, so the blank line shows at the
    // end of what has been read: "Title\r\n\r\nBody" gives the first 9 characters. The line ends
    // belong to the headline.
    if (string_view(text, end).ends_with("\r\n\r\n")) return {text, end};
  }
  return {};
}

}  // namespace

// Copies one line with the line ends after it, moves the source past it and answers the length,
// which is 0 at the end of the text. The line buffer needs kMaxLineLength + 1 bytes.
int Get_Story_Line(const char** source, char* line) {
  const char* const text = *source;
  size_t length = std::strcspn(text, "\r\n");
  string_view line_break;
  if (length < kMaxLineLength) {
    while (length < kMaxLineLength && Is_Line_End(text[length])) ++length;
  } else {
    // A line that is too long is cut behind its last character that is not part of a word, so that
    // no word is split.
    for (length = kMaxLineLength; length > 0 && Is_Word_Char(text[length - 1]);) --length;
    if (length == 0) {
      // One word fills the whole line and has to be split, with a line end put in. Were the limit
      // 80, 200 letters in a row would begin with a line of 78 letters and the two added
      // characters.
      line_break = "\r\n";
      length = kMaxLineLength - line_break.size();
    }
  }
  std::memcpy(line, text, length);
  *source += length;
  // The added line end is not in the source, so it is counted after the source has moved on.
  length += line_break.copy(line + length, line_break.size());
  line[length] = '\0';
  return length;
}

int Make_Stybuf(uint16_t old_story) {
  char* const text = cv_stybuf + sizeof(Stybuf_Header);
  Fill_Story_Header();
  Stybuf_Header header = Header_Without_Parts(old_story);
  const string_view headline = Headline_Part(text);
  // Without a blank line there is no telling headline from body, and the caller skips the story.
  if (headline.empty()) return kErrFailure;

  Assembly assembly;
  header.hl_off = assembly.Next_Offset();
  header.hl_len = headline.size();
  assembly.Add(headline);
  assembly.Add_Nul();

  FieldLine page{":PAGE: ", ""}, tickers{":TICKER: ", ""}, subjects{":SUBJECT: ", ""};
  header.body_off = assembly.Next_Offset();
  LineBuffer buffer;
  for (const char* rest = text + headline.size(); const size_t length = Get_Story_Line(&rest, buffer);) {
    const string_view line(buffer, length);
    // Lines with the label :INTCKR: are dropped; they go neither to the body nor to a field.
    if (!(page.Take(line) || tickers.Take(line) || subjects.Take(line) || line.starts_with(":INTCKR:"))) {
      assembly.Add(line);
    }
  }
  // Taken before the NUL is added, so the length leaves it out, as hl_len does.
  header.body_len = assembly.Next_Offset() - header.body_off;
  assembly.Add_Nul();

  header.page_off = assembly.Add_Field(page);
  header.page_len = page.length;
  header.tkr_off = assembly.Add_Field(tickers);
  header.tkr_len = tickers.length;
  header.subj_off = assembly.Add_Field(subjects);
  header.subj_len = subjects.length;
  assembly.Add_Nul();
  Store_Unaligned(cv_stybuf, header);
  // Comes last, because headline and rest point into the old text that this overwrites.
  assembly.Copy_To(text);
  return 0;
}
