/*
 * Renders one story in two ways from the same helpers: as a single plain text, and as the header
 * and buffer that the library takes. The buffer is a Stybuf_Header followed by the headline, body,
 * ticker line and subject line, which the header locates by offset and length. Because both ways
 * share the helpers and the order of the parts, a change to a part shows in both.
 */
#include "tools/sample/story.h"

#include <cstring>

#include "services/bitmap.h"
#include "services/values.h"

namespace sample {
namespace {

std::string Headline_Part(const Story& story) { return story.headline + "\r\n\r\n"; }

std::string Field_Line(std::string label, const std::vector<std::string>& tokens) {
  // Two subjects give \":SUBJECT: AERO AIR\" and a line end; an empty list gives no line at all.
  for (const std::string& token : tokens) label += ' ' + token;
  return tokens.empty() ? "" : label + "\r\n";
}

std::string Ticker_Line(const Story& story) { return Field_Line(":TICKER:", story.tickers); }

std::string Subject_Line(const Story& story) { return Field_Line(":SUBJECT:", story.subjects); }

Story_Header Header_Of(const Story& story) {
  Story_Header header{};
  header.dbtime = story.time;
  Fill_Field(header.headline, sizeof header.headline, story.headline);
  header.feed = story.feed;
  for (const uint16_t profile : story.profiles) Set_Bit(header.prfbits, profile);
  return header;
}

std::string Stybuf_Of(const Story& story) {
  Stybuf_Header parts{};
  parts.feed = story.feed;
  parts.seq = story.seq;
  parts.dbtime = story.time;
  parts.date = Date_Number(story.time);
  parts.temporary = story.temporary;
  parts.more = story.more;
  // At most kLinkKeyBytes are copied, without a terminator; a shorter key leaves the rest zero.
  story.link_key.copy(reinterpret_cast<char*>(parts.link_key), kLinkKeyBytes);

  std::string stybuf(sizeof parts, '\0');
  const auto add = [&](size_t offset_field, const std::string& part) {
    // An empty part gets offset 0 but still adds its zero byte. Lengths leave that byte out: the
    // headline \"Headline\" counts 12 with its two line ends, and the body starts 13 bytes after
    // it.
    const uint16_t place[] = {uint16_t(part.empty() ? 0 : stybuf.size()), uint16_t(part.size())};
    // One copy fills two fields, so each length must directly follow its offset in Stybuf_Header.
    std::memcpy(reinterpret_cast<char*>(&parts) + offset_field, place, sizeof place);
    stybuf += part + '\0';
  };
  add(offsetof(Stybuf_Header, hl_off), Headline_Part(story));
  add(offsetof(Stybuf_Header, body_off), story.body);
  add(offsetof(Stybuf_Header, tkr_off), Ticker_Line(story));
  add(offsetof(Stybuf_Header, subj_off), Subject_Line(story));
  // The header goes in last, when the calls above have filled in its places.
  Store_Unaligned(stybuf.data(), parts);
  return stybuf;
}

}  // namespace

std::string Text_Of(const Story& story) {
  return Headline_Part(story) + story.body + Ticker_Line(story) + Subject_Line(story);
}

StoryInput Input_Of(const Story& story) { return {Header_Of(story), Stybuf_Of(story)}; }

}  // namespace sample
