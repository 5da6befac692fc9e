// Opening the database. A process does it once, before anything else touches the database, and never closes it.
#pragma once

#include <cstdint>

// Set db_mode and the other switches first. With `no_server` the server files stay closed and nothing is mirrored or
// synchronised. 0, or kErrFailure with db_errno; nothing is undone then, and the process should end. The process holds
// the database's directories and the server directory until it ends: an open of the same database in another process,
// or any further open in this one, on any thread and whatever became of the first, is refused with kErrOpen before it
// changes anything. A Backup set that shares a directory with the Main set is refused with kErrDuplicateFile.
int Load_All_Db_Mem(int16_t no_server);

// Its loading phase, once the tables are allocated.
int Load_Db_Mem();
