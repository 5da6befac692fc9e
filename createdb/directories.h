// Where the new database goes, and what it replaces. A refusal ends the program.
#pragma once

// 1 when only config.np and the server files are wanted.
inline int server_only;

// Fills the Main set from the second argument or the settings, or sets server_only. Answers 0. Each directory of the
// set must exist, and be named only once.
int Get_DataDir(int argc, char** argv);

// Holds the Main directories, but for the server files alone, and the server directory until the program ends, so that
// no process opens the database while it is made; ends the program, before anything is changed, when another process
// holds one of them.
void Hold_Data_Dirs();

// Asks before a database, or any other file in its directories, is erased. Answers 0.
int Check_Existing_DB();

// Removes the files of the Main directories, but for a data.dir that names further ones. It enters no subdirectory and
// follows no link.
void Empty_Data_Dirs();

// The previous database's user files in the current directory.
void Remove_User_Files();
