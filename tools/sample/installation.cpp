/*
 * Writes a core dictionary and a subject list in one call, and feed and profile ownership tables
 * in the other. Ranked words pass through a sorted set of coded words into text that leaves out
 * shared beginnings, with an offset table in front; the other files come straight from constant
 * tables. The two calls share no state, and neither creates the directory.
 */
#include "tools/sample/installation.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "services/text.h"
#include "store/user_maps.h"
#include "tools/sample/lexicon.h"
#include "tools/sample/output_file.h"
#include "vocab/word_list.h"
#include "vocab/words.h"

namespace sample {
namespace {

std::set<std::string> Coded_Core_Words() {
  std::set<std::string> words;
  // Stop words and words with equal codes do not enlarge the set, so rank can run past kCoreWords.
  // The set's order puts words that begin alike side by side.
  for (uint32_t rank = 0; words.size() < kCoreWords; ++rank) {
    std::string word = Word_At(rank);
    if (Check_Stop_Word(word.data(), ' ', ' ') != kKeepWord) continue;
    const CodedWord coded = Code_Word(word.c_str());
    words.emplace(coded.bytes, coded.bytes + coded.length);
  }
  return words;
}

void Write_Core_Dict(const std::filesystem::path& path) {
  constexpr size_t kMostShared = 257 - kFirstSharingMark;
  constexpr size_t kLongestRun = 32;  // hundreds of made-up words begin alike, as English ones do not
  std::string text, last_whole;
  std::vector<uint16_t> offsets{0};
  for (const std::string& word : Coded_Core_Words()) {
    const size_t shared = std::min<size_t>(std::ranges::mismatch(word, last_whole).in1 - word.begin(), kMostShared);
    // Bytes are shared with the last word stored whole, not with the word before. The mark is 257
    // - shared: 2 bytes give 255 and 4 give 253, while 1 would give 256, too much for a byte.
    text +=
        shared < 2 || offsets.size() % kLongestRun == 0 ? last_whole = word : char(257 - shared) + word.substr(shared);
    // Entry i is the start of word i and entry i + 1 its end, so the text must stay below 65536
    // bytes.
    offsets.push_back(text.size());
  }
  const uint16_t head[] = {kCoreDictVersion, kCoreWords, offsets.back()};
  OutputFile(path).Put_All(head).Put_All(offsets).Put_All(text);
}

void Write_Subject_File(const std::filesystem::path& path) {
  std::string text = Format("!number_elements=%zu\r\n", std::size(kSubjects));
  text += "!fixed_size=5\r\n!max_var_size=4\r\n!version=3.00.0\r\n; The subjects of the sample\r\n";
  for (const auto& [name, code] : kSubjects) text.append(code).append("=").append(name).append("\r\n");
  OutputFile(path).Put_All(text);
}

}  // namespace

void Write_Installation(const std::filesystem::path& directory) {
  Write_Core_Dict(directory / "core.dic");
  Write_Subject_File(directory / "SUBJX000.LST");
}

void Write_User_Files(const std::filesystem::path& directory) {
  uint8_t feeds[kFeedSlots] = {};
  uint32_t user_feeds[kUsers] = {};
  std::ranges::copy(kFeeds, feeds);
  std::ranges::copy(kUserFeeds, user_feeds);
  OutputFile(directory / "userdat.db").Put_All(feeds).Put_All(user_feeds);

  std::vector<uint16_t> owners(kProfiles, kNoOwner);
  for (const auto [number, owner] : kOwnedProfiles) owners[number] = owner;
  OutputFile(directory / "userprf.db").Put_All(owners);
}

}  // namespace sample
