// The file that a named pipe's name has in the shared directory while any server holds one of its instances: what a
// client has to know before it connects, and the locks that say which servers hold which instances. For the pipes
// alone.
#pragma once

#include <cstdint>
#include <string>

#include "platform/status.h"

namespace os {

struct PipeTerms {
  int socket_type;
  uint32_t timeout_ms;  // how long a client waits while every instance is busy
  uint32_t instances;   // how many the name may have
};

struct HeldInstance {
  std::string path;  // of the name's file
  int fd = -1;       // holds the locks
  uint32_t instance = 0;
};

// The lowest instance that no server holds, below the count in `terms`; the instance's terms are `terms`, and so are
// the name's when no other server holds an instance of it. kAlreadyExists when every one is held, kInvalidParameter
// when `terms` count more instances than the name's.
Status Take_Instance(const std::string& path, const PipeTerms& terms, HeldInstance* out);

// The last server to give an instance back removes the file, so that nothing of the name is left.
void Give_Back(HeldInstance* held);

// A client's reading of the name's file, open for reading.
bool Read_Name_Terms(int fd, PipeTerms* out);
bool Read_Instance_Terms(int fd, uint32_t instance, PipeTerms* out);
bool Is_Held(int fd, uint32_t instance);

}  // namespace os
