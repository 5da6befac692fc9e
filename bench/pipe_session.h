// The cost of one short session with a named pipe.
#pragma once

namespace bench {

// The median time of one session: the client opens the pipe, sends a request of 64 bytes, reads the reply of 64 and
// closes it, while one server in another process serves one instance. Needs the shared directory of the environment.
double Pipe_Session_Microseconds();

}  // namespace bench
