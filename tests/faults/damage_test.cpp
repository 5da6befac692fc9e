// Damaged input gives an error or a wrong answer; never a crash or a hang, nor a report in a build with sanitizers.
#include <gmock/gmock.h>

#include <cstring>
#include <filesystem>

#include "lifecycle/open.h"
#include "lifecycle/rollover.h"
#include "lifecycle/saving.h"
#include "lifecycle/statistics.h"
#include "search/bitmap_ids.h"
#include "search/listings.h"
#include "search/name_lookup.h"
#include "search/query_parser.h"
#include "search/query_sets.h"
#include "search/time_lookup.h"
#include "services/values.h"
#include "store/errors.h"
#include "store/file_set.h"
#include "store/pack_header.h"
#include "store/story_text.h"
#include "store/text_codec.h"
#include "tests/faults/ring_contents.h"
#include "tests/faults/snapshot.h"
#include "tests/faults/trials.h"
#include "tools/sample/old_database.h"
#include "tools/sample/random.h"

namespace {

using sample::Random;
using testing::AnyOf;

// ---- The damage

// What lies at the edge of a counter's range, or means something to a parser.
std::string Noise(Random& random) {
  using namespace std::string_literals;
  // The strings with a zero byte need the s suffix, because a plain literal would end at its first
  // zero when it is turned into a string.
  static const std::string kTelling[] = {"\0"s, "\0\0"s, "\1",   "\xFF", "\xFF\xFF", "\xFF\x7F", "\0\x80"s, "\0\x20"s,
                                         "\r",  "\n",    "\r\n", " ",    "=",        "?",        "!",       "\"",
                                         "(",   ")",     " + ",  " - ",  "'",        "9999999"};
  if (random.Chance(60)) return random.One_Of(kTelling);
  std::string bytes(1 + random.Skewed(5), '\0');
  for (char& byte : bytes) byte = random.Below(256);
  return bytes;
}

// Only a text may change its length.
void Damage(std::string& bytes, bool is_text, Random& random) {
  // Erasing can use up a text before the last blow. The loop must then stop, as picking a place
  // takes a remainder by the size, which would be a division by zero.
  for (int blows = 1 + random.Skewed(2); blows > 0 && !bytes.empty(); --blows) {
    // Mostly where something is stored, and often near the start, where the counts are.
    const auto pick = [&] { return random.Chance(30) ? random.Skewed(7) % bytes.size() : random.Below(bytes.size()); };
    size_t at = pick();
    // After 20 vain tries a zero byte is hit after all, so a block of nothing but zeros gets its
    // damage too and the search ends.
    for (int tries = 0; tries < 20 && bytes[at] == '\0'; ++tries) at = pick();

    // Only a text can draw 4 or 5, the kinds that change the length. Of the other four, 0 flips a
    // bit, 1 moves a byte up or down by one, and both 2 and 3 write noise over what is there.
    const uint32_t kind = random.Below(is_text ? 6 : 4);
    if (kind == 0) {
      bytes[at] ^= 1 << random.Below(8);
    } else if (kind == 1) {
      bytes[at] += random.Chance(50) ? 1 : -1;
    } else if (kind < 4) {
      // The copy is clipped at the end of the bytes: four bytes of noise at the last position
      // write just one, and the length stays as it was.
      Noise(random).copy(&bytes[at], bytes.size() - at);
    } else if (kind == 4) {
      bytes.erase(at, 1 + random.Skewed(6));
    } else {
      const std::string piece = random.Chance(50) ? Noise(random) : bytes.substr(at, 1 + random.Skewed(5));
      for (int copies = 1 + random.Skewed(9); copies > 0; --copies) bytes.insert(at, piece);
    }
  }
}

struct Target {
  const char* name;
  std::vector<std::string> files;
  // From 0 to 1 leaves only the block at offset 0, which is how the header targets below stay with
  // the start of their file.
  uint64_t from = 0, to = UINT64_MAX;    // the blocks that start there
  size_t bytes = Snapshot::kBlockBytes;  // of the block
  bool is_text = false;
};

// Answers the name of the file.
std::string Damage_File(const Target& target, const Snapshot& whole, Random& random) {
  const std::string& name = random.One_Of(target.files);
  const Snapshot::Blocks& blocks = whole.Blocks_Of(name);
  std::vector<uint64_t> offsets;
  for (const auto& [offset, block] : blocks) {
    if (offset >= target.from && offset < target.to) offsets.push_back(offset);
  }
  // Without a block in the range the damage goes to offset 0. Otherwise the first block gets an
  // extra share, on top of its chance among the others.
  const uint64_t offset = offsets.empty() ? 0 : random.Chance(25) ? offsets[0] : random.One_Of(offsets);
  std::string bytes = target.is_text ? Read_File(name) : Read_File(name, offset, target.bytes);
  if (random.Chance(10)) {
    // For a file that is not a text, this makes it end within the bytes just read, so whatever
    // came after them is lost as well.
    std::filesystem::resize_file(name, offset + random.Below(bytes.size()));
  } else {
    Damage(bytes, target.is_text, random);
    // A text is written anew because its length may have changed; any other file is patched in
    // place, which leaves the bytes around the patch alone.
    target.is_text ? Write_File(name, bytes) : Patch_File(name, offset, bytes);
  }
  return name;
}

void For_Each_Damage(const Target& target, const std::function<void()>& trial) {
  const Snapshot whole;
  // The files are restored before each round, so damage never adds up and a seed alone is enough
  // to repeat a trial. The loop ends at the first failure, which leaves the damaged files of that
  // trial in place.
  for (int seed = 0; seed < Trials(6) && !testing::Test::HasFailure(); ++seed) {
    whole.Restore();
    Random random(seed);
    // The damage is done right here, while the text of the trace is put together; without this
    // line the trial would run on whole files.
    SCOPED_TRACE(Damage_File(target, whole, random) + ", seed " + std::to_string(seed));
    trial();
  }
}

// ---- Using a database without trusting its answers

constexpr const char* kQueries[] = {"KEY=(xqleft xqrunax + xqright - xqrunbx)",
                                    "KEY=(\"xqleft xqright\" \"of the company's\" said 1995)",
                                    "SYM=(XQXQ) DATE=(19950220-19950221)",
                                    "SUBJ=(COAL) KEY=(the market)",
                                    "SUBJ=(CORP)",
                                    "SUBJ=(SRC=05)",
                                    "SUBJ=(TYP=01)",
                                    "SUBJ=(NPK=01)",
                                    "SUBJ=(NC=002) SUBJ=(NL=002)"};

void Page_Through(uint16_t id, uint16_t user) {
  for (uint16_t pack = 0; pack < num_packs; ++pack) {
    STORYHDR headers[kHeadersPerPage];
    uint16_t stories[kHeadersPerPage], ranks[kHeadersPerPage];
    BMSUM sum;
    List_Bitmap_Headers(user, id, pack, 0, kHeadersPerPage, kForward, headers, stories, ranks, &sum);
  }
}

// False for a text that is no query.
bool Ask(const std::string& query) {
  // Damage may have put a zero byte into the query, so the copy ends at the first one. With the
  // vector sized exactly, a parser that reads past the terminator leaves the allocation, where a
  // sanitizer notices.
  std::vector<char> text(query.c_str(), query.c_str() + std::strlen(query.c_str()) + 1);  // with no room behind it
  PackBitmap packs = {};
  for (uint16_t pack = 0; pack < num_packs; ++pack) Set_Bit(packs, pack);
  QUERYREC record;
  int32_t slot;
  const int candidates = Parse_Query(text.data(), 1, kAllStoriesId, &record, packs, &slot);
  if (candidates > 0) {
    Page_Through(kQsetIds.Id(slot), 1);
    // The set is given back at once, since thousands of queries may be asked in one process.
    Delete_Qset(1, kQsetIds.Id(slot));
  }
  return candidates != kErrFailure;
}

bool Expands(const uint8_t* record) {
  // The buffer has just the size that the record claims, so expanding to more than that writes
  // outside the allocation and is caught.
  return Expand_Text(record, std::vector<char>(Expanded_Size(record)).data()) == 0;
}

void Read_Everything(std::span<const sample::Story> stories) {
  for (uint16_t pack = 0; pack < num_packs; ++pack) {
    for (uint16_t story = 0; story < Stories_In(pack); ++story) {
      STORYHDR header;
      Get_Story_Header(pack, story, &header, 1);
      uint8_t* record;
      uint16_t length;
      // Only a positive answer means that there is a record to expand, but the pointer is freed
      // either way.
      if (Get_Story_Text(pack, story, &record, &length) > 0) Expands(record);
      std::free(record);
    }
    // Each story is looked for in each pack, so the lookup has to cope with misses as well as
    // hits.
    for (const sample::Story& story : stories) Lookup_Name_Key(pack, Date_Number(story.time), story.feed, story.seq);
  }
  for (const sample::Story& story : stories) {
    STORYADDR around[2];
    Find_Story_By_Time(Date_Number(story.time), Minute_Of_Day(story.time), around);
  }
  for (const char* query : kQueries) Ask(query);
  for (const uint16_t id : {kAllStoriesId, kUserAlertsId, kFolderId, kProfileIds.Id(1)}) Page_Through(id, 1);
}

void Work_Like_A_Server(std::span<const sample::Story> stories) {
  Limit_Time();
  // Refusing to load is a proper outcome: the child returns normally, just as one that worked to
  // the end.
  if (Load_All_Db_Mem(0) != 0) return;
  Read_Everything(stories);
  // From here on the damaged state is written to, rolled over, saved and read again, so that an
  // error carried from one step into the next can surface. The answers are ignored, because after
  // damage any of them may be an error.
  for (const sample::Story& story : stories.first(kSmallPack)) Offer_Story(story);
  detail_stats = 1;
  Write_DB_Stats(kPackRollOver);
  Pack_Rollover();
  for (const sample::Story& story : stories.last(kSmallPack)) Offer_Story(story);
  Save_DB(0);
  Read_Everything(stories);
}

class DamageTest : public MarkedRingTest {
 protected:
  DamageTest() {
    // Some come in takes, so that the link table has something to lose.
    for (size_t i = 0; i + 1 < stories_.size(); i += 5) {
      // The first two of every five stories form a pair: 0 and 1 share the key KEY0, 5 and 6 share
      // KEY5. Both also get the same feed.
      stories_[i].more = true;
      stories_[i].link_key = stories_[i + 1].link_key = "KEY" + std::to_string(i);
      stories_[i + 1].feed = stories_[i].feed;
    }
  }

  // Initialized before the constructor's body, which links the pairs. The tests take the first 2 *
  // kSmallPack and the last kSmallPack stories, so the list must not be shorter than that.
  std::vector<sample::Story> stories_ = Marked_Stories(5 * kSmallPack + 6);
};

// ---- The files of a database

class DamagedFileTest : public DamageTest, public testing::WithParamInterface<Target> {};

TEST_P(DamagedFileTest, IsRefusedOrEndured) {
  Create_Ring(4, stories_);
  // The lists must exist before For_Each_Damage takes its snapshot, or they could be neither
  // damaged nor restored.
  Write_File("skipnum.hdl", "?xqright\r\n??xqleft\r\nTABLE OF\r\n");
  Write_File("skiptext.hdl", "*xqleft xqright\r\nPRICES\r\n");
  Write_File("skipnum.sbj", "COAL\r\nBOND\r\n");
  For_Each_Damage(GetParam(), [&] {
    // Each trial has a child process, so a crash becomes an exit code and no damaged state in
    // memory reaches the next seed.
    const Outcome outcome = Run_Child([&] { Work_Like_A_Server(stories_); });
    // The one place where the library itself gives up.
    const bool gave_up = outcome.output.find("Inconsistency in Convert_Name") != std::string::npos;
    EXPECT_EQ(outcome.exit_code, gave_up ? kExitFailed : 0) << outcome.output;
  });
}

std::vector<std::string> In_Data(std::initializer_list<uint16_t> files) {
  std::vector<std::string> paths;
  for (const uint16_t file : files) paths.push_back(std::string("data/") + db_file_names[file]);
  return paths;
}

// The link table's range starts one block early, because the table may begin in the middle of a
// block, and that block starts before the table does.
const Target kDatabaseFiles[] = {
    {"Configuration", {"config.np"}},
    {"RingPosition", In_Data({kCurpermFile}), 0, 1, sizeof(RingPosition)},
    {"PackHeaders", In_Data({kHeaderFile})},
    {"DictionaryHeader", In_Data({kGdictFile + 1}), 0, 1, kGdictHeaderBytes},
    {"Dictionary", In_Data({kGdictFile + 1})},
    {"CoreDictionary", {"core.dic"}},
    {.name = "SubjectFile", .files = {"SUBJX000.LST"}, .is_text = true},
    {.name = "SkipLists", .files = {"skipnum.hdl", "skiptext.hdl", "skipnum.sbj"}, .is_text = true},
    {"UserFiles", {"userdat.db", "userprf.db"}},
    {"PackFiles", In_Data({kPackFile, kPackFile + 1})},
    {"LinkTable", In_Data({kLinkFile}), Link_Table_Region(1).offset - Snapshot::kBlockBytes,
     Link_Table_Region(1).End()},
    {"WordIndexes", In_Data({kCurpermFile, kLgdictFile, kCdictFile})},
    {"OtherIndexes", In_Data({kTimeFile, kNameFile, kSymFile, kSubjFile, kSrcCountFile, kPrfCountFile, kSrcFile,
                              kSrcFile + 1, kUserFile, kAlertFile + 1})},
};
INSTANTIATE_TEST_SUITE_P(, DamagedFileTest, testing::ValuesIn(kDatabaseFiles), kRowName);

// ---- The files of an old database

class DamagedOldFileTest : public DamageTest, public testing::WithParamInterface<Target> {};

TEST_P(DamagedOldFileTest, EndsTheConversionOrCostsStories) {
  Create_Database();
  sample::Write_Old_Database("old", std::span(stories_).first(2 * kSmallPack), {kSmallPack});
  // No operation is named, so no fault strikes; the call is made for the limit of kSmallPack + 1
  // stories in a pack.
  Arm_Programs({.ops = {}, .path_part = "none", .nth = 0}, kSmallPack + 1);
  For_Each_Damage(GetParam(), [&] {
    const Outcome run = Run_Program({FAULTY_CORVANE, "old", "+V"});
    EXPECT_THAT(run.exit_code, AnyOf(0, kExitFailed)) << run.output;
    // Whatever the conversion's exit code was, the new database must still open and bear being
    // read.
    In_Child([&] {
      Limit_Time();
      Open_Database();
      Read_Everything(stories_);
    });
  });
}

const Target kOldFiles[] = {
    {"SmallFiles", {"old/config.np", "old/curperm.np", "old/prfinfo.dat", "old/name.idx"}},
    {"PackHeaders", {"old/header.np"}},
    {"PackFiles", {"old/np0", "old/np1"}},
};
INSTANTIATE_TEST_SUITE_P(, DamagedOldFileTest, testing::ValuesIn(kOldFiles), kRowName);

// ---- What needs no process of its own

TEST_F(DamageTest, TextRecordsStayWithinTheirSizes) {
  ASSERT_EQ(Init_Compress(), 0);
  Random random(1);
  int refused = 0;
  for (int trial = 0; trial < Trials(3000); ++trial) {
    std::string text;
    for (int parts = 1 + random.Skewed(4); parts > 0; --parts) text += sample::Text_Of(random.One_Of(stories_));
    std::string bytes(text.size() + kMinTextRecordBytes, '\0');
    // Compress_Text answers the record's length, and the room it did not use is cut off before the
    // damage, so that no blow lands there.
    bytes.resize(Compress_Text(text.c_str(), reinterpret_cast<uint8_t*>(bytes.data())));
    Damage(bytes, false, random);
    std::vector<uint8_t> record(bytes.begin(), bytes.end());
    // Whoever reads a record has made sure that it is as long as it says.
    record.resize(std::max<size_t>(Load_Unaligned<TextSizes>(record.data()).stored, sizeof(TextSizes)));
    // Gives up spare capacity, so that reading past the record leaves the allocation.
    record.shrink_to_fit();
    refused += !Expands(record.data());
  }
  // Shows that the damage really reached the checks; if each record still expanded, the trials
  // would prove little.
  EXPECT_GT(refused, 0);
}

TEST_F(DamageTest, QueriesAreRefusedOrAnsweredAndChangeNothing) {
  Create_Ring(4, stories_);
  Open_Database();
  // The queries must pass undamaged first, or refusals later on would say nothing about the
  // damage.
  for (const char* query : kQueries) EXPECT_TRUE(Ask(query)) << query;
  Random random(1);
  for (int trial = 0; trial < Trials(3000); ++trial) {
    std::string query = random.One_Of(kQueries);
    Damage(query, true, random);
    Ask(query);
  }
  Expect_Contents(Contents_After(stories_, num_packs));
}

}  // namespace
