// Reads the old database, one pack at a time, and never writes to it. What fails for more than one story is logged and
// ends the program.
#pragma once

#include <cstdint>
#include <string>

#include "convertdb/old_format.h"
#include "platform/file.h"
#include "store/postings.h"
#include "store/story_input.h"

constexpr int kExitFailure = -1;
[[noreturn]] void Abort_Conversion(const std::string& message);

constexpr uint16_t kHeadlinesPerBlock = 502;

// The longest old text, with the line ends that re-formatting may add to it.
constexpr uint32_t kOldTextRoom = kOldMaxRecordBytes + 0x400;

struct OldDatabase {
  uint16_t num_packs;
  uint16_t first_pack;  // the oldest
  uint16_t last_pack;   // the one that was being filled
  os::File *pack_file, *header_file, *name_file;

  // The pack being read.
  OldPackHeader header;
  uint16_t Mapoffset[kOldPackStories + 1];
  uint32_t story_values[kOldPackStories];
};

inline OldDatabase* cv_buf;
inline OldHeadline* cv_hdlbuf;
inline NAMEREC* cv_nameindx;

// Work space for one old record and then for its re-formatting; and the story buffer, into whose text area the old text
// is expanded.
inline char* cv_story;
inline Stybuf* cv_stybuf;

// Call these in this order. Load_Old_DB takes the steps that follow it.
void Set_Old_Dir(const char* directory);
void Load_Old_DB();
uint16_t Read_Old_Config();  // answers the pack count
void Alloc_CV_Buffers();
void Read_Old_Prfinfo();  // into prfinfo
void Read_Old_Curperm();
void Open_Old_Index_Files();

// A pack that is not to be read gets an empty header. Open_Old_Pack takes the steps that follow it.
void Open_Old_Pack(uint16_t pack);
void Read_Old_PackHeader(uint16_t pack);
void Read_Old_Nameindx(uint16_t pack);
void Read_Old_Mapoffset(uint16_t pack);

// The block of headlines from this story on.
void Read_Old_Hdlbuf(uint16_t pack, uint16_t story);

// A story of that block, without the profiles that are younger than the story. Answers 0.
int Read_Old_Headline(uint16_t pack, uint16_t story, STORYHDR* out);

// Expands the story's text. 0; kErrStructure when it has no place; kErrRead or kErrFailure for a damaged record.
int Read_Old_Story(uint16_t pack, uint16_t story);
