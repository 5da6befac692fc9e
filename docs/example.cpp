// The least that a news server does: it opens the database, adds a story, saves, and searches.
//   example <headline> <body> <query>
#include <cstdio>
#include <cstdlib>
#include <string>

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
#include "store/story_text.h"
#include "store/text_codec.h"

namespace {

constexpr uint8_t kFeed = 1;  // has to be in the feed map
constexpr uint16_t kUser = 1;
constexpr DBTIME kNow{.hour = 9, .minute = 30, .second = 0, .year = 1995, .month = 3, .day = 1};

// Only negative codes are failures. Others are handed back, since Search tells 0 from a positive
// result.
int Check(int rc, const char* step) {
  if (rc >= 0) return rc;
  std::fprintf(stderr, "%s failed with %d\n", step, rc);
  std::exit(EXIT_FAILURE);
}

// Lays out one block: the header, the headline with its empty line, then the body, with offsets
// counted from the start of the block. For the headline "Gold up" hl_len is 7 + 4 = 11, and
// body_off is sizeof parts + 11.
std::string Story_Buffer(const std::string& headline, const std::string& body) {
  const std::string headline_part = headline + "\r\n\r\n";
  Stybuf_Header parts{};
  parts.feed = kFeed;
  parts.dbtime = kNow;
  parts.date = Date_Number(kNow);
  parts.hl_off = sizeof parts;
  parts.hl_len = headline_part.size();
  parts.body_off = parts.hl_off + parts.hl_len;
  parts.body_len = body.size();
  // The length is given explicitly, because the header contains zero bytes that would otherwise
  // end the string.
  return std::string(reinterpret_cast<const char*>(&parts), sizeof parts) + headline_part + body;
}

void Add(const std::string& headline, const std::string& body) {
  Story_Header header{};
  header.feed = kFeed;
  header.dbtime = kNow;
  // A longer headline is cut. The header was zeroed, so the last byte remains as the NUL, which
  // copy does not write.
  headline.copy(header.headline, kHeadlineBytes - 1);
  const std::string buffer = Story_Buffer(headline, body);

  const auto offer = [&] { return Process_Story(buffer.data(), &header, buffer.data(), &kNoStory, nullptr); };
  int rc = offer();
  // A full pack is no error yet: after the rollover the same buffer is offered once more, and a
  // second refusal ends the program.
  if (rc == kErrPackFull) {
    Check(Pack_Rollover(), "The rollover");
    rc = offer();
  }
  Check(rc, "Adding");
  // True for the stories HDR_RING - 1, 2 * HDR_RING - 1 and so on, hence once in each round of the
  // ring.
  if ((header.story + 1) % HDR_RING == 0) Check(Save_Cur_Pack(), "The quick save");
}

void Show(uint16_t pack, uint16_t story) {
  uint8_t* record = nullptr;
  uint16_t length;
  Check(Get_Story_Text(pack, story, &record, &length), "Reading");
  // The string gets its full size first, since Expand_Text writes straight into it.
  std::string text(Expanded_Size(record), '\0');
  Check(Expand_Text(record, text.data()), "Expanding");
  // The record belongs to the caller after Get_Story_Text and is released with free.
  std::free(record);
  std::printf("Found %u/%u: %s\n", pack, story, text.c_str());
}

// The text is taken by value, because Parse_Query gets a writable pointer to it.
void Search(std::string text) {
  PackBitmap packs;
  // The packs have to be known before the query is parsed, which takes them as an argument.
  Get_Bitmap_Packs(kAllStoriesId, kUser, packs);
  QUERYREC query;
  int32_t slot;
  if (Check(Parse_Query(text.data(), kUser, kAllStoriesId, &query, packs, &slot), "The query") == 0) return;
  For_Each_Bit(packs, sizeof packs, [&](uint16_t pack) {
    StoryBitmap stories;
    Check(Get_Bitmap(kQsetIds.Id(slot), pack, kUser, stories), "The search");
    For_Each_Bit(stories, sizeof stories, [&](uint16_t story) { Show(pack, story); });
  });
  // Comes after the last Get_Bitmap, which still asks for the set by this id.
  Delete_Qset(kUser, kQsetIds.Id(slot));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return EXIT_FAILURE;
  // The load only tells that it failed; the code to report is in db_errno.
  if (Load_All_Db_Mem(0) != 0) Check(db_errno, "The open");
  Add(argv[1], argv[2]);
  Check(Save_DB(0), "The checkpoint");
  Search(argv[3]);
  return 0;
}
