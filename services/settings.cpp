/*
 * Finds the INI file, reads a setting from the chosen section and falls back on the environment.
 * Query_Config_Value ties the steps together: Find_Ini builds the path, and Alloc_Text provides a
 * lasting private segment for a value found. The section name and the normalised directory are
 * kept in unlocked globals.
 */
#include "services/settings.h"

#include <cstring>
#include <string>
#include <string_view>

#include "platform/directory.h"
#include "platform/process.h"
#include "services/ini_file.h"
#include "services/segments.h"
#include "services/text.h"

namespace {

constexpr char kSystemName[] = "TALVERON";  // the variable, and the default section
constexpr std::string_view kIniName = "TALVERON.INI";
constexpr size_t kMaxSectionName = 32;

char* profile_name;
char ini_dir[kPathSize];
uint16_t ini_dir_len;
int ini_dir_found;

int Try_Directory(std::string_view directory, char* path) {
  // Fill_Field copies fewer characters than it was given when the directory is too long, and a cut
  // path must not be tried.
  return Fill_Field(path, kPathSize, directory) == directory.size() ? Ini_Path(path) : -1;
}

const char* Directory_Option(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (!Is_One_Of(argument[0], '-', '/') || To_Upper(argument[1]) != 'I') continue;
    // Both "-Idir" and "-I dir" are accepted, and the first match wins. A last "-I" with nothing
    // behind it gives an empty directory, which Ini_Path refuses.
    return argument[2] ? argument + 2 : i + 1 < argc ? argv[i + 1] : "";
  }
  return "";
}

// Room for `length` characters and a NUL. An environment too large for a segment is left out.
uint16_t Alloc_Text(uint16_t length, bool with_environment, char** text) {
  uint16_t block;
  uint32_t offset = 0;
  // Copy_Environment sets the offset to the environment's size, so the text starts right behind
  // it: with 1000 bytes and a length of 32, the segment has 1033 bytes and the text begins at
  // 1000. A failure may leave that offset set, hence the reset below.
  if (!with_environment || Copy_Environment(&block, &offset, length) != os::kOk) {
    offset = 0;
    if (const uint16_t rc = Alloc_Seg(length + 1, &block, kPrivateSeg)) return rc;
  }
  *text = Seg_Array<char>(block, offset, length + 1);
  return os::kOk;
}

}  // namespace

int Ini_Path(char* dir) {
  std::string path = dir;
  if (path.empty()) return -1;
  if (path.back() != os::kPathSeparator) path += os::kPathSeparator;
  path += kIniName;
  if (path.size() >= kPathSize) return -1;
  // Written back before the file is looked for, so the caller sees the path even when nothing
  // exists there.
  std::strcpy(dir, path.c_str());
  return os::Exists(path) ? 0 : -1;
}

int Find_Ini(int argc, char** argv, char* path) {
  if (Try_Directory(Directory_Option(argc, argv), path) == 0) return 0;
  char* directory;
  return Try_Directory(os::Scan_Environment(kSystemName, &directory) == os::kOk ? directory : ".", path);
}

uint16_t Set_Profile_Name(const char* section) {
  if (!profile_name) {
    // Allocated once for the longest name; later calls overwrite the same text, so pointers from
    // Get_Profile_Name see the new section.
    if (const uint16_t rc = Alloc_Text(kMaxSectionName, true, &profile_name)) return rc;
  }
  Fill_Field(profile_name, kMaxSectionName + 1, section);
  return os::kOk;
}

uint16_t Get_Profile_Name(char** section) {
  *section = profile_name && *profile_name ? profile_name : nullptr;
  return *section ? os::kOk : os::kInvalidData;
}

uint16_t Copy_Environment(uint16_t* block, uint32_t* env_size, uint16_t extra) {
  const std::string environment = os::Environment_Block();
  *env_size = environment.size();
  const size_t size = environment.size() + extra + 1;
  // Segment sizes are 16-bit, so environment, extra and NUL together may take at most 65535 bytes.
  if (size > UINT16_MAX) return os::kNoMemory;
  if (const uint16_t rc = Alloc_Seg(size, block, kPrivateSeg)) return rc;
  environment.copy(Seg_Array<char>(*block, 0, size), environment.size());
  return os::kOk;
}

uint16_t Query_Config_Value(const char* name, char** value) {
  char path[kPathSize], found[kIniLineSize];
  char* section;
  Get_Profile_Name(&section);
  // With no arguments to scan, only the variable's directory or the current one is tried.
  const int length = Find_Ini(0, nullptr, path) == 0
                         ? Get_Profile_String(section ? section : kSystemName, name, nullptr, found, sizeof found, path)
                         : 0;
  if (length <= 0) {
    *value = nullptr;
    return os::Scan_Environment(name, value);
  }
  // *value is an input until this call replaces it, so callers must initialise it. Anything but
  // kValueAlone asks for the environment in front of the value.
  if (const uint16_t rc = Alloc_Text(length, *value != kValueAlone, value)) return rc;
  std::memcpy(*value, found, length + 1);
  return os::kOk;
}

char* Get_Config_Value(const char* name) {
  char* value = nullptr;
  return Query_Config_Value(name, &value) == os::kOk ? value : nullptr;
}

int Get_Ini_Dir(char* out) {
  if (!ini_dir_found) {
    char* value;
    if (os::Scan_Environment(kSystemName, &value) != os::kOk) return 0;
    // Leaves room for a separator, the INI name and a NUL: at most 246 characters pass, and 246 +
    // 1 + 12 + 1 is 260.
    if (std::strlen(value) >= kPathSize - kIniName.size() - 1) return 0;
    ini_dir_len = Fill_Field(ini_dir, sizeof ini_dir, value);
    ini_dir_found = Norm_Ini_Dir(ini_dir, &ini_dir_len);
  }
  if (ini_dir_found) std::memcpy(out, ini_dir, ini_dir_len + 1);
  return ini_dir_found;
}

int Norm_Ini_Dir(char* dir, uint16_t* len) {
  std::string_view text(dir, *len);
  while (!text.empty() && Is_Space(text.front())) text.remove_prefix(1);
  while (!text.empty() && Is_Space(text.back())) text.remove_suffix(1);
  if (text.empty()) return 0;
  // A first colon is accepted only after a single letter, as in "C:\NEWS"; "AB:X" is refused.
  if (const size_t colon = text.find(':'); colon != text.npos && (colon != 1 || !Is_Letter(text[0]))) return 0;
  if (Ends_No_Case(text, kIniName)) text.remove_suffix(kIniName.size());
  // A copy is needed because text still points into dir, which is overwritten next. The buffer
  // must have room for an added separator and the NUL.
  std::string normal(text);
  if (!normal.empty() && normal.back() != os::kPathSeparator) normal += os::kPathSeparator;
  std::strcpy(dir, normal.c_str());
  *len = normal.size();
  return 1;
}
