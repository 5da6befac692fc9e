// Brings a database that has just been opened into step with the feeds, masks and profile owners in the shared
// segments.
#pragma once

// kErrFailure with db_errno when the profiles' time marks cannot be saved. Any other failure is logged and passed over.
// Without the segments there is nothing to compare, and nothing changes.
int Sync_User_Data();
