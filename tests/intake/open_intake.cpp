/*
 * Carries a draft story through the intake and reads back what was posted for it. Draft edits the
 * input records and hands them to Process_Story. Indexed_Words splits the stored text again,
 * collects the heads posted for the story and compares them with the ones a query would reach, so
 * that text and postings are checked against each other by position.
 */
#include "tests/intake/open_intake.h"

#include <algorithm>
#include <array>
#include <map>
#include <random>
#include <span>

#include "intake/process_story.h"
#include "lifecycle/saving.h"
#include "search/lookups.h"
#include "services/values.h"
#include "store/cur_tables.h"
#include "store/user_maps.h"
#include "vocab/words.h"

namespace {

// The index in the result is the position of the word. A run of separators counts once, and a text
// that ends in one leaves an empty last entry, which shifts no position.
std::vector<std::string> Words_Of(const std::string& text) {
  std::vector<std::string> words(1);
  for (const char c : text) {
    if (Is_Letter(c) || Is_Digit(c) || c == '&') {
      words.back() += c;
    } else if (!words.back().empty()) {
      words.emplace_back();
    }
  }
  return words;
}

// Where a query would look for the word.
const WORDREF* Head_Of(std::string word) {
  // Null means that the word can have no head or has none yet. The stop word verdict comes first,
  // then core, global and local words.
  if (word.size() > kMaxWordLength) return nullptr;
  const int verdict = Check_Stop_Word(word.data(), ' ', ' ');
  if (verdict != kKeepWord) return verdict == kDropWord ? nullptr : &core_refs[Common_Word_Id(verdict)];
  const CodedWord coded = Code_Word(word.c_str());
  if (coded.core_id >= 0) return &core_refs[coded.core_id];
  if (const uint16_t slot = Find_Gword(coded.bytes, coded.length); slot != kNone) return &lg_refs[gwref[slot]];
  const uint16_t local = Find_Local_Word(coded.bytes, coded.length);
  return local == kNone ? nullptr : &lg_refs[lwref[local]];
}

std::multimap<uint16_t, const WORDREF*> Heads_By_Position(uint16_t story) {
  // A multimap keeps two heads at one position, so a double posting shows up as a repeated word
  // instead of vanishing.
  std::multimap<uint16_t, const WORDREF*> heads;
  for (const WordKind kind : {kCoreKind, kLgKind}) {
    const WordPostings postings = Cur_Postings(kind);
    for (const WORDREF& head : std::span(postings.heads, postings.head_count)) {
      For_Each_Cur_Run(kind, head, [&](const uint16_t* stories, const uint16_t* positions, int n) {
        for (int i = 0; i < n; ++i) {
          if (stories[i] == story) heads.emplace(positions[i], &head);
        }
        return true;
      });
    }
  }
  return heads;
}

}  // namespace

void IntakeTest::SetUp() {
  Create_Database();
  Open_Database();
  std::ranges::fill(feed_slot, 0);
  feed_slot[kFeedWithoutSlot] = kNoFeedSlot;
  keep_numbers = 1;
}

Draft& Draft::With(StoryPart part, const std::string& bytes) {
  // Must come before the append, since the offset is the old size. The former bytes of the part
  // stay in the buffer unreferenced. The append may move the buffer, so a reference from Parts()
  // must not be kept across this call.
  Store_Unaligned(stybuf.data() + part,
                  std::array{uint16_t(bytes.empty() ? 0 : stybuf.size()), uint16_t(bytes.size())});
  stybuf += bytes;
  return *this;
}

int Draft::Offer(const uint8_t* emlnm, STORYADDR older) {
  const std::vector<char> exact(stybuf.begin(), stybuf.end());  // so that a sanitizer sees a read behind the last part
  // The text comes from the copy, but the header is the draft's own: At() reads the address from
  // it afterwards.
  const int rc = Process_Story(exact.data(), &header, exact.data(), &older, emlnm);
  if (rc >= 0 && cur_pack_hdr->stor % HDR_RING == 0) {
    EXPECT_EQ(Save_Cur_Pack(), 0);
  }
  return rc;
}

STORYADDR Draft::Store() {
  EXPECT_EQ(Offer(), 0);
  return At();
}

std::string Indexed_Words(STORYADDR at) {
  const std::vector<std::string> words = Words_Of(Stored_Text(at));
  std::string indexed;
  for (const auto& [position, head] : Heads_By_Position(at.story)) {
    EXPECT_EQ(head, Head_Of(words.at(position))) << "another word is posted in place of " << words[position];
    indexed += (indexed.empty() ? "" : " ") + words[position];
  }
  return indexed;
}

std::string Stored_Line(STORYADDR at, const std::string& label) {
  const std::string text = Stored_Text(at);
  const size_t start = text.rfind(label);
  return start == text.npos ? "" : text.substr(0, text.find("\r\n", start)).substr(start + label.size());
}

std::string Noise(size_t length) {
  // The default seed gives the same bytes in each call, and a longer result begins with a shorter
  // one. Callers can therefore make a text again instead of keeping it.
  std::mt19937 random;
  std::string noise(length, '\0');
  std::ranges::generate(noise, [&] { return char(random() | 0x80); });
  return noise;
}
