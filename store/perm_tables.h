// The tables that describe the rolled packs, and the buffers that their files are read into. They are allocated once.
// The rollover also builds a pack's sorted tables in those buffers, while no reader runs.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/semaphore.h"
#include "services/bitmap.h"
#include "store/layout.h"
#include "store/postings.h"

// A sparse index over a sorted table: the key of every kSampleStep-th record, and then that of the last record.
constexpr uint16_t kSampleStep = 128;

struct RecordRange {
  uint16_t first, count;
};

template <typename Key, uint16_t kRecords>
struct Samples {
  Key key[kRecords / kSampleStep + 1];
  uint16_t count;  // without the last record's key

  template <typename Record>
  void Take(const Record* records, uint16_t n) {
    for (count = 0; count * kSampleStep < n; ++count) key[count] = Key_Of(records[count * kSampleStep]);
    if (n > 0) key[count] = Key_Of(records[n - 1]);
  }

  // The stretch of the table's n records that holds all keys from lo to hi.
  RecordRange Bracket(int lo, int hi, uint16_t n) const {
    if (count == 0 || lo > hi || hi < key[0] || lo > key[count]) return {};
    int step = 1;
    while (key[step] < lo) ++step;
    const int first = (step - 1) * kSampleStep;
    while (step < count && key[step] <= hi) ++step;
    return {uint16_t(first), uint16_t(std::max(std::min<int>(step * kSampleStep, n) - first, 0))};
  }
};

// ---- Per pack

inline Samples<int16_t, kSymRefs>* sym_samples;
inline Samples<uint16_t, kSubjRefs>* subj_samples;
inline Samples<uint16_t, kLgRefs>* gword_samples;
inline uint32_t (*pack_lsym)[kLocalSyms];     // the codes of its local symbols, ascending
inline WORDREF (*core_tail)[kCommonWordIds];  // the heads of the common words
inline StoryBitmap* user0_bms;                // the stories of user 0
inline HMTX* pack_mtx;                        // for a server's own use

// ---- Read buffers, each under the mutex of its file

constexpr uint16_t kBlockBufferEntries = 0x4000;  // in halves when story numbers and positions are read together

inline TIMEENT* time_ref_buf;
inline NAMEREC* name_rec_buf;
inline SYMREF* sym_ref_buf;
inline SUBJREF* subj_ref_buf;
inline WORDREF* core_ref_buf;
inline uint16_t *core_blk_buf, *core_pos_buf;
inline WORDREF* lg_ref_buf;
inline uint16_t* lg_gword_buf;
inline uint16_t *lg_blk_buf, *lg_pos_buf;

// The bitmaps that the rollover writes in one piece.
constexpr uint16_t kBitmapsPerBlock = 32;
inline StoryBitmap* user_bms_blk;

// ---- The work lists of the phrase matcher, under phrase_mutex

constexpr uint32_t kMaxWordPostings = 0x10000;

// The postings of the phrase's rarest word in one story.
struct PhraseStory {
  uint16_t first;  // in ph_pos_list
  uint16_t count;
  uint16_t remaining;  // of them that may still be the start of the phrase
};

inline HMTX phrase_mutex;
inline uint16_t* ph_story_list;    // the word's stories, ascending
inline PhraseStory* ph_story_pos;  // parallel to it
inline uint16_t* ph_pos_list;      // per posting, where the phrase would start
inline uint8_t* ph_cand;           // per posting, one bit: it may still start there
inline uint8_t* ph_story_bm;       // the stories that may still hold the phrase
inline uint16_t ph_story_count, ph_live_count;

// These, the pack headers, the count rows, the user maps and the result sets. 0, or kErrFailure with db_errno.
int Alloc_Perm_Mem();
