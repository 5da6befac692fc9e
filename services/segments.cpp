/*
 * Puts 16-bit handles and plain status codes in front of the platform's segment calls, and keeps
 * no state of its own.
 */
#include "services/segments.h"

uint16_t Alloc_Seg(uint16_t size, uint16_t* handle, uint16_t kind) {
  // Indexed by SegmentKind, so its order must follow that enum; larger kinds are refused before
  // the lookup.
  constexpr os::Sharing kSharingOfKind[] = {os::Sharing::kGettable, os::Sharing::kGiveable, os::Sharing::kPrivate};
  return kind > kPrivateSeg ? os::kInvalidParameter : os::Alloc_Segment(size, kSharingOfKind[kind], handle);
}

uint16_t Give_Seg(uint16_t handle, uint32_t pid, uint16_t* given) {
  *given = handle;
  return os::Give_Segment(handle, pid);
}

uint16_t Free_Seg(uint16_t handle) { return os::Free_Segment(handle); }

uint16_t Get_Shr_Seg(const char* name, uint16_t* handle) {
  *handle = 0;
  return os::Attach_Named_Segment(name, handle);
}

uint16_t Check_Seg(uint16_t handle, uint32_t* size) {
  *size = 1;
  return os::Segment_Bytes(handle).empty() ? os::kInvalidAddress : os::kOk;
}
