// From an old story to the records that Process_Story takes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "store/story_input.h"

// The old story's header, as Read_Old_Headline leaves it; and what Make_Stybuf makes of it.
inline STORYHDR cv_hdr;
inline Story_Header cv_story_header;

constexpr size_t kMaxLineLength = 120;

// Copies the next line with its line ends, as far as they fit, and a NUL; moves *source on; answers the line's length,
// 0 at the end. A longer line is cut in front of a word, and a word that fills a whole line is broken with CR LF.
int Get_Story_Line(const char** source, char* line);

// Splits the old text in cv_stybuf into its parts and fills both headers. kErrFailure when no empty line ends its
// headline part.
int Make_Stybuf(uint16_t old_story);
