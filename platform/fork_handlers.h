// Handlers that every fork of the process runs, for as long as the process lives.
#pragma once

namespace os {

// As pthread_atfork, but they stay through the exit: those are taken away while the process exits, and a fork on
// another thread at that moment may then read past the end of the list. Any of the three may be null.
bool Add_Fork_Handlers(void (*prepare)(), void (*parent)(), void (*child)());

}  // namespace os
