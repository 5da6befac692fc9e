/*
 * Packs stories into the older database layout and writes it as a ring of packs. Fill_Packs
 * compresses each story and gathers packs in memory, oldest first; Write_Old_Database then gives
 * each its number in the ring and puts its header, names and contents at fixed offsets. The
 * contents of successive pack numbers are spread over several files. Packing must be finished
 * before writing starts, because the ring positions depend on the number of packs.
 */
#include "tools/sample/old_database.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "store/config.h"
#include "store/file_set.h"
#include "store/postings.h"
#include "store/text_codec.h"
#include "tools/sample/output_file.h"

namespace sample {
namespace {

// There is one slot more than there are stories, since the slots hold both the start of the first
// text and the end of each. The areas have their full size even in a pack with few stories.
constexpr uint32_t kHeadlinesAt = (kOldPackStories + 1) * sizeof(uint16_t);
constexpr uint32_t kTextAt = kHeadlinesAt + kOldPackStories * sizeof(OldHeadline);

struct OldPack {
  OldPackHeader header{};
  std::vector<uint16_t> slots{0};
  std::vector<OldHeadline> headlines;
  std::vector<uint32_t> values;
  std::vector<uint8_t> text;
};

std::vector<uint8_t> Text_Record(const Story& story) {
  const std::string text = Text_Of(story);
  std::vector<uint8_t> record(text.size() + kMinTextRecordBytes);
  // The buffer is made for the worst case and cut to the length that the compressor returns.
  // Fill_Packs has called Init_Compress by then.
  record.resize(Compress_Text(text.c_str(), record.data()));
  return record;
}

OldHeadline Headline_Record(const Story& story) {
  const Story_Header header = Input_Of(story).header;
  OldHeadline old{header.dbtime, {}, header.feed, {}};
  std::ranges::copy(header.headline, old.headline);
  std::ranges::copy(header.prfbits, old.prfbits);
  return old;
}

void Add(OldPack& pack, const Story& story, const std::vector<uint8_t>& record) {
  OldPackHeader& header = pack.header;
  // Tested before the record is appended, while stor is still this story's number. The first story
  // opens segment 0, as 0 >= 0; a later one opens a segment when the text has reached the end of
  // those counted.
  if (pack.text.size() >= header.nseg * kTextSegmentBytes) header.seg_first[header.nseg++] = header.stor;
  pack.text.insert(pack.text.end(), record.begin(), record.end());
  pack.slots.push_back(pack.text.size() % kTextSegmentBytes);
  pack.headlines.push_back(Headline_Record(story));
  pack.values.push_back(story.seq * kOldValuePerSeq + story.feed);
  Put_Bit(header.tmp_bm, header.stor++, story.temporary);
}

std::vector<OldPack> Fill_Packs(std::span<const Story> stories, uint16_t stories_per_pack) {
  if (Init_Compress() != 0) throw std::bad_alloc();
  std::vector<OldPack> packs(1);
  for (const Story& story : stories) {
    const std::vector<uint8_t> record = Text_Record(story);
    const OldPack& last = packs.back();
    if (last.header.stor == stories_per_pack || kTextAt + last.text.size() + record.size() > kOldPackBytes) {
      packs.emplace_back();
    }
    // The back is fetched anew, because emplace_back may have moved the packs and left the
    // reference last dangling.
    Add(packs.back(), story, record);
  }
  return packs;
}

std::vector<NAMEREC> Sorted_Names(const OldPack& pack) {
  std::vector<NAMEREC> names;
  for (const uint32_t value : pack.values) names.push_back({value, uint16_t(names.size())});
  // A stable sort keeps stories with equal keys in the order of their numbers.
  std::ranges::stable_sort(names, {}, [](NAMEREC name) { return name.key; });
  return names;
}

}  // namespace

uint16_t Write_Old_Database(const std::filesystem::path& directory, std::span<const Story> stories, OldRing ring) {
  std::vector<OldPack> packs = Fill_Packs(stories, ring.stories_per_pack);
  // With 5 packs and oldest_pack 2, ages 0 to 4 get the numbers 2, 3, 4, 0 and 1, so the current
  // pack is 1.
  const uint16_t count = packs.size(), current = (ring.oldest_pack + count - 1) % count;

  std::filesystem::create_directories(directory);
  const auto create = [&](uint16_t file) { return OutputFile(directory / db_file_names[file]); };
  OutputFile(directory / kConfigName).Put(DB_Config{kOldVersion, count});
  create(kPrfinfoFile).Put_All(std::vector<uint32_t>(kProfiles));
  create(kCurpermFile).Put(current);
  OutputFile headers = create(kHeaderFile), names = create(kNameFile);
  OutputFile pack_files[] = {create(kPackFile), create(kPackFile + 1), create(kPackFile + 2), create(kPackFile + 3)};

  for (uint16_t age = 0; age < count; ++age) {
    OldPack& pack = packs[age];
    const uint16_t number = (ring.oldest_pack + age) % count;
    pack.header.hdl_off = kHeadlinesAt;
    pack.header.txt_off = kTextAt;
    headers.At(number * sizeof pack.header).Put(pack.header);

    // The zero in the last byte gives the pack's area its full length even when the names do not
    // fill it. It goes first, since a full table overwrites that byte.
    names.At(Old_Name_Offset(number + 1) - 1).Put('\0').At(Old_Name_Offset(number));
    // The current pack has bare values in story order; the others have sorted records that carry
    // the story number along.
    number == current ? names.Put_All(pack.values) : names.Put_All(Sorted_Names(pack));

    OutputFile& file = pack_files[number % kPackFiles];
    const uint64_t start = Old_Pack_Offset(number);
    file.At(start + kOldPackBytes - 1).Put('\0').At(start).Put_All(pack.slots);
    file.At(start + kHeadlinesAt).Put_All(pack.headlines).At(start + kTextAt).Put_All(pack.text);
  }
  return count;
}

}  // namespace sample
