// The files that a named pipe's name has in the shared directory while any server holds one of its instances: the
// sockets of each instance, and the name's file. That file holds what a client has to know before it connects, the
// locks that say which servers hold which instances, and a count of the times that an instance began to listen, on
// which clients wait while every instance is busy. For the pipes alone.
#pragma once

#include <cstdint>
#include <string>

#include "platform/own_descriptors.h"
#include "platform/pipe.h"
#include "platform/status.h"

namespace os {

struct PipeTerms {
  int socket_type;
  uint32_t timeout_ms;  // how long a client waits while every instance is busy
  uint32_t instances;   // how many the name may have
};

// The name's file, which never shrinks once its first server has written it.
struct NameFile {
  uint32_t listens;  // the count
  PipeTerms name;    // a record of zeros is one that no server wrote
  PipeTerms instances[kMostInstances];
  // An instance's socket has two places, which it takes in turn, so that the next one can be made while its server
  // waits. This says at which place each one is now.
  uint8_t places[kMostInstances];
};
static_assert(sizeof(NameFile) == 3332);

struct HeldInstance {
  std::string first;           // the path of the first instance's socket, beside which the name's other files lie
  OwnDescriptor file = {};     // of the name's file; holds the locks, and no forked child has it
  NameFile* shared = nullptr;  // a mapping of that file
  uint32_t instance = 0;
};

// Where a socket of an instance of the name may be, of the name whose first instance's socket is at `first` at place 0;
// empty when the path is too long for a socket.
std::string Instance_Path(const std::string& first, uint32_t instance, uint8_t place);

// The lowest instance that no server holds, below the count in `terms`; the instance's terms are `terms`, and so are
// the name's when no other server holds an instance of it. Such a first server clears away what servers that died left
// of the name. kAlreadyExists when every one is held, kInvalidParameter when `terms` count more instances than the
// name's.
Status Take_Instance(const std::string& first, const PipeTerms& terms, HeldInstance* out);

// Says where the instance's socket now listens, and wakes the clients that wait.
void Tell_Listening(const HeldInstance& held, uint8_t place);

// The last server to give an instance back removes every file of the name, and wakes the clients that wait. A forked
// child only lets go of its copy of the handle: the instance stays with the process that took it.
void Give_Back(HeldInstance* held);

// What a client has read of the name's file.
struct NameView {
  int fd = -1;  // open for reading
  NameFile file;
};

// Opens and reads the name's file. kFileNotFound while no server has made the name, kAccessDenied when this user may
// not read the file.
Status Open_Name(const std::string& first, NameView* out);
// Reads it again; false, with nothing changed, when the file holds no terms of the name.
bool Read_Name(NameView* view);
void Close_Name(NameView* view);

// The terms of an instance that a server has held.
bool Instance_Terms(const NameView& view, uint32_t instance, PipeTerms* out);
bool Is_Held(const NameView& view, uint32_t instance);

// Returns once an instance has begun to listen since the file was read, once no server holds the name, or after
// `timeout_ms` (kWaitForever: never), whichever comes first.
void Await_Listening(const NameView& view, uint32_t timeout_ms);

}  // namespace os
