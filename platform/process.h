// The process: its identity, its environment and its end.
#pragma once

#include <cstdint>
#include <string>

#include "platform/status.h"

namespace os {

uint32_t Process_Id();
uint32_t Parent_Process_Id();
bool Is_Process_Alive(uint32_t pid);

// *value points into the environment itself; kNoSuchVariable leaves it alone.
Status Scan_Environment(const char* name, char** value);

// Every "NAME=value" with its NUL, and one more NUL behind the last.
std::string Environment_Block();

// Never lowers the limit.
Status Raise_File_Limit(unsigned handles);

// The routine runs once, at a normal exit or in End_Process.
using ExitRoutine = void (*)(uint32_t reason);
Status Add_Exit_Routine(ExitRoutine routine);

// Runs the exit routines, flushes the standard library's streams and ends the process, whatever its other threads are
// doing. Output that nobody takes is given up after a moment.
[[noreturn]] void End_Process(int code);

// The handler runs on a thread of its own and not in the signal's context, so it may lock, allocate and print.
bool Catch_Signal(int signal, void (*handler)(int));
void Ignore_Signal(int signal);

}  // namespace os
