// Saving the current pack. For the thread that adds stories. The answer is 0 or the code of the first failure.
#pragma once

#include <cstdint>
#include <span>

// The checkpoint: when it has answered 0, the next open finds every story so far. While it runs the pack is marked, and
// an open that finds the mark empties the pack; so after a failure, call it again.
//
// Mode 0 writes the files side by side. Any other mode writes them on the calling thread, and a negative one into the
// Backup set too. After a rollover that failed halfway it answers that failure.
int Save_DB(int32_t mode);

// The quick save that makes room in the header ring: due whenever the pack's story count is a multiple of HDR_RING. It
// is no checkpoint.
int Save_Cur_Pack();

// ---- The rollover's share

// Marks the pack, and writes what needs no conversion.
int Save_Rollover();

// Waits for all of them. The first failure is logged and answered.
int Await_Rollover_Savers(std::span<const uint16_t> savers);

// Sets or clears a pack's mark, and waits until its header is on the disk. `to` is a WriteTo. kErrBadArgument for a
// pack that the ring does not have.
int Put_Save_Mark(uint16_t pack, bool in_save, unsigned to);

// Waits until the files that hold the current pack are on the disk; `rolled` adds those that only a rollover writes.
int Flush_Pack_Files(bool rolled, unsigned to);
