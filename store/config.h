// config.np, the kind of program that is running, and the library's first initialisation. A program sets the switches
// before it opens the database.
#pragma once

#include <cstdint>

constexpr char kConfigName[] = "config.np";
constexpr uint8_t kDbVersion = 7;

#pragma pack(push, 1)
struct DB_Config {
  uint8_t version;
  uint16_t num_packs;
};
#pragma pack(pop)
static_assert(sizeof(DB_Config) == 3);

inline DB_Config db_config;

enum DbMode : uint16_t { kServerMode = 0, kMaintenanceMode = 1, kConversionMode = 2, kCreationMode = 4 };
inline uint16_t db_mode;

inline int verbose;     // print the steps
inline int dump_words;  // list every new word in lwords.dat or gwords.dat

// These answer 0, or kErrFailure with db_errno. The file lies in the current directory.
int Read_Config();
int Write_Config();
void Clear_Config();

// Takes the pack count from db_config, puts the ring at its start and creates the library's mutexes.
int dbINitVar();

// What the setting COMPOPTIONS says. They are kept for the other programs; nothing here depends on them.
inline bool comp_options_given, comp_opt_p, comp_opt_t;
inline uint16_t comp_value;
void Read_Compoptions();

// A setting of the section "DB"; null when it has no value, or an empty one.
const char* Db_Setting(const char* name);
