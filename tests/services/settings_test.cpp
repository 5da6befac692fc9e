#include "services/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "services/segments.h"
#include "tests/support/child.h"
#include "tests/support/scratch.h"

namespace {

using namespace std::string_literals;
using Settings = ScratchTest;

TEST_F(Settings, TheFileIsSoughtByOptionThenVariableElseHere) {
  for (const char* directory : {"a", "b", "empty"}) std::filesystem::create_directory(directory);
  for (const char* file : {"TALVERON.INI", "a/TALVERON.INI", "b/talveron.ini"}) Write_File(file, "");
  const std::string longest = "a" + std::string(245, '/') + "/", too_long = longest + "/";
  const struct {
    std::vector<const char*> arguments;
    const char* variable;
    int answer;
    std::string path;
  } cases[] = {
      {{}, nullptr, 0, "./TALVERON.INI"},
      {{"-Ia"}, "b", 0, "b/TALVERON.INI"},
      {{"program", "x", "-Ia/"}, "b", 0, "a/TALVERON.INI"},
      {{"program", "/i", "a"}, "b", 0, "a/TALVERON.INI"},
      {{"program", "-iempty", "-Ia"}, "b", 0, "b/TALVERON.INI"},
      {{"program", "", "-", "-I"}, nullptr, 0, "./TALVERON.INI"},
      {{}, "empty", -1, "empty/TALVERON.INI"},
      {{}, "", -1, ""},
      {{}, longest.c_str(), 0, longest + "TALVERON.INI"},
      {{}, too_long.c_str(), -1, too_long},
  };
  for (const auto& c : cases) {
    c.variable ? setenv("TALVERON", c.variable, 1) : unsetenv("TALVERON");
    char path[260];
    EXPECT_EQ(Find_Ini(c.arguments.size(), const_cast<char**>(c.arguments.data()), path), c.answer) << c.path;
    EXPECT_EQ(path, c.path);
  }
}

TEST_F(Settings, TheChosenSectionComesBeforeTheEnvironment) {
  setenv("NPDIR", "from outside", 1);
  setenv("BACKUP", "spare", 1);
  EXPECT_STREQ(Get_Config_Value("NPDIR"), "from outside");
  Write_File("TALVERON.INI", "[talveron]\nNPDIR=general\n[db]\nnpdir=own\nBACKUP=\nLONG= " + std::string(150, 'x'));
  const char* first = Get_Config_Value("NPDIR");

  EXPECT_EQ(Set_Profile_Name("DB"), 0);
  EXPECT_STREQ(Get_Config_Value("NPDIR"), "own");
  EXPECT_STREQ(Get_Config_Value("BACKUP"), "spare");
  EXPECT_STREQ(Get_Config_Value("LONG"), std::string(98, 'x').c_str());
  char* value = kValueAlone;
  EXPECT_EQ(Query_Config_Value("NPDIR", &value), 0);
  EXPECT_STREQ(value, "own");
  EXPECT_EQ(Query_Config_Value("COMPOPTIONS", &value), 203);
  EXPECT_EQ(value, nullptr);
  EXPECT_STREQ(first, "general");

  Set_Profile_Name(std::string(40, 's').c_str());
  EXPECT_EQ(Get_Profile_Name(&value), 0);
  EXPECT_STREQ(value, std::string(32, 's').c_str());
  Set_Profile_Name("");
  EXPECT_EQ(Get_Profile_Name(&value), 13);
  EXPECT_EQ(value, nullptr);
  EXPECT_STREQ(Get_Config_Value("NPDIR"), "general");
}

TEST_F(Settings, TheEnvironmentIsCopiedWithRoomBehindIt) {
  clearenv();
  setenv("A", "1", 1);
  setenv("BC", "", 1);
  uint16_t block;
  uint32_t size;
  ASSERT_EQ(Copy_Environment(&block, &size, 2), 0);
  EXPECT_EQ(size, 9u);
  const std::span<uint8_t> bytes = os::Segment_Bytes(block);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "A=1\0BC=\0\0\0\0\0"s);
}

TEST_F(Settings, AnEnvironmentLargerThanASegmentHidesNothing) {
  Write_File("TALVERON.INI", "[DB]\nNPDIR=here\n");
  // The value and its NUL fill a segment exactly behind a variable of 65526 characters.
  for (const size_t size : {65526, 65527, 65532, 100'000}) {
    In_Child([&] {
      clearenv();
      setenv("X", std::string(size, 'x').c_str(), 1);
      EXPECT_EQ(Set_Profile_Name("DB"), 0);
      EXPECT_STREQ(Get_Config_Value("NPDIR"), "here");
    });
  }
}

TEST_F(Settings, TheDirectoryIsNormalisedAndKeepsItsCase) {
  const std::pair<std::string, std::string> cases[] = {
      {" \t/News/db/Talveron.ini\r\n", "/News/db/"},
      {"News", "News/"},
      {"News/", "News/"},
      {"c:", "c:/"},
      {"TALVERON.INI", ""},
      {std::string(246, 'd'), std::string(246, 'd') + "/"},
      {std::string(247, 'd'), "untouched"},
      {"1:", "untouched"},
      {"ab:c", "untouched"},
      {"  ", "untouched"},
      {"", "untouched"},
  };
  for (const auto& c : cases) {
    In_Child([&] {
      const bool valid = c.second != "untouched";
      char out[260] = "untouched";
      EXPECT_EQ(Get_Ini_Dir(out), 0);
      setenv("TALVERON", c.first.c_str(), 1);
      EXPECT_EQ(Get_Ini_Dir(out), valid) << c.first;
      EXPECT_EQ(out, c.second);
      setenv("TALVERON", "later", 1);
      EXPECT_EQ(Get_Ini_Dir(out), 1);
      EXPECT_EQ(out, valid ? c.second : "later/");
    });
  }
}

}  // namespace
