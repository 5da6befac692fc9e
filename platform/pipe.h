// Anonymous pipes, and named pipes each instance of which serves one client of any process at a time. Names ignore
// letter case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/file.h"
#include "platform/semaphore.h"
#include "platform/status.h"

namespace os {

struct Pipe;

// The open mode of a named pipe: the direction, as its server sees it, with either or both of the bits below.
enum PipeDirection : uint32_t { kInbound = 0, kOutbound = 1, kDuplex = 2 };
// These change nothing here: no pipe is inherited by a program that a process starts, and a write is never held back.
constexpr uint32_t kNoInheritPipe = 0x0080;
constexpr uint32_t kNoWriteBehindPipe = 0x4000;

// The pipe mode: the number of instances that a name may have, with these bits; 0 is one instance of a stream of bytes
// that waits.
constexpr uint32_t kInstanceCount = 0x00FF;       // the bits of the number
constexpr uint32_t kUnlimitedInstances = 0x00FF;  // as many as kMostInstances
constexpr uint32_t kMessagePipe = 0x0400;         // a read delivers exactly one write
constexpr uint32_t kNoWaitPipe = 0x8000;          // the server's connect and read answer at once

constexpr uint32_t kMostInstances = 255;

// Buffer sizes are minimums.
Status Create_Anonymous_Pipe(Pipe** read_end, Pipe** write_end, uint32_t buffer_size);

// One more instance of the name, which serves a client of its own and is free for one at once; kAlreadyExists when
// the name has as many as `pipe_mode` allows. The first instance gives the name its count and its `timeout_ms`, how
// long a client's open waits while every instance is busy (0 is 50 ms); they hold until the name's last instance is
// closed, which leaves nothing of the name, also of servers that died. Clients look for no more instances than the
// name's count, so a `pipe_mode` that allows more is refused with kInvalidParameter. Those whom the creation mask lets
// write to the name's sockets may reach it, and nobody else may open its files.
Status Create_Named_Pipe(const char* name, uint32_t open_mode, uint32_t pipe_mode, uint32_t out_size, uint32_t in_size,
                         uint32_t timeout_ms, Pipe** out);

// The server's side: wait for the next client, and drop it. An instance takes one client from the moment that it is
// made, and again from each Connect_Pipe after a Disconnect_Pipe; none reaches it in between.
Status Connect_Pipe(Pipe* pipe);
Status Disconnect_Pipe(Pipe* pipe);

// The client's side: the first instance that is free. While every instance is busy it sleeps until one is free, for at
// most the name's time-out (kWaitForever: for ever), and then answers kPipeBusy. kFileNotFound when the name has no
// instance, kAccessDenied when this user may not reach it.
Status Open_Named_Pipe(const char* name, Pipe** out);

// Delivers what has arrived, up to `size`; 0 bytes once the other end has closed. Of a longer message the rest
// is lost, and the status is kBufferTooSmall.
Transfer Read_Pipe(Pipe* pipe, void* out, size_t size);
Transfer Write_Pipe(Pipe* pipe, const void* bytes, size_t size);

// A child that the server's process forks has no share in the server's side: there it serves nothing, and its close
// only lets go of the handle, while the instance stays with the parent.
Status Close_Pipe(Pipe* pipe);

// From now on the event is posted whenever data arrives or the other end closes.
Status Set_Pipe_Event(Pipe* pipe, HEV event, uint16_t key);

enum class PipeNews : uint8_t { kEndOfList = 0, kReadable = 1, kWritable = 2, kClosed = 3 };
struct PipeState {
  PipeNews status;
  uint8_t flags;  // always 0
  uint16_t key;
  uint16_t available;  // bytes
};

// What can be done with the pipes that post this event, closed by a kEndOfList record.
Status Query_Pipe_States(HEV event, std::span<PipeState> out);

}  // namespace os
