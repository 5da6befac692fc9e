// A process's hold on its database: the directories of its sets, held (platform/hold.h) until the process ends, so that
// no other process opens the same database or empties its directories meanwhile. Used at start-up, on one thread.
#pragma once

#include <cstdint>

#include "platform/status.h"

struct DirRef {
  uint16_t set;
  unsigned directory;
};

// Holds every directory of the Main set and, when asked, of the Backup set, that the process does not hold already; one
// named twice is held once, and one that does not exist is passed over, since it holds no file. os::kOk, or the status
// of the first one that cannot be held (os::kInUse when another hold has it), which *refused then names; the process
// then keeps none of the holds that this call took.
os::Status Hold_Db_Dirs(bool with_backup, DirRef* refused);
