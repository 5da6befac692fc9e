// The switches of the story path, and what it knows about the story under way. All of intake/ runs on the one thread
// that adds stories.
#pragma once

#include <cstdint>
#include <string_view>

#include "store/layout.h"
#include "store/story_header.h"

// ---- Switches, which the program sets. See also keep_numbers (vocab/words.h).

inline uint8_t Seq_Line_On;      // store a ":SEQ: " line, and put the sequence number before the headline
inline uint8_t Intckr_On;        // store the ticker field as it came, in an ":INTCKR:" line
inline uint8_t no_scan_all;      // not 0: no take chains; 1: index only the first line of each story
inline uint8_t text_tickers;     // post the tickers in the text too, and take the wires' exchange suffixes
inline uint8_t new_mnemonics;    // the subjects come in the present coding
inline uint32_t skiptxtc_on;     // apply skiptxtc.hdl,
inline uint32_t skiptxtc_until;  // to the stories up to this date
inline uint16_t max_pack_stories = kPackStories;

// ---- The story under way

inline uint8_t Cur_Feed;
inline uint32_t story_date;    // yyyymmdd
inline uint8_t story_class;    // a NumberMode
inline uint8_t no_scan;        // 1: no further line is indexed
inline uint8_t more_seen;      // the wire has announced another take
inline uint32_t stpa_subject;  // a table of prices: its first lines are not indexed
inline STORYHDR story_rec;

// The symbols or subjects that were posted, each behind a blank, as far as they fit.
template <size_t kLongest>
class NameLine {
 public:
  void Clear() { length_ = 0; }
  void Add(std::string_view name) {
    if (length_ + 1 + name.size() > kLongest) return;
    text_[length_++] = ' ';
    length_ += name.copy(text_ + length_, name.size());
  }
  std::string_view Text() const { return {text_, length_}; }

 private:
  char text_[kLongest];
  size_t length_ = 0;
};

inline NameLine<109> story_syms;
inline NameLine<107> story_subjs;
