// Pipes in the older calling style, for the other programs of the news system. All answers are platform codes; the
// modes, and the reading and writing, are in platform/pipe.h.
#pragma once

#include <cstdint>

#include "platform/pipe.h"

uint16_t Create_NPipe(const char* name, os::Pipe** pipe, uint32_t open_mode, uint32_t pipe_mode, uint16_t out_size,
                      uint16_t in_size, uint32_t timeout_ms);
uint16_t Create_Pipe(os::Pipe** read_end, os::Pipe** write_end, uint16_t size);
uint16_t Set_NPipe_Sem(os::Pipe* pipe, HEV event, uint16_t key);
uint16_t Connect_NPipe(os::Pipe* pipe);
uint16_t Disconnect_NPipe(os::Pipe* pipe);

// `size` is in bytes.
uint16_t Query_NPipe_Sem_State(HEV event, os::PipeState* states, uint16_t size);
