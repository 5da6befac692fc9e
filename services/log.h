// The event log: DB.LOG in the current directory, echoed on standard output. Nothing here can fail its caller.
#pragma once

#include "platform/semaphore.h"

// Taken last: no other lock is requested under it. 0 until the database is initialised.
inline HMTX hLogSem;

// A log that has passed 64 KB becomes DB.LAG first. The tag may be null.
void Log_Msg(const char* msg, const char* tag);
void Log_Error(const char* msg);

// Takes no lock and never moves the log aside.
void Log_Error_Nolock(const char* msg);
