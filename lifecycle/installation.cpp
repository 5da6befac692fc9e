/*
 * Reads the skip lists and the core dictionary into memory. A skip list is read whole and cut into
 * patterns that remain slices of its text, while the core dictionary is read piece by piece and
 * checked before its words are indexed.
 */
#include "lifecycle/installation.h"

#include <algorithm>
#include <string_view>

#include "intake/skip_lists.h"
#include "services/block_io.h"
#include "store/memory.h"
#include "vocab/word_list.h"
#include "vocab/words.h"

namespace {

// A line counts only with its end: an LF, or a CR and the byte behind it. `word_mark`, repeated in front of a pattern,
// counts the words before it.
template <uint16_t kEntries>
void Parse_Skip_List(std::string_view text, char word_mark, SkipEntries<kEntries>* list) {
  for (size_t end; list->count < kEntries && (end = text.find_first_of("\r\n")) != text.npos;) {
    const std::string_view line = text.substr(0, end);
    // With '*' as the mark, "**ab" gives the pattern "ab" and 2 words. A line of nothing but
    // marks, or an empty one, still takes an entry, with an empty pattern.
    const size_t marks = std::min(line.find_first_not_of(word_mark), line.size());
    list->entries[list->count++] = {line.substr(marks), uint32_t(marks)};
    // The CR may be the last byte of the text, so the step of two is cut to what is left.
    text.remove_prefix(std::min(end + (text[end] == '\r' ? 2 : 1), text.size()));
  }
}

template <uint16_t kEntries>
int Load_Skip_List(const char* name, char word_mark, SkipEntries<kEntries>* list) {
  list->count = 0;
  const os::FileGuard file(os::Open(name, "rb"));
  const uint64_t size = os::Size(file.get());
  if (size == 0) return 0;
  char* text;
  // The limit keeps size + 1 within 32 bits. The extra byte is for the zero at which the
  // conversion to string_view stops.
  if (size >= UINT32_MAX || !Allocate(text, size + 1)) return Fail_With(kErrNoMemory);
  Scratch<char> owned(text);
  if (!Read_Block(text, size, 1, file.get())) return Fail_With(kErrRead);
  Parse_Skip_List(text, word_mark, list);
  // The entries point into the text, so it has to live as long as the list.
  list->buf = owned.release();
  return 0;
}

}  // namespace

int Load_Skip_Headline() {
  if (const int rc = Load_Skip_List("skipnum.hdl", '?', &skipnum_hdl)) return rc;
  if (const int rc = Load_Skip_List("skiptext.hdl", '*', &skiptext_hdl)) return rc;
  return Load_Skip_List("skiptxtc.hdl", '*', &skiptxtc_hdl);
}

// The parsed text ends at its first zero byte, so no line can start with this mark and the
// patterns stay whole with a count of 0.
int Load_Skip_Subj() { return Load_Skip_List("skipnum.sbj", '\0', &skipnum_sbj); }

int Load_Core_Dict() {
  const os::FileGuard file(os::Open("core.dic", "rb"));
  if (!file) return Fail_With(kErrOpen);
  const auto read = [&](auto* out, uint32_t count) { return Read_Block(out, sizeof *out, count, file.get()) == count; };

  uint16_t version, words, text_bytes;
  if (!read(&version, 1) || !read(&words, 1)) return Fail_With(kErrRead);
  if (version != kCoreDictVersion || words != kCoreWords) return Fail_With(kErrVersion);
  if (!read(&text_bytes, 1)) return Fail_With(kErrRead);
  if (!Allocate(core_off, words + 1) || !Allocate(core_text, text_bytes)) return kErrFailure;
  if (!read(core_off, words + 1) || !read(core_text, text_bytes)) return Fail_With(kErrRead);
  // Index_Core_Words comes after this check, since it works on the offsets just read.
  if (!Has_Sound_Offsets(words, core_off, text_bytes)) return Fail_With(kErrStructure);
  core_count = words;
  Index_Core_Words();
  return 0;
}
