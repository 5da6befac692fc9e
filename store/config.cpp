/*
 * Moves the pack configuration between config.np and db_config, sets up shared state from it, and
 * looks up settings. dbINitVar copies num_packs out of db_config, so that has to be filled first,
 * by Read_Config or by the program itself.
 */
#include "store/config.h"

#include <string_view>

#include "services/block_io.h"
#include "services/log.h"
#include "services/settings.h"
#include "services/text.h"
#include "store/errors.h"
#include "store/locks.h"
#include "store/result_sets.h"
#include "store/ring.h"
#include "store/user_maps.h"

int Read_Config() {
  const os::FileGuard file(os::Open(kConfigName, "rb+"));
  if (!file) return Fail_With(kErrOpen);
  // The record goes straight into db_config, so refused values stay there until Clear_Config or
  // another read.
  if (!Read_Block(&db_config, sizeof db_config, 1, file.get())) return Fail_With(kErrRead);
  if (db_config.version != kDbVersion) return Fail_With(kErrVersion);
  if (db_config.num_packs < kMinPacks || db_config.num_packs > kMaxPacks) return Fail_With(kErrStructure);
  return 0;
}

int Write_Config() {
  os::FileGuard file(os::Open(kConfigName, "wb"));
  if (!file) return Fail_With(kErrOpen);
  // Closing can still report a failed write, so its result counts. The guard gives the stream up
  // first, or it would close it a second time.
  const bool written = Write_Block(&db_config, sizeof db_config, 1, file.get()) && os::Close(file.release()) == os::kOk;
  return written ? 0 : Fail_With(kErrWrite);
}

void Clear_Config() { db_config = {}; }

int dbINitVar() {
  Bm_Clear(user_flag_set, sizeof user_flag_set);
  Bm_Clear(old_subj_users, sizeof old_subj_users);
  num_packs = db_config.num_packs;
  cur_pack = oldest_pack = 0;
  for (HMTX* mutex :
       {&new_pack_mtx, &cur_pack_mtx, &rollover_gate, &eval_count_mtx, &hLogSem, &stats_mtx, &qset_mutex, &hLinkSem}) {
    if (!Create_Mutex(mutex)) return Fail_With(kErrSemaphore);
  }
  return 0;
}

void Read_Compoptions() {
  constexpr size_t kFirstLetter = 5;
  const char* value = Db_Setting("COMPOPTIONS");
  if (!value) return;
  comp_options_given = true;
  comp_value = Leading_Number(value);
  // The search begins at index 5: "12345P" sets the switch, "P2345" does not, and a shorter value
  // finds nothing.
  comp_opt_p |= std::string_view(value).find('P', kFirstLetter) != std::string_view::npos;
  comp_opt_t |= std::string_view(value).find('T', kFirstLetter) != std::string_view::npos;
}

const char* Db_Setting(const char* name) {
  Set_Profile_Name("DB");
  const char* value = Get_Config_Value(name);
  return value && *value ? value : nullptr;
}
