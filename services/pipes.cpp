/*
 * Passes each request straight to the platform's pipe calls and hands back their status unchanged;
 * no state is kept here.
 */
#include "services/pipes.h"

uint16_t Create_NPipe(const char* name, os::Pipe** pipe, uint32_t open_mode, uint32_t pipe_mode, uint16_t out_size,
                      uint16_t in_size, uint32_t timeout_ms) {
  return os::Create_Named_Pipe(name, open_mode, pipe_mode, out_size, in_size, timeout_ms, pipe);
}

uint16_t Create_Pipe(os::Pipe** read_end, os::Pipe** write_end, uint16_t size) {
  return os::Create_Anonymous_Pipe(read_end, write_end, size);
}

uint16_t Set_NPipe_Sem(os::Pipe* pipe, HEV event, uint16_t key) { return os::Set_Pipe_Event(pipe, event, key); }

uint16_t Connect_NPipe(os::Pipe* pipe) { return os::Connect_Pipe(pipe); }

uint16_t Disconnect_NPipe(os::Pipe* pipe) { return os::Disconnect_Pipe(pipe); }

uint16_t Query_NPipe_Sem_State(HEV event, os::PipeState* states, uint16_t size) {
  // Bytes become a count of whole records. A remainder is dropped, so a buffer smaller than one
  // record offers room for none.
  return os::Query_Pipe_States(event, {states, size / sizeof *states});
}
