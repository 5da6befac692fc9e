// Takes the endings S, ED, ING and LY off a word, so that its forms are indexed and searched as one. The stems are
// stored in the indexes, so the rules cannot change, also where they give no English word.
#pragma once

// `word` is in capitals. The stem is never longer; `out` does not overlap the word.
void Stem_Word(const char* word, char* out);
