// The capacities of a pack, and where everything lies in every file. No size or offset is written anywhere else; the
// records assert that they match. docs/file-formats.md shows the same as tables.
#pragma once

#include <array>
#include <cstdint>

#include "services/bitmap.h"
#include "services/db_time.h"
#include "services/shared_segments.h"
#include "store/ring.h"

// ---- Capacities of one pack

constexpr uint16_t kPackStories = 8192;
constexpr uint32_t kPackTextBytes = 0x600000;
constexpr uint32_t kTextSegmentBytes = 0x10000;
constexpr uint16_t kTextSegments = kPackTextBytes / kTextSegmentBytes;
constexpr uint16_t kMaxRecordBytes = 0xF800;  // of one stored story
constexpr uint16_t kPackDates = 10;
constexpr uint16_t kPackDays = 256;
constexpr uint16_t kTimeEntries = 0x1000;
constexpr uint16_t kSymRefs = 0x2800;
constexpr uint16_t kLocalSyms = 0x400;
constexpr uint16_t kSubjRefs = 0x3800;
constexpr uint16_t kCoreWords = 8680;
constexpr uint16_t kCommonWordIds = 256;  // they follow the core words
constexpr uint16_t kWordIds = kCoreWords + kCommonWordIds;
constexpr uint16_t kCoreBlocks = 0xCC00;
constexpr uint16_t kCoreBlockPostings = 16;
constexpr uint16_t kLgRefs = 0x5A00;  // "lg": the local and global words, which are all the others
constexpr uint16_t kLgBlocks = 0xC000;
constexpr uint16_t kLgBlockPostings = 2;
constexpr uint16_t kLocalWords = 0x2600;
constexpr uint16_t kLocalWordBytes = 0xB000;

// ---- Capacities of the database

constexpr uint16_t kSubjectCodes = 0xFFFF;
constexpr uint16_t kGwordSections = 5;
constexpr uint16_t kLinkRecords = 256;
constexpr uint16_t kViewSets = 512;  // of each of the two kinds
constexpr uint16_t kQuerySets = 1024;

// ---- Sizes of records

constexpr uint32_t kPackHeaderBytes = 4404;
constexpr uint32_t kStoryHeaderBytes = 315;
constexpr uint32_t kRefBytes = 4;  // a time entry, a symbol or subject posting, a code, or a pair of tree links
constexpr uint32_t kNameRecordBytes = 6;
constexpr uint32_t kWordRefBytes = 8;
constexpr uint32_t kGdictHeaderBytes = 18;
constexpr uint32_t kLinkTableBytes = 0x4646;
constexpr uint32_t kLinkBlockBytes = 1024;
constexpr uint32_t kQueryRecordBytes = 776;

// ---- Files. Of a pair, the second follows the first.

enum FileId : uint16_t {
  kCurpermFile,
  kLgdictFile,
  kCdictFile,
  kHeaderFile,
  kTimeFile,
  kNameFile,
  kSymFile,  // date.idx
  kSubjFile,
  kSrcCountFile,
  kPrfCountFile,
  kFoldCountFile,
  kPrfinfoFile,
  kLinkFile,
  kGdictFile,
  kAlertFile = kGdictFile + 2,
  kSrcFile = kAlertFile + 2,
  kUserFile = kSrcFile + 2,
  kUalertFile = kUserFile + 2,
  kUfoldFile = kUalertFile + 2,
  kPackFile = kUfoldFile + 2,
  // The server files lie in the current directory and have no Backup copy.
  kQueryBmsFile = kPackFile + 4,
  kQueryDatFile = kQueryBmsFile + 2,
  kViewFile,
};
constexpr uint16_t kDataFiles = kPackFile;
constexpr uint16_t kPackFiles = kQueryBmsFile - kPackFile;
constexpr uint16_t kDbFiles = kQueryBmsFile;
constexpr uint16_t kAllFiles = kViewFile + 2;

struct Region {
  uint16_t file;
  uint32_t offset;
  uint32_t size;

  constexpr uint32_t End() const { return offset + size; }
  constexpr Region Part(uint32_t at, uint32_t bytes) const { return {file, offset + at, bytes}; }
  constexpr Region Head(uint32_t bytes) const { return Part(0, bytes); }
  constexpr Region Items(uint32_t item_bytes, uint32_t first, uint32_t count) const {
    return Part(first * item_bytes, count * item_bytes);
  }
  constexpr Region Next(uint32_t bytes) const { return Part(size, bytes); }
};

// Packs take turns over `files` files, `bytes` for each.
constexpr Region Striped(uint16_t first_file, uint16_t files, uint16_t pack, uint32_t bytes) {
  return {uint16_t(first_file + pack % files), pack / files * bytes, bytes};
}

// What one file holds behind the regions of all packs.
inline Region Tail(Region first_pack, uint16_t pack, uint32_t bytes) {
  return {first_pack.file, num_packs * first_pack.size + pack * bytes, bytes};
}

// ---- np0 to np3: a pack's slot table, its story headers and its text

constexpr uint32_t kSlotTableBytes = (kPackStories + 1) * 2;
constexpr uint32_t kHeaderAreaOffset = kSlotTableBytes;
constexpr uint32_t kTextAreaOffset = kHeaderAreaOffset + kPackStories * kStoryHeaderBytes;
constexpr Region Pack_Region(uint16_t pack) {
  return Striped(kPackFile, kPackFiles, pack, kTextAreaOffset + kPackTextBytes);
}
constexpr Region Slot_Table_Region(uint16_t pack) { return Pack_Region(pack).Head(kSlotTableBytes); }
constexpr Region Story_Header_Region(uint16_t pack, uint32_t first, uint32_t count) {
  return Pack_Region(pack).Part(kHeaderAreaOffset, 0).Items(kStoryHeaderBytes, first, count);
}
constexpr Region Text_Region(uint16_t pack, uint32_t offset, uint32_t bytes) {
  return Pack_Region(pack).Part(kTextAreaOffset + offset, bytes);
}

// ---- header.np and the four small indexes

constexpr Region Pack_Header_Region(uint16_t pack, uint32_t count = 1) {
  return {kHeaderFile, pack * kPackHeaderBytes, count * kPackHeaderBytes};
}
constexpr Region Time_Region(uint16_t pack) { return Striped(kTimeFile, 1, pack, kTimeEntries * kRefBytes); }
constexpr Region Name_Region(uint16_t pack) { return Striped(kNameFile, 1, pack, kPackStories * kNameRecordBytes); }
constexpr Region Story_Key_Region(uint16_t pack) { return Name_Region(pack).Head(kPackStories * kRefBytes); }
constexpr Region Sym_Region(uint16_t pack) { return Striped(kSymFile, 1, pack, kSymRefs * kRefBytes); }
inline Region Local_Sym_Region(uint16_t pack) { return Tail(Sym_Region(0), pack, kLocalSyms * kRefBytes); }
constexpr Region Subj_Region(uint16_t pack) { return Striped(kSubjFile, 1, pack, kSubjRefs * kRefBytes); }

// ---- cdict.np and lgdict.np: the heads of a pack's words, and the blocks of story numbers and of positions

enum WordKind { kCoreKind, kLgKind };

constexpr uint16_t Block_Postings(WordKind kind) { return kind == kCoreKind ? kCoreBlockPostings : kLgBlockPostings; }
constexpr uint16_t Block_Capacity(WordKind kind) { return kind == kCoreKind ? kCoreBlocks : kLgBlocks; }
constexpr uint32_t Block_Bytes(WordKind kind) { return Block_Postings(kind) * 2; }
constexpr uint32_t Block_Area_Bytes(WordKind kind) { return Block_Capacity(kind) * Block_Bytes(kind); }

constexpr uint32_t kWordListBytes = (kLocalWords + 1) * 2 + kLocalWordBytes;
constexpr Region Cdict_Region(uint16_t pack) {
  return Striped(kCdictFile, 1, pack, kCoreWords * kWordRefBytes + 2 * Block_Area_Bytes(kCoreKind));
}
constexpr Region Lgdict_Region(uint16_t pack) {
  return Striped(kLgdictFile, 1, pack, kWordListBytes + kLgRefs * (kWordRefBytes + 2) + 2 * Block_Area_Bytes(kLgKind));
}
constexpr Region Word_List_Region(uint16_t pack) { return Lgdict_Region(pack).Head(kWordListBytes); }
constexpr Region Word_Head_Region(WordKind kind, uint16_t pack) {
  return kind == kCoreKind ? Cdict_Region(pack).Head(kCoreWords * kWordRefBytes)
                           : Word_List_Region(pack).Next(kLgRefs * kWordRefBytes);
}
constexpr Region Story_Block_Region(WordKind kind, uint16_t pack) {
  return Word_Head_Region(kind, pack).Next(Block_Area_Bytes(kind));
}
constexpr Region Position_Block_Region(WordKind kind, uint16_t pack) {
  return Story_Block_Region(kind, pack).Next(Block_Area_Bytes(kind));
}
constexpr Region Gword_Slot_Region(uint16_t pack) { return Position_Block_Region(kLgKind, pack).Next(kLgRefs * 2); }
inline Region Common_Head_Region(uint16_t pack) { return Tail(Cdict_Region(0), pack, kCommonWordIds * kWordRefBytes); }

// ---- Story bitmaps. `pair` is kAlertFile, kSrcFile, kUserFile, kUalertFile or kUfoldFile.

constexpr uint32_t Bitmap_Owners(uint16_t pair) {
  return pair == kAlertFile ? kProfiles : pair == kSrcFile ? kFeedSlots : kUsers;
}
constexpr Region All_Bitmaps_Region(uint16_t pair, uint16_t pack) {
  return Striped(pair, 2, pack, Bitmap_Owners(pair) * kBitmapBytes);
}
constexpr Region Bitmap_Region(uint16_t pair, uint16_t pack, uint32_t owner, uint32_t count = 1) {
  return All_Bitmaps_Region(pair, pack).Items(kBitmapBytes, owner, count);
}

// A view file holds the combination sets of its packs, and behind room for the larger half of the ring their
// feed-mask sets.
enum ViewKind { kCombinationSets, kFeedMaskSets };
inline Region View_Region(ViewKind kind, uint16_t pack, uint32_t slot, uint32_t count = 1) {
  const uint16_t packs_before = kind == kFeedMaskSets ? (num_packs + 1) / 2 * 2 : 0;
  return Striped(kViewFile, 2, packs_before + pack, kViewSets * kBitmapBytes).Items(kBitmapBytes, slot, count);
}

inline Region Query_Bitmap_Region(uint16_t pack, uint16_t slot) {
  return Striped(kQueryBmsFile, 2, slot, num_packs * kBitmapBytes).Items(kBitmapBytes, pack, 1);
}
constexpr Region Query_Record_Region(uint16_t slot) { return Striped(kQueryDatFile, 1, slot, kQueryRecordBytes); }

// ---- Count rows: one BMSUM per pack for the owner of a bitmap

inline uint32_t Count_Row_Bytes() { return num_packs * sizeof(BMSUM); }

// The rows that summarise the bitmaps of a file pair.
inline Region Count_Region(uint16_t pair, uint32_t owner, uint32_t count = 1) {
  const uint16_t file = pair == kUfoldFile                      ? kFoldCountFile
                        : pair == kSrcFile || pair == kUserFile ? kSrcCountFile
                                                                : kPrfCountFile;
  const uint32_t rows_before = pair == kUserFile ? kFeedSlots : pair == kUalertFile ? kProfiles : 0;
  return Region{file, 0, 0}.Items(Count_Row_Bytes(), rows_before + owner, count);
}

// ---- prfinfo.dat and linkhdr.np

constexpr Region kPrfinfoRegion{kPrfinfoFile, 0, kProfiles * 4};

constexpr Region Link_Region(uint16_t pack) {
  return Striped(kLinkFile, 1, pack, kLinkTableBytes + kLinkRecords * kLinkBlockBytes);
}
constexpr Region Link_Table_Region(uint16_t pack) { return Link_Region(pack).Head(kLinkTableBytes); }
constexpr Region Link_Text_Region(uint16_t pack) {
  return Link_Table_Region(pack).Next(kLinkRecords * kLinkBlockBytes);
}

// ---- curperm.np and the global dictionary: a head, then arrays whose sizes follow from the dictionary's capacities

template <size_t kCount>
constexpr std::array<Region, kCount> Back_To_Back(Region previous, const uint32_t (&sizes)[kCount]) {
  std::array<Region, kCount> regions;
  for (size_t i = 0; i < kCount; ++i) previous = regions[i] = previous.Next(sizes[i]);
  return regions;
}

constexpr Region kRingPositionRegion{kCurpermFile, 0, sizeof(RingPosition)};

// In the order of Curperm_Tables (store/cur_tables.h).
constexpr auto Curperm_Regions(uint32_t gwcap) {
  return Back_To_Back(kRingPositionRegion, {kLocalSyms * kRefBytes, kSymRefs * kRefBytes, kSubjRefs * kRefBytes,
                                            gwcap * 2, kLocalWords * 2, kLocalWords * kRefBytes, kLgBlocks * 2,
                                            kCoreBlocks * 2, (kWordIds + kLgRefs) * 2, kPackStories});
}

constexpr Region Gdict_Header_Region(unsigned parity) { return {uint16_t(kGdictFile + parity), 0, kGdictHeaderBytes}; }

// In the order of the fields of GDICT (store/gdict.h), but the word records come before the sections and the links.
inline auto Gdict_Regions(unsigned parity, uint32_t gwcap, uint32_t symcap, uint32_t sectsize) {
  const uint32_t row = Pack_Bitmap_Bytes();
  return Back_To_Back(Gdict_Header_Region(parity),
                      {symcap * 2, symcap * row, symcap * kRefBytes, symcap * kRefBytes,  // symbols
                       kSubjectCodes * 2, kSubjectCodes * row,                            // subjects
                       gwcap * 2, gwcap * row, gwcap * kRefBytes, gwcap * kRefBytes,      // global words
                       sectsize, sectsize, sectsize, sectsize, sectsize,                  // their text
                       kCoreWords * 2, kCoreWords * row});                                // core words
}

// Where the last region of a file ends. The file itself is one byte longer.
uint32_t File_Size(uint16_t file, uint32_t gwcap, uint32_t symcap, uint32_t sectsize);

static_assert(Pack_Region(4).offset == 0x87A002 && kTextAreaOffset == 0x27A002);
static_assert(Cdict_Region(1).offset == 0x340F40 && Position_Block_Region(kCoreKind, 0).offset == 0x1A8F40);
static_assert(Lgdict_Region(1).offset == 0xA8002 && Gword_Slot_Region(0).offset == 0x9CC02);
static_assert(Link_Region(1).offset == 0x44646 && Curperm_Regions(0).back().End() == 0x6A5D4);
