// Holding a directory for one process, as an embedded store holds its database.
//
// A hold is an advisory lock on the directory itself, on a descriptor that stays open until it is let go. So every name
// that leads to the directory (relative or absolute, through symbolic links) meets the same hold, and emptying or
// refilling the directory does not lose it. It lasts at most as long as its process, however that ends: the system lets
// go of the holds of a process that is killed. It is not passed on: neither a program that the process starts nor a
// child that it forks has it, however the fork falls. It keeps out only those who ask for a hold as well, and guards no
// file against reads or writes.
#pragma once

#include <string>

#include "platform/own_descriptors.h"
#include "platform/status.h"

namespace os {

using HoldId = OwnDescriptor;

// kOk, with the hold in *held. kInUse when the directory is held already, in this process or another: nothing waits.
// Otherwise why the directory cannot be opened or locked, kFileNotFound for one that does not exist; *why, when
// given, then has the system's own words for it.
Status Hold_Directory(const std::string& path, HoldId* held, std::string* why = nullptr);

void Let_Go(HoldId held);

}  // namespace os
