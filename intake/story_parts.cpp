/*
 * Judges a story's headline and copies its parts into story_buf and into EM/LNM blocks.
 * Classify_Headline decides from prefixes and the skip lists how much of a story gets indexed.
 * Put_Headline starts story_buf afresh and Put_Issuer_Lines appends the body at its NUL, so they
 * run in that order. Cur_Feed, story_date and the parsed subjects steer the tests and must be set
 * before. Copy_Story_EMLNM serves both writing a story and reading one back.
 */
#include "intake/story_parts.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "intake/skip_lists.h"
#include "intake/story_state.h"
#include "services/text.h"
#include "store/text_buffer.h"

namespace {

using std::string_view;

// Only the start of a header may be there: that of a stored EM/LNM block.
Stybuf_Header Header_Of(const void* stybuf) {
  Stybuf_Header header{};
  std::memcpy(&header, stybuf, kEmlnmHeadBytes);
  return header;
}

bool Is_Repeat(string_view headline) {
  if (Cur_Feed == 24) return Starts_No_Case(headline, "RPT:");
  if (Is_One_Of(Cur_Feed, 11, 40)) return headline.starts_with("RPT -");
  return Is_One_Of(Cur_Feed, 8, 53) && headline.starts_with("REPEATING:");
}

string_view Without_Prefix(string_view headline) {
  // "Add 3: Title" has its digit at 4 and ": " at 5, so 7 characters go. "Add 12: Title" keeps its
  // prefix.
  const bool is_numbered_add = Starts_No_Case(headline, "Add ") && headline.size() >= 7 && Is_Digit(headline[4]) &&
                               headline.substr(5, 2) == ": ";
  if (is_numbered_add) return headline.substr(7);
  // "RPTG: " stands before "RPTG:" so that the blank goes too. One prefix is taken off, not
  // several.
  for (const string_view prefix : {"Add: ", "REPEATING: ", "CORRECTION: ", "CORRECTION - ", "RPTG: ", "RPTG:"}) {
    if (Starts_No_Case(headline, prefix)) return headline.substr(prefix.size());
  }
  return headline;
}

// Moves behind the next blank, if there is one.
bool Skip_Word(string_view& text) {
  const size_t blank = text.find(' ');
  if (blank != text.npos) text.remove_prefix(blank + 1);
  return blank != text.npos;
}

bool Is_In_Text_List(const SKIPLIST& list, string_view headline) {
  return std::ranges::any_of(list, [=](const SkipEntry& entry) {
    string_view rest = headline;
    for (uint32_t word = 0; word < entry.nskip; ++word) {
      if (!Skip_Word(rest)) return false;
    }
    return rest.starts_with(entry.pattern);
  });
}

bool Is_In_Number_List(string_view headline) {
  return std::ranges::any_of(skipnum_hdl, [=](const SkipEntry& entry) {
    string_view rest = headline;
    // With nskip 1, "One Two Three" is tried from "One" and from "Two", not from "Three".
    for (uint32_t word = 0; !Starts_No_Case(rest, entry.pattern); ++word) {
      if (word == entry.nskip || !Skip_Word(rest)) return false;
    }
    return true;
  });
}

// Feed 56 starts its headlines with a cycle and subject codes: "AM-NY-Title".
string_view Without_Slug(string_view headline) {
  if (headline.size() < 7) return headline;
  if (Is_One_Of(headline.substr(0, 3), "AM-", "PM-", "BC-")) headline.remove_prefix(3);
  // "AM-NY-Title" has become "NY-Title" here; NY goes if it is a subject of the story, and "Ti"
  // ends the loop.
  while (headline.size() >= 3 && Is_Upper(headline[0]) && Is_Upper(headline[1]) && headline[2] == '-' &&
         Is_Story_Subject2(headline.data())) {
    headline.remove_prefix(3);
  }
  return headline.substr(headline.starts_with('-'));
}

string_view Without_Line(string_view body, string_view label) {
  if (!body.starts_with(label)) return body;
  // A body without LF is dropped whole: npos is held to size - 1, and one more is its end.
  return body.substr(std::min(body.find('\n'), body.size() - 1) + 1);
}

}  // namespace

int Classify_Headline(const char* text) {
  string_view headline = Field_Text(text, kHeadlineBytes);
  headline.remove_prefix(std::min(headline.find_first_not_of("@*"), headline.size()));
  // Must see the headline before Without_Prefix takes "REPEATING: " off.
  if (Is_Repeat(headline)) return kFirstLineOnly;
  headline = Without_Prefix(headline);
  if (skiptxtc_on && story_date <= skiptxtc_until && Is_In_Text_List(skiptxtc_hdl, headline)) return kFirstLineOnly;
  if (Is_In_Text_List(skiptext_hdl, headline)) return kFirstLineOnly;
  return Is_In_Number_List(headline) ? kWithoutNumbers : kOrdinaryHeadline;
}

void Put_Headline(const Stybuf* stybuf) {
  const Stybuf_Header header = Header_Of(stybuf);
  string_view headline = Field_Text(stybuf + header.hl_off, header.hl_len);
  if (Cur_Feed == 56) headline = Without_Slug(headline);
  const size_t cut = Ends_Headline_At_Bracket(Cur_Feed) ? headline.find('>') : headline.npos;
  // "Title>more" becomes "Title" with CR LF, but "Title>" becomes plain "Title", as nothing
  // follows the bracket.
  const bool ends_line = cut != headline.npos && cut + 1 < headline.size();
  std::strcpy(story_buf + headline.copy(story_buf, cut), ends_line ? "\r\n" : "");
}

void Put_Issuer_Lines(const Stybuf* stybuf) {
  const Stybuf_Header header = Header_Of(stybuf);
  string_view body = Field_Text(stybuf + header.body_off, header.body_len);
  if (Is_One_Of(Cur_Feed, 7, 26)) body = Without_Line(Without_Line(body, "ISSUER: "), "SYMBOL: ");
  char* end = story_buf + std::strlen(story_buf);
  end[body.copy(end, body.size())] = '\0';
}

int Is_Story_Subject2(const char* p) {
  // The names stand behind blanks: " NY WX" gives "NY WX", then "WX", and what precedes the first
  // blank is not compared.
  for (string_view names = story_subjs.Text(); Skip_Word(names);) {
    if (names.substr(0, names.find(' ')) == string_view(p, 2)) return 1;
  }
  return 0;
}

// Packs the three fields closely behind the first hdrlen bytes of dst and answers the length, or
// kNone without writing. With hdrlen 100 and lengths 10, 0 and 20 they start at 100, 110 and 110,
// and the answer is 130, so room must be at least 131.
uint16_t Copy_Story_EMLNM(const Stybuf* stybuf, uint8_t* dst, uint16_t hdrlen, uint16_t room) {
  constexpr size_t kFirstWord = offsetof(Stybuf_Header, em_w1), kBehindWords = offsetof(Stybuf_Header, reserved4);
  Stybuf_Header header = Header_Of(stybuf);
  if (hdrlen + header.em_f1_len + header.em_f2_len + header.em_f3_len >= room) return kNone;

  uint16_t length = hdrlen;
  const auto append = [&](uint16_t offset, uint16_t bytes) -> uint16_t {
    if (bytes > 0) std::memcpy(dst + length, stybuf + offset, bytes);
    return (length += bytes) - bytes;
  };
  header.em_f1_off = append(header.em_f1_off, header.em_f1_len);
  header.em_f2_off = append(header.em_f2_off, header.em_f2_len);
  header.em_f3_off = append(header.em_f3_off, header.em_f3_len);
  // The words and the new offsets go in here; the rest of the first hdrlen bytes is left to the
  // caller.
  std::memcpy(dst + kFirstWord, reinterpret_cast<const uint8_t*>(&header) + kFirstWord, kBehindWords - kFirstWord);
  return length;
}
