// A refused story may have been posted in part, under the number that the next story will get.
#pragma once

// Whether that may be so. A pack that is rolled over as it is keeps such postings; its story_bm hides them.
inline bool story_left_behind;

// Takes out of the current pack every posting of its next story number, and every word, symbol, block and byte of text
// that only they needed. It looks at all postings, so it is for the rare case.
void Withdraw_Unfinished_Story();
