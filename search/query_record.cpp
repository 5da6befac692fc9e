/*
 * Clears query records and moves them to and from the region of their set's slot, refusing an
 * index beyond the slots.
 */
#include "search/query_record.h"

#include "store/errors.h"
#include "store/file_io.h"

void Clear_Query(QUERYREC* q) { *q = {}; }

int Write_Query_Record(const QUERYREC* q, uint16_t index) {
  if (index >= kQuerySets) return kErrBadArgument;
  return Write_Region(Query_Record_Region(index), q, kMain);
}

int Read_Query_Record(QUERYREC* q, uint16_t index) {
  if (index >= kQuerySets) return kErrBadArgument;
  return Read_Region(Query_Record_Region(index), q);
}
