// What the system knows about this process and thread. A uint16_t answer is a platform code unless said otherwise.
#pragma once

#include <cstdint>

struct PIDINFO {
  uint32_t pid;
  uint32_t parent_pid;
  uint32_t thread_id;
};
uint16_t Get_Pid_Info(PIDINFO* out);

uint16_t Get_Ms_Count(uint32_t* ms);

// The class in the high byte, the level in the low byte.
uint16_t Get_Thread_Priority();
uint16_t Set_Thread_Priority(uint16_t priority_class);

struct KEYINFO {
  uint8_t character;
  uint8_t scan_code;
  uint32_t shift_state;
};

// Waits for one key at the terminal. *key is left alone on failure.
uint16_t Get_Key(KEYINFO* key, uint32_t unused);
