// A parsed query, as it is also kept in query.dat.
#pragma once

#include <cstddef>
#include <cstdint>

#include "store/layout.h"

enum Criterion : uint8_t {
  kKeyCriterion = 0x01,
  kSymCriterion = 0x02,
  kSubjCriterion = 0x04,
  kDateCriterion = 0x08,
  kSrcCriterion = 0x10,      // lo1: the first feed id with the wanted name
  kTypCriterion = 0x20,      // lo1: 1 for the temporary stories
  kPackCriterion = 0x40,     // lo1: the pack
  kDensityCriterion = 0x80,  // lo1: the threshold of NC, or 0 and hi1 that of NL
};

constexpr uint16_t kMaxGroups = 4;
constexpr uint16_t kMaxTerms = 80;
constexpr uint16_t kMaxPhrases = 40;
constexpr uint16_t kMaxNewWords = 60;
constexpr uint16_t kMaxNewBytes = 240;

#pragma pack(push, 1)
struct TermRun {
  uint8_t first, count;
};

// The words form groups. A story must hold a term or a phrase of every group, and none of an excluded one.
struct QUERYREC {
  uint8_t flags;              // Criterion bits
  uint8_t gexcl[kMaxGroups];  // 1: the group is excluded
  uint16_t nnew;              // words that have no word id
  uint16_t nnewbyte;
  uint16_t ngroup;
  uint16_t nterm;    // plain terms and phrase words
  uint16_t nphword;  // phrase words
  uint16_t nphrase;
  int16_t term[kMaxTerms];     // a word id, or ~n for new word n; plain terms from the start, phrase words from the end
  uint8_t phlen[kMaxPhrases];  // word positions, the dropped words' too
  uint8_t phoff[kMaxTerms];    // a phrase word's position in its phrase
  TermRun phrase[kMaxPhrases];  // in `term`, counting downwards
  TermRun gphrase[kMaxGroups];  // in `phrase`
  TermRun gterm[kMaxGroups];    // in `term`
  uint16_t newoff[kMaxNewWords + 1];
  uint8_t newtext[kMaxNewBytes + 1];  // coded words
  uint32_t dfrom, dto;                // yyyymmdd
  uint32_t symcode;
  uint16_t hi1, lo1;  // subject codes of the subject file; kNone: no range
  uint16_t hi2, lo2;  // those of the built-in table
};
#pragma pack(pop)
static_assert(sizeof(QUERYREC) == kQueryRecordBytes && offsetof(QUERYREC, term) == 0x11);
static_assert(offsetof(QUERYREC, newoff) == 0x189 && offsetof(QUERYREC, hi1) == 0x300);

constexpr WordKind Kind_Of_Term(int16_t term) { return term >= 0 ? kCoreKind : kLgKind; }

struct NewWord {
  const uint8_t* text;
  uint8_t length;
};

inline NewWord New_Word(const QUERYREC* q, int16_t term) {
  return {q->newtext + q->newoff[~term], uint8_t(q->newoff[~term + 1] - q->newoff[~term])};
}

void Clear_Query(QUERYREC* q);

// The query of a query set's slot. 0, kErrWrite or kErrRead; kErrBadArgument for a slot that there is not.
int Write_Query_Record(const QUERYREC* q, uint16_t index);
int Read_Query_Record(QUERYREC* q, uint16_t index);
