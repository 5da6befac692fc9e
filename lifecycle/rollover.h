// Closing a full pack. For the thread that adds stories.
#pragma once

// Saves the current pack in its rolled form and makes the next one current, at the cost of that one's old stories.
// Readers wait meanwhile. 0 or the code of the first failure.
//
// If that came before the conversion, this or Save_DB may be tried again. Otherwise rollover_error is set. Either way,
// an open that finds the pack unfinished empties it.
int Pack_Rollover();
