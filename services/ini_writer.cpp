#include <string>
#include <string_view>
#include <utility>

#include "platform/directory.h"
#include "platform/file.h"
#include "services/block_io.h"
#include "services/ini_file.h"
#include "services/text.h"

namespace {

constexpr std::string_view kTemporaryEnding = "imf";

// What a copied line keeps: its bytes up to a line end or a Ctrl-Z.
std::string Rest_Of_Line(const IniStream& old) {
  return old.text.substr(old.position, old.text.find_first_of("\r\n\x1A", old.position) - old.position) + "\r\n";
}

std::string Rewrite(IniStream old, const char* section, const char* key, const char* value) {
  const std::string key_line = key && value ? Format("%s=%s\r\n", key, value) : "";
  std::string text;
  bool in_section = false, written = false;
  char line[kIniLineSize];
  for (int token; (token = Read_Ini_Token(line, sizeof line, &old)) != kIniEnd; Skip_Ini_Line(&old)) {
    const char* name = Trim_Blanks(line);
    if (token == kIniOther) {
      text += Rest_Of_Line(old);
    } else if (token == kIniSection) {
      if (in_section && !std::exchange(written, true)) text += key_line;
      in_section = Equal_No_Case(name, section);
      text += Format("[%s]\r\n", name);
    } else if (in_section && (!key || Equal_No_Case(name, key))) {
      text += key_line;
      written = true;
    } else {
      text += Format("%s=", name) + Rest_Of_Line(old);
    }
  }
  if (!written) text += (in_section ? "" : Format("[%s]\r\n", section)) + key_line;
  return text;
}

}  // namespace

int Write_Profile_String(const char* section, const char* key, const char* value, const char* file) {
  // A link stays a link: the file that it leads to is the one replaced, by a temporary file beside it.
  const std::string target = os::Link_Target(file);
  std::string temporary = target;
  // A file with the temporary ending would be its own temporary file.
  if (temporary.size() < kTemporaryEnding.size() || Ends_No_Case(temporary, kTemporaryEnding)) return 0;
  temporary.replace(temporary.end() - kTemporaryEnding.size(), temporary.end(), kTemporaryEnding);

  IniStream old;
  const bool has_old = Open_Ini(target.c_str(), &old);
  if (!has_old && os::Exists(target)) return 0;
  os::FileGuard out(os::Open(temporary, "wb"));
  if (!out) return 0;
  // The permissions come before the contents, which are then never open to more readers than the old file was.
  const bool written = (!has_old || os::Copy_Permissions(out.get(), target) == os::kOk) &&
                       os::Write_Text(out.get(), Rewrite(std::move(old), section, key, value)) == os::kOk;
  if (!written) {
    os::Remove(temporary);
    return 0;
  }
  return Replace_File(std::move(out), temporary, target);
}
