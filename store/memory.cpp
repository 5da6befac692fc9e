/*
 * Allocates the open database's tables group by group, stopping at the first failure.
 */
#include "store/memory.h"

#include "store/cur_tables.h"
#include "store/gdict.h"
#include "store/link_table.h"
#include "store/perm_tables.h"

int Alloc_Db_Mem() {
  return Alloc_Glob_Mem() || Alloc_Perm_Mem() || Alloc_Cur_Mem() || Alloc_Link_Table(kWorkingLinks) ? kErrFailure : 0;
}
