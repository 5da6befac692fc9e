/*
 * Makes a small news database in the scratch directory, fills it and reads it back through the
 * server's own calls. A test creates the database, opens it, and only then adds, reads or searches
 * stories; Stories_Of relies on the cur_pack and num_packs of the open database. Adding goes
 * through Offer_Story, and Find turns a query into a set whose bitmaps Stories_Of walks. A failed
 * setup step ends the process through Require, while a failed read is only recorded, so the test
 * goes on after it.
 */
#include "tests/support/database.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "intake/process_story.h"
#include "lifecycle/open.h"
#include "lifecycle/rollover.h"
#include "lifecycle/saving.h"
#include "search/bitmap_ids.h"
#include "search/query_parser.h"
#include "search/query_sets.h"
#include "services/values.h"
#include "store/cur_tables.h"
#include "store/errors.h"
#include "store/ring.h"
#include "store/story_text.h"
#include "store/text_codec.h"
#include "tools/sample/installation.h"

namespace {

// Whatever followed would only crash or mislead.
void Require(bool done, const char* what, int code) {
  if (done) return;
  ADD_FAILURE() << what << " failed with " << code;
  // _Exit flushes no streams, so without this the message could be lost when the output goes to a
  // pipe.
  std::fflush(stdout);
  std::_Exit(kExitExpectationFailed);
}

}  // namespace

void DatabaseTest::Create_Database(uint16_t packs) {
  std::filesystem::create_directory("data");
  // Set before brindel starts, since a started program inherits the environment as it is at that
  // moment.
  setenv("NPDIR", Path("data").c_str(), 1);
  const Outcome created = Run_Program({BRINDEL, std::to_string(packs), "D"});
  Require(created.exit_code == 0, created.output.c_str(), created.exit_code);
  sample::Write_Installation(".");
  sample::Write_User_Files(".");
}

void Open_Database() {
  const int rc = Load_All_Db_Mem(0);
  Require(rc == 0, "Load_All_Db_Mem", db_errno);
}

Child Start_Holder() {
  // Nothing is ever written to this pipe. The child closes its end once the database is open, and
  // the system closes it if the child dies first, so the read below ends in both cases.
  int ready[2];
  EXPECT_EQ(pipe2(ready, O_CLOEXEC), 0);
  const Child holder = Start_Child([&] {
    close(ready[0]);
    Open_Database();
    close(ready[1]);
    pause();
  });
  // While this process held a writing end of its own, the read would never come to the end of the
  // pipe.
  close(ready[1]);
  char byte;
  EXPECT_EQ(read(ready[0], &byte, 1), 0);
  close(ready[0]);
  return holder;
}

int Offer_Story(const sample::Story& story, STORYADDR* at, STORYADDR older) {
  auto [header, stybuf] = sample::Input_Of(story);
  const int rc = Process_Story(stybuf.data(), &header, stybuf.data(), &older, nullptr);
  // The address is taken from the header whatever the answer was, so a caller checks the answer
  // before using it.
  if (at) *at = {header.pack, header.story};
  return rc;
}

STORYADDR Add_Story(const sample::Story& story, STORYADDR older) {
  STORYADDR at;
  int rc = Offer_Story(story, &at, older);
  // A full pack is rolled over and the story offered once more. If the rollover fails, its code
  // stays in `rc` and nothing is offered again.
  if (rc == kErrPackFull && (rc = Pack_Rollover()) == 0) rc = Offer_Story(story, &at, older);
  // Due after the last story of each ring's length: were HDR_RING 64, stories 63 and 127 would
  // save.
  if (rc == 0 && (at.story + 1) % HDR_RING == 0) rc = Save_Cur_Pack();
  Require(rc == 0, "Adding a story", rc);
  return at;
}

std::string Stored_Text(STORYADDR at) {
  uint8_t* record = nullptr;
  uint16_t length;
  const int rc = Get_Story_Text(at.pack, at.story, &record, &length);
  EXPECT_GT(rc, 0) << testing::PrintToString(at);
  if (rc <= 0) return "";
  // The expanded size counts a closing zero, which lands on the string's own terminator.
  std::string text(Expanded_Size(record) - 1, '\0');
  EXPECT_EQ(Expand_Text(record, text.data()), 0) << testing::PrintToString(at);
  std::free(record);
  return text;
}

STORYHDR Stored_Header(STORYADDR at) {
  STORYHDR header;
  EXPECT_EQ(Get_Story_Header(at.pack, at.story, &header, 1), 0) << testing::PrintToString(at);
  return header;
}

void Expect_Stored(STORYADDR at, const sample::Story& story) {
  SCOPED_TRACE(testing::PrintToString(at));
  const Story_Header given = sample::Input_Of(story).header;
  const STORYHDR stored = Stored_Header(at);
  EXPECT_EQ(Stored_Text(at), sample::Text_Of(story));
  EXPECT_EQ(Field_Text(stored.headline, kHeadlineBytes), story.headline.substr(0, kHeadlineBytes - 1));
  EXPECT_EQ(Bytes_Of(stored.dbtime), Bytes_Of(story.time));
  EXPECT_EQ(Bytes_Of(stored.prfbits), Bytes_Of(given.prfbits));
  EXPECT_EQ(stored.feed, story.feed);
  EXPECT_EQ(uint32_t{stored.date}, Date_Number(story.time));
  // The feed takes the low 11 bits and the sequence number those above: sequence 3 of feed 5 gives
  // 3 * 2048 + 5 = 6149.
  EXPECT_EQ(uint32_t{stored.story_key}, story.seq * 2048u + story.feed);
}

std::vector<STORYADDR> Stories_Of(uint16_t bitmap_id, uint16_t user) {
  std::vector<STORYADDR> stories;
  // The pack after the current one is the oldest, and the last step comes round to the current
  // one: with 4 packs and current pack 1, the order is 2, 3, 0, 1.
  for (uint16_t age = 1; age <= num_packs; ++age) {
    const uint16_t pack = Pack_After(cur_pack, age);
    StoryBitmap bitmap;
    EXPECT_EQ(Get_Bitmap(bitmap_id, pack, user, bitmap), 0) << "pack " << pack;
    For_Each_Bit(bitmap, sizeof bitmap, [&](uint16_t story) { stories.push_back({pack, story}); });
  }
  return stories;
}

std::vector<STORYADDR> Find(std::string query, uint16_t user) {
  SCOPED_TRACE(query);
  PackBitmap packs = {};
  for (uint16_t pack = 0; pack < num_packs; ++pack) Set_Bit(packs, pack);
  QUERYREC record;
  int32_t slot;
  const int candidates = Parse_Query(query.data(), user, kAllStoriesId, &record, packs, &slot);
  EXPECT_GE(candidates, 0);
  if (candidates <= 0) return {};
  const std::vector<STORYADDR> stories = Stories_Of(kQsetIds.Id(slot), user);
  // Only after the stories are copied out, because Stories_Of reads the set by this same id.
  Delete_Qset(user, kQsetIds.Id(slot));
  return stories;
}
