#include "platform/fork_handlers.h"

// What pthread_atfork calls with the handle of the caller's program or library, which the exit's clean-up of that one
// lets go of; without a handle, nothing lets go of them.
extern "C" int __register_atfork(void (*prepare)(), void (*parent)(), void (*child)(), void* dso_handle);

namespace os {

bool Add_Fork_Handlers(void (*prepare)(), void (*parent)(), void (*child)()) {
  return __register_atfork(prepare, parent, child, nullptr) == 0;
}

}  // namespace os
