/*
 * Tests reading and rewriting of settings files with sections and keys. Readers are checked for
 * what they find, how they cut it and what they leave in the buffer. The writer is checked on the
 * whole text that results, then on permissions, links and a fault at every file operation, since a
 * rewrite replaces the file and must not lose the old one halfway.
 */
#include "services/ini_file.h"

#include <gmock/gmock.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/directory.h"
#include "services/text.h"
#include "tests/support/child.h"
#include "tests/support/faults.h"
#include "tests/support/scratch.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using testing::ElementsAre;
using Ini = ScratchTest;

// Names match in any case, the first '=' splits a line, and the first match wins, also across
// repeated sections. A ';' marks a comment only as the first character, and an indented header
// opens no section. An '=' is found as the 99th character of a line but not as the 100th, and the
// rest of such a line is not read as a new one. Size 5 takes four characters, "  ab", before the
// blanks are cut, which leaves "ab".
TEST_F(Ini, ValuesAreFound) {
  const struct {
    std::string text, value;
    const char* key = "key";
    int size = 200;
  } cases[] = {
      {"[ sEC ] ignored=1\r\n \tKEY\x7F = a  b\xA0 \x1A\r\n", "a  b\xA0"},
      {"[sec]\n;key=1\nkey=2;3=4\nkey=5\n", "2;3=4"},
      {"[sec]\n;key=1\n ;key=2\n", "2", ";key"},
      {"key=1\n[other]\nkey=2\n [sec]\nkey=3\n", "default"},
      {"[sec]\nkeys=1\n[other]\nkey=2\n[sec]\nkey=3", "3"},
      {"[sec]\n[key=1\n", "1", "[key"},
      {"[sec]\nkey" + std::string(95, ' ') + "=1\n", "1"},
      {"[sec]\nkey" + std::string(96, ' ') + "=1\n", "default"},
      {"[sec]\n" + std::string(99, 'x') + "key=1\n", "default"},
      {"[sec]\nkey=" + std::string(150, 'v'), std::string(150, 'v')},
      {"[sec]\nkey=\r\nkey=1\n", ""},
      {"[sec]\nkey=", ""},
      {"[sec]\nkey=  abcdef\n", "ab", "key", 5},
      {"", "defa", "key", 5},
  };
  for (const auto& c : cases) {
    Write_File("a.ini", c.text);
    std::string buf(c.size, '?');
    EXPECT_EQ(Get_Profile_String("Sec", c.key, "default", buf.data(), c.size, "a.ini"), int(c.value.size())) << c.text;
    // The rest of the buffer is filled with zeros.
    EXPECT_EQ(buf, c.value + std::string(c.size - c.value.size(), '\0')) << c.text;
  }
  char buf[] = "?";
  EXPECT_EQ(Get_Profile_String("sec", "key", nullptr, buf, sizeof buf, "missing"), 0);
  EXPECT_STREQ(buf, "");
}

// Each name ends in a NUL and one more ends the list; the answer leaves out the last two, so A and
// BC give 4. A list that does not fit answers 8, the size less 2, and a missing section -1.
TEST_F(Ini, KeysAreListed) {
  const struct {
    std::string text, list;
    int answer;
  } cases[] = {
      {"[s]\nA=1\n[t]\nX=1\n[S]\n BC =2\n", "A\0BC\0\0"s, 4},
      {"[s]\nA=1\n=2\nA=3\n", "A\0\0A\0\0"s, 4},
      {"[s]\nabcdefghij=1\nkl=2\n", "abcdefgh\0\0"s, 8},
      {"[s]\nabcdefg=1\nkl=2\n", "abcdefg\0\0\0"s, 8},
      {"[t]\nA=1\n", "\0"s, -1},
  };
  for (const auto& c : cases) {
    Write_File("a.ini", c.text);
    // Two bytes more than the size passed on, to show a write past the end.
    std::string buf(12, '?');
    EXPECT_EQ(Get_Profile_String("s", nullptr, "default", buf.data(), 10, "a.ini"), c.answer) << c.text;
    EXPECT_EQ(buf, c.list + std::string(12 - c.list.size(), '?'));
  }
}

// Numbers are decimal even with a leading 0, and no more than nine characters are read, which fits
// an int. An empty value gives the default, one without digits 0.
TEST_F(Ini, NumbersAreNeverNegative) {
  const std::pair<std::string, int> cases[] = {
      {"  12ab", 12}, {"+010", 10}, {"-5", 0}, {"0", 0}, {"ab", 0}, {"", 99}, {"1234567890123", 123456789}};
  for (const auto& [value, number] : cases) {
    Write_File("a.ini", "[s]\nn=" + value + "\n");
    EXPECT_EQ(Get_Profile_Int("s", "n", 99, "a.ini"), number) << value;
  }
}

// A key is replaced in place in every section of that name, or else added before the next header,
// even after a blank line. Lines come out with CRLF, and what follows a header, a CR or a 0x1A is
// dropped. Without a value the key is removed, without a key all keys of the section, while
// comments stay. A section that is missing is added even when there is nothing to remove.
TEST_F(Ini, TheWriterSetsAndRemoves) {
  const struct {
    const char *before, *key, *value, *after;
  } cases[] = {
      {nullptr, "k", "v", "[S]\r\nk=v\r\n"},
      {"[s]\na=1\n K = 2\nb=3", "k", " v", "[s]\r\na=1\r\nk= v\r\nb=3\r\n"},
      {"[s]\n;note\n\n[t]\nk=1\n", "k", "v", "[s]\r\n;note\r\n\r\nk=v\r\n[t]\r\nk=1\r\n"},
      {"[s]\r\na=1\r\n", "k", "v", "[s]\r\na=1\r\nk=v\r\n"},
      {"k=1\n[t]\n", "k", "v", "k=1\r\n[t]\r\n[S]\r\nk=v\r\n"},
      {"[s]\nk=1\n[t]\n[s]\nk=2\n", "k", "v", "[s]\r\nk=v\r\n[t]\r\n[s]\r\nk=v\r\n"},
      {"[ s ] ;lost\n a = 1 \n text \rlost\nb=2\x1Alost\n", "k", nullptr, "[s]\r\na= 1 \r\n text \r\nb=2\r\n"},
      {"[s]\nk=1\na=2\nk=3\n", "k", nullptr, "[s]\r\na=2\r\n"},
      {"[s]\n[s]\nk=1\n", "k", nullptr, "[s]\r\n[s]\r\n"},
      {"[t]\n", "k", nullptr, "[t]\r\n[S]\r\n"},
      {"[s]\na=1\n;note\nb=2\n[t]\nc=3\n", nullptr, nullptr, "[s]\r\n;note\r\n[t]\r\nc=3\r\n"},
      {"[t]\n", nullptr, nullptr, "[t]\r\n[S]\r\n"},
  };
  for (const auto& c : cases) {
    if (c.before) Write_File("A.INI", c.before);
    // From the second case on, the name differs in case from the file on disk, which must be found
    // and not joined by a second one.
    EXPECT_EQ(Write_Profile_String("S", c.key, c.value, c.before ? "a.ini" : "A.INI"), 1);
    EXPECT_EQ(Read_File("A.INI"), c.after);
    EXPECT_THAT(os::List_Files("."), ElementsAre("A.INI"));
  }
}

// In octal.
std::string Permissions_Of(const std::string& path) { return Format("%o", unsigned(fs::status(path).permissions())); }

TEST_F(Ini, TheWriterKeepsThePermissionsOfTheFile) {
  const mode_t mask = umask(022);
  // 666 has bits that the mask would take from a new file, and 404 does not let the owner write,
  // yet both must come out unchanged.
  for (const char* mode : {"600", "666", "404"}) {
    fs::remove("a.ini");
    Write_File("a.ini", "[s]\r\n");
    fs::permissions("a.ini", fs::perms(std::stoi(mode, nullptr, 8)));
    EXPECT_EQ(Write_Profile_String("s", "k", "v", "a.ini"), 1);
    EXPECT_EQ(Read_File("a.ini"), "[s]\r\nk=v\r\n");
    EXPECT_EQ(Permissions_Of("a.ini"), mode);
  }
  fs::remove("a.ini");
  EXPECT_EQ(Write_Profile_String("s", "k", "v", "a.ini"), 1);
  EXPECT_EQ(Permissions_Of("a.ini"), "644") << "a new file has what the mask leaves";
  umask(mask);
}

// Replacing the link itself would cut it off from the real file. The links are relative, absolute
// through another link, and one to a file that does not exist yet.
TEST_F(Ini, TheWriterRewritesTheFileThatALinkLeadsTo) {
  fs::create_directory("real");
  Write_File("real/settings.ini", "[s]\r\na=1\r\n");
  fs::permissions("real/settings.ini", fs::perms(0600));
  fs::create_symlink("real/settings.ini", "TALVERON.INI");
  fs::create_symlink(Path("TALVERON.INI"), "chain.ini");
  fs::create_symlink("real/new.ini", "new.ini");
  const struct {
    const char *link, *value, *target, *after;
  } cases[] = {
      {"TALVERON.INI", "v", "real/settings.ini", "[s]\r\na=1\r\nk=v\r\n"},
      {"chain.ini", "w", "real/settings.ini", "[s]\r\na=1\r\nk=w\r\n"},
      {"new.ini", "v", "real/new.ini", "[s]\r\nk=v\r\n"},
  };
  for (const auto& [link, value, target, after] : cases) {
    EXPECT_EQ(Write_Profile_String("s", "k", value, link), 1) << link;
    EXPECT_EQ(Read_File(target), after) << link;
  }
  EXPECT_EQ(fs::read_symlink("TALVERON.INI"), "real/settings.ini");
  EXPECT_EQ(fs::read_symlink("chain.ini"), Path("TALVERON.INI"));
  EXPECT_EQ(fs::read_symlink("new.ini"), "real/new.ini");
  EXPECT_THAT(os::List_Files("real"), ElementsAre("new.ini", "settings.ini"));
  EXPECT_EQ(Permissions_Of("real/settings.ini"), "600");

  // A link to itself leads to no file, so the write fails and leaves the link in place.
  fs::create_symlink("loop.ini", "loop.ini");
  EXPECT_EQ(Write_Profile_String("s", "k", "v", "loop.ini"), 0);
  EXPECT_EQ(fs::read_symlink("loop.ini"), "loop.ini");
}

TEST_F(Ini, WhateverFailsTheFileIsTheOldOneOrTheNewOne) {
  using enum os::FileOp;
  const std::string old_text = "[s]\r\na=1\r\n", new_text = old_text + "k=v\r\n";
  const std::vector<os::FileOp> ops = {kOpen, kRead, kWrite, kFlush, kClose, kRename, kRemove};
  // Each run starts from the old text and lets the fault strike at operation `nth`; 0 strikes at
  // none and only counts.
  const auto write = [&](int nth, Fault::Effect effect) {
    Write_File("a.ini", old_text);
    Arm_Fault({ops, "", nth, effect});
    return Write_Profile_String("s", "k", "v", "a.ini");
  };
  ASSERT_EQ(write(0, Fault::kFailOnce), 1);
  const int operations = Disarm_Fault();
  int failures = 0;
  for (int nth = 1; nth <= operations; ++nth) {
    SCOPED_TRACE(nth);
    const int written = write(nth, Fault::kFailOnce);
    failures += !written;
    // The answer has to match the file: 1 with the new text, 0 with the old.
    EXPECT_EQ(Read_File("a.ini"), written ? new_text : old_text);
    EXPECT_THAT(os::List_Files("."), ElementsAre("a.ini"));

    // Ending the process allows no cleaning up, so this runs in a child. Even at the last
    // operation the old text is still there, so that one puts the new file in place.
    EXPECT_EQ(Run_Child([&] { write(nth, Fault::kEndProcess); }).exit_code, kExitAtFault);
    EXPECT_EQ(Read_File("a.ini"), old_text);
    Disarm_Fault();
    // The ended child may leave its temporary file, which would spoil the listing of the next
    // round.
    os::Remove("a.imf");
  }
  EXPECT_EQ(failures, operations - 1);  // closing the old file cannot spoil anything
}

}  // namespace
