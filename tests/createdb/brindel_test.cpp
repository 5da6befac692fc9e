#include <gmock/gmock.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "tests/support/database.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;

constexpr int kFailed = 255;
constexpr char kServerQuestion[] = "WARINING: Database exist in Server directory, Do you want to continue [Y/N]: ";

// In the order of their creation, with their sizes for 4, 5 and 8 packs.
struct FileSizes {
  const char* name;
  uint32_t size[3];
};
constexpr FileSizes kDataFiles[] = {
    {"np0", {8888322, 17776644, 17776644}},        {"np1", {8888322, 8888322, 17776644}},
    {"np2", {8888322, 8888322, 17776644}},         {"np3", {8888322, 8888322, 17776644}},
    {"lgdict.np", {2752520, 3440650, 5505040}},    {"cdict.np", {13655296, 17069120, 27310592}},
    {"time.idx", {0x10000, 0x14000, 0x20000}},     {"name.idx", {0x30000, 0x3C000, 0x60000}},
    {"date.idx", {0x2C000, 0x37000, 0x58000}},     {"subj.idx", {0x38000, 0x46000, 0x70000}},
    {"alert0.np", {0x200000, 0x300000, 0x400000}}, {"alert1.np", {0x200000, 0x200000, 0x400000}},
    {"src0.idx", {0x10000, 0x18000, 0x20000}},     {"src1.idx", {0x10000, 0x10000, 0x20000}},
    {"user0.bms", {0x80000, 0xC0000, 0x100000}},   {"user1.bms", {0x80000, 0x80000, 0x100000}},
    {"ualert0.bms", {0x80000, 0xC0000, 0x100000}}, {"ualert1.bms", {0x80000, 0x80000, 0x100000}},
    {"ufold0.bms", {0x80000, 0xC0000, 0x100000}},  {"ufold1.bms", {0x80000, 0x80000, 0x100000}},
    {"glob0.dic", {755247, 755247, 904747}},       {"glob1.dic", {755247, 755247, 904747}},
    {"prfbms.knt", {51200, 64000, 102400}},        {"srcbms.knt", {11520, 14400, 23040}},
    {"fldbms.knt", {10240, 12800, 20480}},         {"prfinfo.dat", {4096, 4096, 4096}},
    {"header.np", {17616, 22020, 35232}},          {"linkhdr.np", {1120536, 1400670, 2241072}},
    {"curperm.np", {495668, 495668, 512052}},
};
constexpr FileSizes kServerFiles[] = {
    {"query0.bms", {0x200000, 0x280000, 0x400000}}, {"query1.bms", {0x200000, 0x280000, 0x400000}},
    {"query.dat", {0xC2000, 0xC2000, 0xC2000}},     {"cview0.bms", {0x200000, 0x300000, 0x400000}},
    {"cview1.bms", {0x200000, 0x300000, 0x400000}},
};

// The file holds `start`, zeros up to `size` and the end mark, and has the disk space for all of it.
void Expect_File(const std::string& path, uint32_t size, std::string start = "") {
  start.resize(size);
  EXPECT_TRUE(Read_File(path) == start + '\4') << path;
  struct stat info {};
  stat(path.c_str(), &info);
  EXPECT_GT(info.st_blocks * 512, size) << path;
}

size_t Entries_In(const std::string& directory) { return std::distance(fs::directory_iterator(directory), {}); }

class Brindel : public DatabaseTest {
 protected:
  Brindel() { fs::create_directory(data_); }

  std::string Create(std::vector<std::string> arguments, const std::string& input = "", int exit_code = 0) {
    arguments.insert(arguments.begin(), BRINDEL);
    const Outcome outcome = Run_Program(arguments, input);
    EXPECT_EQ(outcome.exit_code, exit_code) << outcome.output;
    return outcome.output;
  }

  // The run fails and changes no file.
  std::string Refusal(const std::vector<std::string>& arguments, const std::string& input) {
    const Inventory before = Take_Inventory(true);
    const std::string output = Create(arguments, input, kFailed);
    EXPECT_TRUE(Take_Inventory() == before) << output;
    return output;
  }

  const std::string data_ = Path("data");
};

std::string Other_Files_Question(const std::string& directory) {
  return "WARNING: " + directory + "/ holds other files, which will be erased. Do you want to continue [Y/N]: ";
}

TEST_F(Brindel, MakesEveryFileToTheByte) {
  const struct {
    int packs, column, sectors;
    std::string dictionary;
  } cases[] = {{8, 2, 244103, "\x02\x30\x95\x00\x20\x44\x86"s},
               {5, 1, 153655, "\x02\x30\x75\x00\x18\x78\x69"s},
               {4, 0, 123711, "\x02\x30\x75\x00\x18\x78\x69"s}};
  std::string header = "\x00\x08\x02\x40\x00\x00\x02\xA0\x27\x00"s;
  header.resize(4404);
  header[0xC28] = 1;
  for (const auto& [packs, column, sectors, dictionary] : cases) {
    SCOPED_TRACE(packs);
    const std::string output = Create({std::to_string(packs), data_}, "Y\nY\n");
    std::map<std::string, std::string> starts = {{"glob0.dic", dictionary}, {"glob1.dic", dictionary}};
    for (int pack = 0; pack < packs; ++pack) starts["header.np"] += header;
    std::string report = "Removing files in dir: \nWriting DB Config (7," + std::to_string(packs) +
                         ")\nReserving 5242880 bytes for Server Directory!\nCreating query files!\n"
                         "Creating cviews files!\nThe num of sectors in DB is " +
                         std::to_string(sectors) + "\n";
    for (const auto& [name, size] : kDataFiles) {
      Expect_File(data_ + "/" + name, size[column], starts[name]);
      report += "----  Creating " + data_ + "/" + name + "\n";
    }
    for (const auto& [name, size] : kServerFiles) Expect_File(name, size[column]);
    EXPECT_EQ(Read_File("config.np"), (std::string{7, char(packs), 0}));
    EXPECT_THAT(output, EndsWith(report + "Database Creation Completed!!\n"));
    EXPECT_EQ(Entries_In(data_), 29u);
    EXPECT_EQ(Entries_In("."), 7u);
  }
}

TEST_F(Brindel, MakesOnlyTheServerFilesOnRequest) {
  Write_File("userdat1.db", "kept");
  EXPECT_EQ(Create({"5", "Server", "d"}),
            "DB Creation Program Started\nCreating Server Files Only\nChecking Server Directory(s)\n"
            "Writing DB Config (7,5)\nCreating query files!\nCreating cviews files!\nDatabase Creation Completed!!\n");
  for (const auto& [name, size] : kServerFiles) Expect_File(name, size[1]);
  EXPECT_EQ(Read_File("userdat1.db"), "kept");
}

TEST_F(Brindel, TakesNpdirAndLeavesTheBackupSetAlone) {
  fs::create_directory("backup");
  Write_File("backup/np0", "kept");
  for (const char* name : {"userdat1.db", "USERPRF.DB", "userdat1.dbx", "myuserdat.db"}) Write_File(name, "");
  setenv("NPDIR", "data", 1);
  setenv("BACKUP", "backup", 1);
  EXPECT_THAT(Create({"4", "D"}), Not(HasSubstr("Reserving")));
  EXPECT_EQ(Entries_In(data_), 29u);
  EXPECT_EQ(Read_File("backup/np0"), "kept");
  EXPECT_FALSE(fs::exists("userdat1.db") || fs::exists("USERPRF.DB"));
  EXPECT_TRUE(fs::exists("userdat1.dbx") && fs::exists("myuserdat.db"));
}

TEST_F(Brindel, RefusesBadArgumentsBeforeItChangesAnything) {
  Create({"4", data_});
  const std::string longest = Path(std::string(66 - Path("x").size() + 1, 'x'));
  for (const std::string& directory : {"unended"s, "astray"s, longest, longest + "x"}) fs::create_directory(directory);
  Write_File("unended/data.dir", data_);
  Write_File("astray/data.dir", data_ + "\r\n" + Path("nowhere") + "\r\n");
  setenv("NPDIR", "", 1);
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"3", data_}, "(0): Number of packs Out of Range"},
      {{"129", data_}, "(0): Number of packs Out of Range"},
      {{"65540", data_}, "(0): Number of packs Out of Range"},
      {{"4294967300", data_}, "(0): Number of packs Out of Range"},
      {{"four", data_}, "(0): Number of packs Out of Range"},
      {{"4"}, "(-10): Cannot get NPDIR"},
      {{"4", "X", data_}, "(-10): Cannot get NPDIR"},
      {{"4", "data"}, "(0): Please enter the full pathname for Data Directory"},
      {{"4", "/ab"}, "(0): Invalid Data Directory"},
      {{"4", longest + "x"}, "(0): Invalid Data Directory"},
      {{"4", Path("nowhere")}, "(0): Invalid Data Directory"},
      {{"4", Path("astray")}, "(0): Invalid Data Directory"},
      {{"4", Path("unended")}, "(0): Invalid Data.dir in Data Directory"},
  };
  // No question is answered: were a refusal missing, a Y could empty a directory that is not the test's.
  for (const auto& [arguments, error] : cases) EXPECT_THAT(Refusal(arguments, ""), EndsWith("  ERROR" + error + "!\n"));
  EXPECT_EQ(Refusal({}, ""), "  Usage: BRINDEL <npacks> [<Data Directory>/SERVER]!\n");
  EXPECT_THAT(Refusal({"128", longest}, ""), EndsWith(kServerQuestion));
}

TEST_F(Brindel, RefusesASetThatNamesADirectoryTwice) {
  constexpr char kInvalid[] = "  ERROR(0): Invalid Data.dir in Data Directory!\n";
  const std::string other = Path("other");
  for (const char* directory : {"other", "Data"}) fs::create_directory(directory);
  fs::create_directory_symlink("data", "alias");
  // A set that is accepted goes on to the first question, which is not answered.
  Write_File("config.np", "");
  const std::pair<std::string, const char*> cases[] = {
      {data_, kInvalid},
      {data_ + "/", kInvalid},
      {Path() + "//data", kInvalid},
      {Path() + "/./data", kInvalid},
      {"data", kInvalid},
      {Path("alias"), kInvalid},
      {other + "\r\n" + other + "/", kInvalid},
      {other + "\r\n./other", kInvalid},
      // Letter case tells directories apart.
      {Path("Data"), kServerQuestion},
      {other + "\r\n" + Path("Data"), kServerQuestion},
  };
  for (const auto& [list, ending] : cases) {
    Write_File("data/data.dir", list + "\r\n");
    EXPECT_THAT(Refusal({"4", data_}, ""), EndsWith(ending)) << list;
  }
  setenv("NPDIR", "alias", 1);
  Write_File("data/data.dir", data_ + "\r\n");
  EXPECT_THAT(Refusal({"4"}, ""), EndsWith(kInvalid));
}

TEST_F(Brindel, ErasesNothingUntilEveryQuestionIsAnsweredWithYes) {
  Create({"4", data_});
  Write_File("data/letter.txt", "precious");
  const std::string first =
      "DB Creation Program Started\nGetting NPDIR\nChecking Server Directory(s)\n"s + kServerQuestion;
  const std::string second =
      first + "Checking Data Directory(s)\nWARINING: Database exist in " + data_ + "/, Do you want to continue [Y/N]: ";
  const std::string third = second + Other_Files_Question(data_);
  const std::pair<const char*, std::string> cases[] = {
      {"", first},          {"n\nY\nY\nY\n", first}, {"\n y\nN", first + kServerQuestion + kServerQuestion},
      {"yn\nNo\n", second}, {"Y", second},           {"Y\nY\nn\n", third},
      {"Y\nY\n", third},
  };
  for (const auto& [input, output] : cases) EXPECT_EQ(Refusal({"5", data_}, input), output) << input;
  Create({"5", data_}, "y\nY\nyes\n");
  EXPECT_FALSE(fs::exists("data/letter.txt"));
}

TEST_F(Brindel, EmptiesOnlyTheDirectoriesThemselves) {
  const std::string second = Path("a b; touch x"), list = second + "\r\n";
  for (const std::string& directory : {second, "data/inner"s, "outside"s}) fs::create_directory(directory);
  for (const char* path : {"data/inner/file", "outside/file"}) Write_File(path, "kept");
  Write_File("data/data.dir", list);
  fs::create_symlink(Path("outside/file"), "data/np0");
  fs::create_directory_symlink(Path("outside"), second + "/link");
  Write_File(second + "/.hidden", "");

  EXPECT_THAT(Refusal({"4", data_}, ""), EndsWith("Directory(s)\n" + Other_Files_Question(second)));
  EXPECT_THAT(Create({"4", data_}, "Y\n"),
              HasSubstr("[Y/N]: Removing files in dir: \nRemoving files in dir: \nWriting DB Config (7,4)\n"));
  EXPECT_EQ(Entries_In(second), 0u);
  EXPECT_FALSE(fs::is_symlink("data/np0") || fs::exists("x"));
  for (const char* path : {"data/inner/file", "outside/file"}) EXPECT_EQ(Read_File(path), "kept");
  for (const char* path : {"data/data.dir", "data.dir"}) EXPECT_EQ(Read_File(path), list);
}

TEST_F(Brindel, KeepsTheListInTheCurrentDirectoryUnlessItNamesNothing) {
  Write_File("data.dir", data_ + "\r\n");
  Create({"4", Path()});
  EXPECT_EQ(Read_File("data.dir"), data_ + "\r\n");
  Write_File("data/data.dir", "\r\n");
  Create({"4", data_}, "Y\n");
  EXPECT_FALSE(fs::exists("data/data.dir"));
}

TEST_F(Brindel, LeavesADatabaseThatAnotherProcessHoldsAsItIs) {
  Create_Database();
  fs::create_directory("other");
  const Child holder = Start_Holder();
  // Its server directory, the current one, holds its config.np and its server files.
  const std::pair<std::vector<std::string>, const char*> runs[] = {
      {{"4", data_}, "Getting NPDIR"},
      {{"4", "D"}, "Getting NPDIR"},
      {{"8", "SERVER"}, "Creating Server Files Only"},
      {{"8", Path("other")}, "Getting NPDIR"},
  };
  for (const auto& [arguments, step] : runs) {
    EXPECT_THAT(Refusal(arguments, "Y\nY\n"),
                EndsWith(step + "\n  ERROR(-8): Data Directory in use by another process!\n"s));
  }
  Kill(holder);
  Create({"4", "D"}, "Y\nY\n");
}

TEST_F(Brindel, StopsAtTheFirstFileThatDoesNotFit) {
  const Outcome outcome = Run_Child([&] {
    const rlimit below_a_pack_file{8000000, 8000000};
    setrlimit(RLIMIT_FSIZE, &below_a_pack_file);
    std::signal(SIGXFSZ, SIG_IGN);
    execl(BRINDEL, BRINDEL, "4", data_.c_str(), nullptr);
  });
  EXPECT_EQ(outcome.exit_code, kFailed);
  EXPECT_THAT(outcome.output, EndsWith("/np0\n  ERROR(-1): Insufficient Disk Space!\n"));
  Expect_File("dummy.db", 0x500000);
}

TEST_F(Brindel, NamesWhatItCannotOpen) {
  const std::pair<const char*, const char*> cases[] = {{"data/time.idx", "(-1): Cannot Open File!\n"},
                                                       {"query.dat", "(-8): Createdb Failed!\n"},
                                                       {"config.np", "(-8): Cannot Write Configuration!\n"}};
  for (const auto& [path, error] : cases) {
    fs::remove(path);
    fs::create_directory(path);
    EXPECT_THAT(Create({"4", data_}, "Y\n", kFailed), EndsWith(error));
  }
}

}  // namespace
