// Settings: from a section of TALVERON.INI, else from the environment. Used at start-up, on one thread. A uint16_t
// answer is a platform code.
#pragma once

#include <cstddef>
#include <cstdint>

// Of every path buffer here.
constexpr size_t kPathSize = 260;

// Turns a directory into the path of its INI file. 0 when that exists, else -1.
int Ini_Path(char* dir);

// Tries the directory of a "-I" argument, then that of the variable TALVERON or, without it, the current one. 0 or -1;
// `path` holds what was tried last.
int Find_Ini(int argc, char** argv, char* path);

// The section that settings are read from; "TALVERON" until one is chosen. At most 32 characters count.
uint16_t Set_Profile_Name(const char* section);
uint16_t Get_Profile_Name(char** section);

// A private segment with the environment's *env_size bytes, and extra + 1 more behind them.
uint16_t Copy_Environment(uint16_t* block, uint32_t* env_size, uint16_t extra);

// In *value on entry, this asks for a segment that holds the value alone.
inline char* const kValueAlone = reinterpret_cast<char*>(0xFFFF);

// The value lasts until the process ends. An empty INI value counts as none.
uint16_t Query_Config_Value(const char* name, char** value);
char* Get_Config_Value(const char* name);  // or null

// The directory in the variable TALVERON, with a trailing separator. 1, or 0 with `out` untouched. The first success is
// remembered.
int Get_Ini_Dir(char* out);

// Trims a directory, takes a trailing INI file name off and appends the separator. 1 when it is valid, else 0.
int Norm_Ini_Dir(char* dir, uint16_t* len);
