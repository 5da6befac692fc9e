// The files of an empty database, with their first contents. These answer 0, or kErrFailure when a file finds no room
// or (with db_errno) cannot be written. They need gdict_hdr, link_hdr and drive_free.
#pragma once

// All files of the Main set.
int Create_Main_Files();

int Create_Linkhdr();
int Create_Curperm();
