/*
 * Stores the user maps on disk and reads them back. Feed_File and Profile_File describe what
 * belongs to each file, and Save and Load work through such a description while holding the file's
 * mutex. As both go by the same list of tables, its order and sizes are the layout of the file.
 */
#include "users/user_files.h"

#include <utility>
#include <vector>

#include "platform/directory.h"
#include "services/block_io.h"
#include "services/log.h"
#include "services/semaphores.h"
#include "services/text.h"
#include "store/errors.h"
#include "store/file_slots.h"
#include "store/user_maps.h"

namespace {

struct Table {
  const char* name;
  void* bytes;
  uint32_t size;
};

struct UserFile {
  const char *primary, *second;
  HMTX mutex;
  std::vector<Table> tables;
  const char *name_at_open, *name_at_transfer, *warning_tag;  // the messages spell them differently
};

UserFile Feed_File() {
  // Load fills the tables in this order, so a changed order would put the contents of existing
  // files into the wrong tables.
  const std::vector<Table> tables{{"FeedIdMap", FeedIdMap, sizeof FeedIdMap},
                                  {"UserBMF", UserBMF, kUsers * sizeof *UserBMF}};
  return {"userdat.db", "userdat2.db", userfeed_mtx, tables, "Userfeed", "UserFeed", "WARNING"};
}

UserFile Profile_File() {
  const std::vector<Table> tables{{"ProfileMap", ProfileMap, sizeof ProfileMap}};
  return {"userprf.db", "userprf2.db", userprf_mtx, tables, "UserPrf", "UserPrf", "Warning"};
}

int Write_Failed(const UserFile& file, const Table& table) {
  Log_Error(Format("Cannot write %s to %s file", table.name, file.name_at_transfer).c_str());
  os::Remove(file.second);
  return kErrWrite;
}

int Save(const UserFile& file) {
  MutexGuard lock(file.mutex);
  os::FileGuard stream(os::Open(file.second, "wb"));
  if (!stream) {
    Log_Error(Format("Cannot Open %s file for write", file.name_at_open).c_str());
    return kErrOpen;
  }
  for (const Table& table : file.tables) {
    if (!Write_Block(table.bytes, table.size, 1, stream.get())) return Write_Failed(file, table);
  }
  // Replace_File takes over the stream. Every table has been written by now, so a failure here is
  // reported under the name of the last one, which is UserBMF for the feed file.
  return Replace_File(std::move(stream), file.second, file.primary) ? 0 : Write_Failed(file, file.tables.back());
}

// Only a primary file that cannot be opened leads to the second copy. A read that fails ends the
// load at once with kErrRead, and the tables before it keep what was read. The caller therefore
// has to refill all of them, as Load_Feed_Map does.
int Load(const UserFile& file) {
  MutexGuard lock(file.mutex);
  os::FileGuard stream(os::Open(file.primary, "rb"));
  if (!stream) {
    Log_Msg(Format("Cannot Open primary %s file for read, using backup", file.name_at_open).c_str(), file.warning_tag);
    stream.reset(os::Open(file.second, "rb"));
  }
  if (!stream) {
    Log_Msg(Format("Cannot Open backup %s file for read, using CM copy", file.name_at_open).c_str(), file.warning_tag);
    return kErrOpen;
  }
  for (const Table& table : file.tables) {
    if (Read_Block(table.bytes, table.size, 1, stream.get())) continue;
    Log_Error(Format("Cannot read %s from %s file", table.name, file.name_at_transfer).c_str());
    return kErrRead;
  }
  return 0;
}

}  // namespace

int Fwrite_UserFeed() { return Save(Feed_File()); }

int Fwrite_UserPrf() { return Save(Profile_File()); }

int Fread_UserFeed() { return Load(Feed_File()); }

int Fread_UserPrf() { return Load(Profile_File()); }
