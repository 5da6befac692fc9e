// Memory segments named by 16-bit handles. All answers are platform codes.
#pragma once

#include <cstdint>

#include "platform/segment.h"

enum SegmentKind : uint16_t { kGettableSeg = 0, kGiveableSeg = 1, kPrivateSeg = 2 };

// *handle is set only on success.
uint16_t Alloc_Seg(uint16_t size, uint16_t* handle, uint16_t kind);

// *given becomes the handle, also on failure.
uint16_t Give_Seg(uint16_t handle, uint32_t pid, uint16_t* given);
uint16_t Free_Seg(uint16_t handle);

// *handle is 0 on failure.
uint16_t Get_Shr_Seg(const char* name, uint16_t* handle);

// 0 when the handle names a segment of this process; *size becomes 1, the bytes examined.
uint16_t Check_Seg(uint16_t handle, uint32_t* size);

// `count` records at an offset of a segment; null when they would pass its end.
template <typename T>
T* Seg_Array(uint16_t handle, uint32_t offset, uint32_t count) {
  return reinterpret_cast<T*>(os::Segment_Address(handle, offset, count * sizeof(T)));
}
