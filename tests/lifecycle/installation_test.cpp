/*
 * Checks how skip lists are read from their files: where a line ends, which leading marks are
 * counted and how many entries are kept. The first test loads one list from small files, each in a
 * child process so that no load sees entries of another. The second loads all four lists and
 * compares their marks and limits.
 */
#include "lifecycle/installation.h"

#include <gtest/gtest.h>

#include "intake/skip_lists.h"
#include "tests/support/child.h"
#include "tests/support/scratch.h"

namespace {

using namespace std::string_literals;
using SkipLists = ScratchTest;
using Entries = std::vector<std::pair<std::string, int>>;

Entries Entries_Of(const auto& list) {
  Entries entries;
  for (const SkipEntry& entry : list) entries.emplace_back(entry.pattern, entry.nskip);
  return entries;
}

TEST_F(SkipLists, EveryEndedLineIsAnEntry) {
  const std::string long_line(70000, 'x');
  const struct {
    const char* what;
    std::string file;
    Entries entries;
  } cases[] = {
      {"empty file", "", {}},
      {"marks", "??AB\r\nC?\r\n??\r\n", {{"AB", 2}, {"C?", 0}, {"", 2}}},
      {"empty line", "A\r\n\r\nB\r\n", {{"A", 0}, {"", 0}, {"B", 0}}},
      {"no line end", "A\r\nB", {{"A", 0}}},
      {"CR as the last byte", "A\r\nB\r", {{"A", 0}, {"B", 0}}},
      {"the byte behind a CR belongs to it", "A\r B\r\n", {{"A", 0}, {"B", 0}}},
      {"lone LF", "A\n?B\nC\r\nD\n", {{"A", 0}, {"B", 1}, {"C", 0}, {"D", 0}}},
      {"NUL", "A\r\nB\0\r\nC\r\n"s, {{"A", 0}}},
      {"beyond 64 KB", long_line + "\r\n?B\r\n", {{long_line, 0}, {"B", 1}}},
  };
  for (const auto& c : cases) {
    Write_File("skipnum.hdl", c.file);
    In_Child([&] {
      ASSERT_EQ(Load_Skip_Headline(), 0) << c.what;
      EXPECT_EQ(Entries_Of(skipnum_hdl), c.entries) << c.what;
    });
  }
}

TEST_F(SkipLists, EachHasItsOwnFileMarkAndLimit) {
  for (const std::string name : {"skipnum.hdl", "skiptext.hdl", "skiptxtc.hdl", "skipnum.sbj"}) {
    std::string file = "??" + name + "\r\n**A\r\n";
    // From the third line on the text is the line's own number, so the last entry kept tells the
    // limit.
    for (int line = 3; line <= 200; ++line) file += std::to_string(line) + "\r\n";
    Write_File(name, file);
  }
  ASSERT_EQ(Load_Skip_Headline(), 0);
  ASSERT_EQ(Load_Skip_Subj(), 0);
  const auto outline = [](const Entries& all) { return Entries{all.at(0), all.at(1), all.back()}; };
  EXPECT_EQ(outline(Entries_Of(skipnum_hdl)), (Entries{{"skipnum.hdl", 2}, {"**A", 0}, {"160", 0}}));
  EXPECT_EQ(outline(Entries_Of(skiptext_hdl)), (Entries{{"??skiptext.hdl", 0}, {"A", 2}, {"160", 0}}));
  EXPECT_EQ(outline(Entries_Of(skiptxtc_hdl)), (Entries{{"??skiptxtc.hdl", 0}, {"A", 2}, {"160", 0}}));
  // This list counts neither of the two marks and ends at 96 entries.
  EXPECT_EQ(outline(Entries_Of(skipnum_sbj)), (Entries{{"??skipnum.sbj", 0}, {"**A", 0}, {"96", 0}}));
}

}  // namespace
