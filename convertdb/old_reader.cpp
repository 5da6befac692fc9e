/*
 * Finds and checks the records of the old database and brings them into the shared buffers.
 * Load_Old_DB does the work needed once: configuration, buffers, profile times, pack order and
 * index files. Open_Old_Pack then fills cv_buf with the header, name values and text offsets of
 * one pack, and the headline and story readers take their positions from there. A broken file ends
 * the program, while a single bad story is reported by a return code so that the caller can skip
 * it.
 */
#include "convertdb/old_reader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/directory.h"
#include "services/block_io.h"
#include "services/log.h"
#include "services/values.h"
#include "store/config.h"
#include "store/file_set.h"
#include "store/memory.h"
#include "store/story_text.h"
#include "store/text_codec.h"

namespace {

// The two extra bytes hold the path separator and the terminating NUL. Open_Old puts a file name
// straight behind this.
char old_dir[kMaxDirLength + 2];

// Does not answer null, since Abort_Conversion does not return.
os::File* Open_Old(const char* name, const char* failure) {
  os::File* file = os::Open(std::string(old_dir) + name, "rb");
  if (!file) Abort_Conversion(failure);
  return file;
}

template <typename T>
void Read_Old(os::File* file, uint64_t offset, T* out, uint32_t count, const char* failure) {
  if (!Read_Block_At(out, sizeof *out, count, file, offset)) Abort_Conversion(failure);
}

// Gives up ownership with release, so the buffers stay for the rest of the run.
template <typename T>
void Alloc_Buffer(T*& buffer, size_t count, const char* failure) {
  buffer = Make_Scratch<T>(count).release();
  if (!buffer) Abort_Conversion(failure);
}

// Checks a record before it is expanded. The length comes first, so that the sizes read next lie
// within the record. The limit on raw keeps the expanded text within kOldTextRoom, and stored has
// to agree with the length found from the offsets: 298 in a record of 300 bytes is refused.
bool Is_Old_Record(const uint8_t* record, uint16_t length) {
  if (length < kMinTextRecordBytes) return false;
  const auto sizes = Load_Unaligned<TextSizes>(record);
  return sizes.raw <= kOldMaxRecordBytes && sizes.raw >= sizes.stored && sizes.stored == length &&
         record[length - 1] == 0;
}

}  // namespace

void Abort_Conversion(const std::string& message) {
  Log_Error_Nolock(message.c_str());
  std::exit(kExitFailure);
}

void Set_Old_Dir(const char* directory) {
  if (std::strlen(directory) > kMaxDirLength) Abort_Conversion("Input directory Too long");
  Fill_Field(old_dir, sizeof old_dir, std::string(directory) + os::kPathSeparator);
}

void Load_Old_DB() {
  // The count waits in a local variable, because cv_buf does not exist until the buffers are
  // allocated. Read_Old_Curperm needs it in cv_buf for its range check.
  const uint16_t packs = Read_Old_Config();
  Alloc_CV_Buffers();
  cv_buf->num_packs = packs;
  Read_Old_Prfinfo();
  Read_Old_Curperm();
  Open_Old_Index_Files();
}

uint16_t Read_Old_Config() {
  const os::FileGuard file(Open_Old(kConfigName, "Cannot open old configuration file"));
  DB_Config config;
  Read_Old(file.get(), 0, &config, 1, "Cannot read old configuration file");
  if (config.version != kOldVersion) Abort_Conversion("Wrong Version of old database");
  // The count is used as a divisor when the pack order is worked out.
  if (config.num_packs == 0) Abort_Conversion("Invalid old pack count (0)");
  return config.num_packs;
}

void Alloc_CV_Buffers() {
  Alloc_Buffer(cv_buf, 1, "Cannot Allocate cv_buf");
  Alloc_Buffer(cv_hdlbuf, kHeadlinesPerBlock, "Cannot Allocate cv_hdlbuf[]");
  Alloc_Buffer(cv_story, kOldTextRoom, "Cannot Allocate cv_story[]");
  // Room for the header in front, so that the text can be expanded to its final place behind it.
  Alloc_Buffer(cv_stybuf, sizeof(Stybuf_Header) + kOldTextRoom, "Cannot Allocate cv_story[]");
  Alloc_Buffer(cv_nameindx, kOldPackStories, "Cannot Allocate cv_nameindx[]");
}

void Read_Old_Prfinfo() {
  const os::FileGuard file(Open_Old(db_file_names[kPrfinfoFile], "Cannot open old prfinfo"));
  Read_Old(file.get(), 0, prfinfo, kProfiles, "Cannot read old prfinfo");
}

void Read_Old_Curperm() {
  const os::FileGuard file(Open_Old(db_file_names[kCurpermFile], "Cannot open old curperm"));
  Read_Old(file.get(), 0, &cv_buf->last_pack, 1, "Cannot read old curperm");
  if (cv_buf->last_pack >= cv_buf->num_packs) {
    Abort_Conversion(Format("Invalid old current pack (%u) for %u packs", cv_buf->last_pack, cv_buf->num_packs));
  }
  // The packs form a ring, in which the one after the current pack is the oldest. With 10 packs,
  // last_pack 9 gives first_pack 0.
  cv_buf->first_pack = (cv_buf->last_pack + 1) % cv_buf->num_packs;
}

void Open_Old_Index_Files() {
  cv_buf->name_file = Open_Old(db_file_names[kNameFile], "Cannot open Old Nameindx file");
  cv_buf->header_file = Open_Old(db_file_names[kHeaderFile], "Cannot open Old Header file");
}

void Open_Old_Pack(uint16_t pack) {
  os::Close(cv_buf->pack_file);
  cv_buf->pack_file = Open_Old(db_file_names[Old_Pack_File(pack)], "Cannot open Old Newspack");
  Read_Old_PackHeader(pack);
  OldPackHeader& header = cv_buf->header;
  if (header.state != 0 || header.stor == 0) {
    // An empty header has a story count of 0, so the caller's loop finds nothing to do, and the
    // name index and offsets need not be read.
    header = {};
    return;
  }
  // These two limits protect the arrays. With 4096 stories the last is 4095, whose end is
  // Mapoffset[4096], the final entry; nseg bounds the search in seg_first.
  if (header.stor > kOldPackStories) {
    Abort_Conversion(Format("Invalid story count (%u) in old pack %u", header.stor, pack));
  }
  if (header.nseg > kOldSegments) {
    Abort_Conversion(Format("Invalid segment count (%u) in old pack %u", header.nseg, pack));
  }
  Read_Old_Nameindx(pack);
  Read_Old_Mapoffset(pack);
}

void Read_Old_PackHeader(uint16_t pack) {
  Read_Old(cv_buf->header_file, pack * sizeof(OldPackHeader), &cv_buf->header, 1, "Cannot read old Pack Header");
}

void Read_Old_Nameindx(uint16_t pack) {
  const auto read = [=](auto* out) {
    Read_Old(cv_buf->name_file, Old_Name_Offset(pack), out, kOldPackStories, "Cannot read old Nameindx");
  };
  // The current pack's part already holds the values in story order and is read straight into
  // place.
  if (pack == cv_buf->last_pack) return read(cv_buf->story_values);
  read(cv_nameindx);
  // In the other packs the records name their story, so the table is filled by story number: a
  // record with key 7000 and story 3 puts 7000 in story_values[3]. Clearing it first keeps values
  // of the previous pack from showing through where a story has no record.
  std::ranges::fill(cv_buf->story_values, 0);
  for (uint16_t i = 0; i < cv_buf->header.stor; ++i) {
    if (cv_nameindx[i].story < kOldPackStories) cv_buf->story_values[cv_nameindx[i].story] = cv_nameindx[i].key;
  }
}

void Read_Old_Mapoffset(uint16_t pack) {
  Read_Old(cv_buf->pack_file, Old_Pack_Offset(pack), cv_buf->Mapoffset, kOldPackStories + 1,
           "Cannot read old Mapoffset");
}

void Read_Old_Hdlbuf(uint16_t pack, uint16_t story) {
  // The story must be a multiple of kHeadlinesPerBlock, because Read_Old_Headline finds its entry
  // by the remainder. Story 502 starts 502 * 257 = 129014 bytes after the first headline.
  const uint64_t offset = Old_Pack_Offset(pack) + cv_buf->header.hdl_off + story * sizeof(OldHeadline);
  Read_Old(cv_buf->pack_file, offset, cv_hdlbuf, kHeadlinesPerBlock, "Cannot read hdlbuf");
}

int Read_Old_Headline(uint16_t, uint16_t story, STORYHDR* out) {
  const OldHeadline& old = cv_hdlbuf[story % kHeadlinesPerBlock];
  *out = {};
  out->dbtime = old.dbtime;
  std::memcpy(out->headline, old.headline, kHeadlineBytes);
  // A headline that fills the whole field has no terminating NUL, so it gives up its last byte for
  // one.
  if (Field_Text(old.headline, kHeadlineBytes).size() == kHeadlineBytes) out->headline[kHeadlineBytes - 1] = '\0';
  out->feed = old.feed;
  For_Each_Bit(old.prfbits, kProfileBitsBytes, [&](uint16_t profile) {
    // Compares the profile's time in prfinfo with the story's; equal times keep the bit.
    if (prfinfo[profile] <= Time_To_Seconds(old.dbtime)) Set_Bit(out->prfbits, profile);
  });
  // The division drops the lower part of the value: 123456 gives sequence number 123.
  out->story_key = Make_Story_Key(old.feed, cv_buf->story_values[story] / kOldValuePerSeq);
  out->date = Date_Number(old.dbtime);
  out->ext = kNoTakes;
  out->link = {kNoStory, kNoStory};
  return 0;
}

int Read_Old_Story(uint16_t pack, uint16_t story) {
  const OldPackHeader& header = cv_buf->header;
  // A record ends where the next one starts, which is why Mapoffset has one entry more than there
  // are stories.
  const uint16_t start = cv_buf->Mapoffset[story], length = Record_Length(start, cv_buf->Mapoffset[story + 1]);
  // The offsets have 16 bits and count from the start of a text segment, so the segment has to be
  // found to complete the position.
  const int segment = Bsearch_U16(story, header.seg_first, header.nseg);
  if (segment < 0 || length >= kOldMaxRecordBytes) return kErrStructure;

  // cv_story holds the stored record here, until Make_Stybuf builds the new text over it.
  uint8_t* const record = reinterpret_cast<uint8_t*>(cv_story);
  const uint64_t offset = Old_Pack_Offset(pack) + header.txt_off + segment * kTextSegmentBytes + start;
  if (!Read_Block_At(record, length, 1, cv_buf->pack_file, offset) || !Is_Old_Record(record, length)) return kErrRead;
  return Expand_Text(record, cv_stybuf + sizeof(Stybuf_Header));
}
