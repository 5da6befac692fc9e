// Memory blocks of up to 64 KB that are named by 16-bit handles. A shared one has the same handle in every process, so
// a far pointer (handle in the high word, offset in the low) stored by one process resolves in another.
#pragma once

#include <cstdint>
#include <span>

#include "platform/status.h"

namespace os {

// The low three bits of a handle are set; 0 names no segment.
using Segment = uint16_t;

enum class Sharing {
  kPrivate,
  kGiveable,  // for the processes that it is given to
  kGettable,  // for any process that knows the handle
};

// The bytes start as zeros. A size of 0 answers kInvalidParameter. *out is set only on success.
Status Alloc_Segment(uint16_t size, Sharing sharing, Segment* out);

// Names ignore letter case. A named segment outlasts its users, until its name is removed.
Status Create_Named_Segment(const char* name, uint16_t size, Segment* out);
Status Attach_Named_Segment(const char* name, Segment* out);
Status Remove_Segment_Name(const char* name);

Status Give_Segment(Segment segment, uint32_t pid);

// Undoes one allocation or attach. A shared segment goes when no living process has it and it has no name: at its end a
// process lets go of all it has, and what a process leaves that cannot (one killed, say) goes when another process
// attaches, allocates or ends.
Status Free_Segment(Segment segment);

// Empty when the handle names no segment that this process may use.
std::span<uint8_t> Segment_Bytes(Segment segment);

// Null unless all `size` bytes lie inside the segment.
uint8_t* Segment_Address(Segment segment, uint32_t offset, uint32_t size);
uint8_t* Far_Address(uint32_t far_pointer, uint32_t size);

}  // namespace os
