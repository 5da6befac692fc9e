// corvane converts a database of the previous format, by adding its stories to one that brindel has created.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "convertdb/old_reader.h"
#include "convertdb/reformat.h"
#include "intake/process_story.h"
#include "intake/story_state.h"
#include "lifecycle/open.h"
#include "lifecycle/rollover.h"
#include "lifecycle/saving.h"
#include "lifecycle/statistics.h"
#include "platform/process.h"
#include "services/log.h"
#include "services/registration.h"
#include "store/config.h"
#include "store/cur_tables.h"
#include "store/memory.h"
#include "store/savers.h"
#include "store/user_maps.h"
#include "vocab/words.h"

namespace {

constexpr int kExitSetupFailed = 1;
constexpr unsigned kFileHandles = 100;
constexpr int32_t kHeaderRing = 409;
constexpr uint16_t kStoriesPerProgressLine = 50;

void Log(const std::string& message, const char* tag = "") { Log_Msg(message.c_str(), tag); }

// A switch is a sign and a letter in one argument, in either case: "-n" sets keep_numbers to 0,
// "+V" sets verbose to 1. Numbers are kept unless a switch says otherwise, and unknown letters are
// passed over.
void Apply_Switches(std::span<char*> arguments) {
  keep_numbers = 1;
  for (const char* argument : arguments) {
    if (!Is_One_Of(argument[0], '+', '-')) continue;
    if (To_Upper(argument[1]) == 'N') keep_numbers = argument[0] == '+';
    if (To_Upper(argument[1]) == 'V') verbose = argument[0] == '+';
  }
}

void Open_New_Database() {
  os::Raise_File_Limit(kFileHandles);
  HDR_RING = kHeaderRing;
  std::printf("******* LOADING DB *********");
  if (Load_All_Db_Mem(1) != 0) {
    Log(Format("Setup Failed(%d)", db_errno), "ERROR");
    std::exit(kExitSetupFailed);
  }
  std::printf("*********DONE***********\n");
  std::printf("Memory Usage = %ld\n", long{mem_alloc});
}

// False, with a log entry, for a story that has to be skipped.
bool Prepare_Story(uint16_t pack, uint16_t story) {
  // This comes before the checks that can skip a story, because the other stories of the block
  // need the headlines too. Blocks start at stories 0, 502, 1004 and so on, so the stories of a
  // pack have to be taken in ascending order from 0.
  if (story % kHeadlinesPerBlock == 0) Read_Old_Hdlbuf(pack, story);
  Read_Old_Headline(pack, story, &cv_hdr);
  if (feed_slot[cv_hdr.feed] >= kFeedSlots) {
    // With no feed mapped at all, each story would be skipped in turn and the run would end with
    // nothing converted. That is treated as a fault of the setup, not of the story.
    if (std::ranges::count(FeedIdMap, 0) == kFeedSlots) {
      Abort_Conversion("No feed map: userdat.db is missing or empty and the feed segment is not attached");
    }
    Log_Error_Nolock(Format("Invalid feedId (%u,%u,%u)", pack, story, cv_hdr.feed).c_str());
    return false;
  }
  // Expands the text into cv_stybuf, where Make_Stybuf then rearranges it with the help of cv_hdr.
  // So the headline and the text must both have been read for this same story.
  if (const int rc = Read_Old_Story(pack, story)) {
    Log_Error_Nolock(Format("Cannot read story (%u,%u) <rc=%d>", pack, story, rc).c_str());
    return false;
  }
  const int rc = Make_Stybuf(story);
  if (rc != 0) Log(Format("Cannot Make_Stybuf <rc=%d>", rc), "WARNING");
  return rc == 0;
}

// Offers the story to the current pack until it is taken. A full pack is rolled over and the same
// buffers are offered again; any other error ends the run.
void Add_Story() {
  while (true) {
    const int rc = Process_Story(cv_stybuf, &cv_story_header, cv_stybuf, &cv_hdr.link.link_prev, nullptr);
    if (rc >= 0) return;
    // What an empty pack refuses, the next one would refuse too, and so on around the whole ring.
    if (rc != kErrPackFull || cur_pack_hdr->stor == 0) Abort_Conversion(Format("Process_Story failed <rc=%d>", rc));
    Log("PackRollover Begins");
    Write_DB_Stats(kKeyboardMisc);
    if (const int failure = Pack_Rollover()) Abort_Conversion(Format("Rollover_Pack failed (db_errno=%d)!", failure));
  }
}

void Show_Progress(const Story_Header& added) {
  // Without verbose, one story in fifty is shown, by its number in the new pack: 49, 99, 149 and
  // so on.
  if (verbose != 1 && (added.story + 1) % kStoriesPerProgressLine != 0) return;
  // The mark is blank for a story without the number test, A for digits without capitals and N for
  // the remaining classes. The T after it stands for no_scan.
  const char class_mark = story_class == kNoNumberTest ? ' ' : story_class == kDigitsWithoutCapitals ? 'A' : 'N';
  std::printf("(%u/%u)%c%c>>%s<<\n", added.pack, added.story, class_mark, no_scan ? 'T' : ' ', added.headline);
}

// Saves each time the story numbers of the new pack have gone once around the header ring. With a
// ring of 409 that is after story 408, 817 and so on.
void Save_Full_Header_Ring(const Story_Header& added) {
  if ((added.story + 1) % HDR_RING != 0) return;
  Log(Format("Quick Save of Current Pack (count=%u)", added.story));
  if (const int rc = Save_Cur_Pack()) Abort_Conversion(Format("Saved Failed (%d)", rc));
}

// Answers the old stories, the skipped ones too.
unsigned long Convert_Packs() {
  unsigned long total = 0;
  for (int done = 0; done < cv_buf->num_packs; ++done) {
    // Goes from the oldest pack to the one last filled, so that stories are added in their old
    // order. With 10 packs and first_pack 4 the order is 4 to 9, then 0 to 3.
    const uint16_t pack = (cv_buf->first_pack + done) % cv_buf->num_packs;
    if (done > 0) Log(Format("Processing pack %u (%d%% completed)", pack, done * 100 / cv_buf->num_packs), "INFO");
    Open_Old_Pack(pack);
    // A pack that is not to be read has a count of 0 here and is passed over. The total is raised
    // in the loop header, so that a skipped story counts as well.
    for (uint16_t story = 0; story < cv_buf->header.stor; ++story, ++total) {
      if (!Prepare_Story(pack, story)) continue;
      Add_Story();
      Show_Progress(cv_story_header);
      Save_Full_Header_Ring(cv_story_header);
    }
  }
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  db_mode = kConversionMode;
  os::Survive_Broken_Pipes();  // a reader that goes away must not end the run halfway
  uint16_t process_table;
  Register_Process(kDbProcessNumber, &process_table);
  if (argc < 2) {
    std::printf(" Usage: %s <old database directory> [+/- N] [+/- V]!\n", argv[0]);
    return kExitFailure;
  }
  std::printf("DB Conversion Program Started\n");
  Check_Db_Parent();
  Apply_Switches({argv + 1, argv + argc});
  Open_New_Database();
  Set_Old_Dir(argv[1]);
  Load_Old_DB();

  const unsigned long total = Convert_Packs();

  // The saves during the run happen at full header rings, so the stories added since the last one
  // still have to be written.
  Log(Format("Quick Save at Exit (count=%u)", cv_story_header.story));
  if (const int rc = Save_DB(kSaveLocked)) {
    Log(Format("Saved Failed (%d)", rc), "ERROR");
    return kExitFailure;
  }
  Log("Conversion Finished");
  std::printf("*** IF YOU WANT TO SETUP BACKUP DATABASE, COPY THE DATABASE NOW  ***\n\n");
  Log(Format("Total Number of stories = %lu", total));
  return 0;
}
