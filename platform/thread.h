// Threads: starting, sleeping and priority.
#pragma once

#include <cstdint>

#include "platform/status.h"

namespace os {

// Starts a detached thread with the system's default stack. Answers a number above 0 that is the thread's own, or -1.
int Start_Thread(void (*body)(void*), void* argument);

uint32_t Thread_Id();

// 0 only yields the processor.
void Sleep_Ms(uint32_t ms);

enum PriorityClass : uint16_t { kSamePriority = 0, kIdle = 1, kRegular = 2, kTimeCritical = 3, kServer = 4 };

// The calling thread's class in the high byte, its level within the class in the low byte.
uint16_t Thread_Priority();

// Raising a priority takes a privilege; without it the answer is kAccessDenied.
Status Set_Priority_Class(uint16_t priority_class);

}  // namespace os
