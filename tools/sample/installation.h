// The files that a real installation supplies. The writers throw when a file cannot be written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace sample {

// In feed slots 0 to 5.
constexpr uint8_t kFeeds[] = {1, 5, 8, 11, 28, 31};

// The feed slots of users 0 to 3; the others take no feed.
constexpr uint32_t kUserFeeds[] = {0b111111, 0b111111, 0b000111, 0b110000};

struct Profile {
  uint16_t number, owner;
};
constexpr Profile kOwnedProfiles[] = {{1, 1}, {2, 1}, {3, 2}, {1023, 3}};

struct SubjectLine {
  std::string_view name, code;
};

// Sorted by name. But for EMKT and IMCS, the present names of OILP and CSTK, the built-in table has them too, under
// other codes.
constexpr SubjectLine kSubjects[] = {
    {"AERO", "21030"}, {"AIR", "21035"},  {"ASIA", "467??"}, {"AUTM", "21042"}, {"AUTO", "2104?"}, {"AUTP", "21044"},
    {"BANK", "217??"}, {"BELG", "46512"}, {"BKRP", "34021"}, {"BKSL", "21740"}, {"BNKC", "21711"}, {"BOND", "521??"},
    {"BRAZ", "46915"}, {"BUYB", "34025"}, {"CAN", "46210"},  {"CBMC", "52121"}, {"CHIN", "46710"}, {"COAL", "21192"},
    {"COCO", "52232"}, {"COMM", "522??"}, {"COPP", "52262"}, {"CORP", "21???"}, {"CPI", "35211"},  {"CURR", "52210"},
    {"DIVD", "34040"}, {"DRUG", "21386"}, {"ECON", "35???"}, {"EMKT", "52280"}, {"IMCS", "52830"}};

// core.dic with the most frequent words of the lexicon, and the subject file.
void Write_Installation(const std::filesystem::path& directory);

// userdat.db and userprf.db. brindel removes them, so they are written after it has run.
void Write_User_Files(const std::filesystem::path& directory);

}  // namespace sample
