// A process's hold on its database: the directories of its sets and the server directory, the current one, which holds
// config.np and the server files. They are held (platform/hold.h) until the process ends, so that no other process
// opens the same database, makes it anew, or empties its directories meanwhile. Used at start-up, on one thread.
#pragma once

#include <string>

#include "platform/status.h"

// A directory that could not be held, as the messages name it.
struct DirRef {
  const char* set;        // "Main", "Backup", or "Server" for the current directory
  std::string directory;  // with its separator
  std::string why;        // the system's words, unless another hold has it
};

// Holds every directory of the Main set, and, when asked, of the Backup set and the server directory, that the process
// does not hold already; one named twice is held once, and one that does not exist is passed over, since it holds no
// file. os::kOk, or the status of the first one that cannot be held (os::kInUse when another hold has it), which
// *refused then names; the process then keeps none of the holds that this call took.
os::Status Hold_Db_Dirs(bool with_backup, bool with_server, DirRef* refused);
