/*
 * Takes holds on the database directories and remembers them in one list for the whole process, so
 * a repeated call adds only what is new. Hold_Db_Dirs notes the length of the list, takes the
 * directories one by one through Hold_Once, and at the first refusal cuts the list back to that
 * length. It reads NumDataDir and DataDir, which have to be filled before.
 */
#include "store/db_hold.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/directory.h"
#include "platform/hold.h"
#include "store/file_set.h"

namespace {

struct Held {
  std::string directory;
  os::HoldId hold;
};

// Never destroyed: the holds last as long as the process.
std::vector<Held>& Holds() {
  static auto* holds = new std::vector<Held>;
  return *holds;
}

bool Is_Held(const std::string& directory) {
  return std::ranges::any_of(Holds(), [&](const Held& held) { return os::Is_Same_File(held.directory, directory); });
}

void Let_Go_From(size_t first) {
  // The resize discards the ids, so the holds have to be let go before it.
  for (size_t i = first; i < Holds().size(); ++i) os::Let_Go(Holds()[i].hold);
  Holds().resize(first);
}

// Answers os::kOk also for a directory that does not exist.
os::Status Hold_Once(const std::string& name, std::string* why) {
  if (Is_Held(name)) return os::kOk;
  os::HoldId hold;
  const os::Status status = os::Hold_Directory(name, &hold, why);
  // A directory that does not exist is not listed, so a later call tries it again.
  if (status == os::kOk) Holds().push_back({name, hold});
  return status == os::kFileNotFound || status == os::kPathNotFound ? os::kOk : status;
}

}  // namespace

os::Status Hold_Db_Dirs(bool with_backup, bool with_server, DirRef* refused) {
  const size_t before = Holds().size();
  const auto hold = [&](const char* set, const std::string& name) {
    std::string why;
    const os::Status status = Hold_Once(name, &why);
    if (status != os::kOk) {
      // Holds of earlier calls lie below this index and stay.
      Let_Go_From(before);
      *refused = {set, name, status == os::kInUse ? "" : why};
    }
    return status;
  };
  for (const uint16_t set : {kMainSet, kBackupSet}) {
    if (set == kBackupSet && !with_backup) break;
    for (unsigned directory = 0; directory < NumDataDir[set]; ++directory) {
      // The test relies on os::kOk being 0.
      if (const os::Status status = hold(kSetNames[set], DataDir[set][directory])) return status;
    }
  }
  return with_server ? hold("Server", std::string(".") + os::kPathSeparator) : os::kOk;
}
