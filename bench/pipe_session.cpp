/*
 * Forks a server that echoes requests over a named pipe and times client sessions against it. An
 * anonymous pipe carries one byte from the server when the named pipe exists, and the timing
 * starts after that. The server loops without end, so the parent kills it whether the measurement
 * succeeds or throws.
 */
#include "bench/pipe_session.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <stdexcept>

#include "bench/measure.h"
#include "platform/pipe.h"

namespace bench {
namespace {

constexpr char kName[] = "\\PIPE\\BENCH";
constexpr size_t kMessage = 64;

// Reads exactly `size` bytes, or fewer at the end.
size_t Read_All(os::Pipe* pipe, char* out, size_t size) {
  size_t done = 0;
  // One read may bring less than was asked for, so it goes on until the size is reached or a read
  // brings nothing.
  for (os::Transfer got; done < size && (got = os::Read_Pipe(pipe, out + done, size - done)).bytes > 0;) {
    done += got.bytes;
  }
  return done;
}

// Answers each request with as many bytes, until it is killed. Tells `ready` once clients may open the pipe.
[[noreturn]] void Serve(int ready) {
  os::Pipe* server;
  if (os::Create_Named_Pipe(kName, os::kDuplex, 1, 0, 0, 0, &server) != os::kOk) _exit(1);
  if (write(ready, "", 1) != 1) _exit(1);
  for (char request[kMessage];;) {
    if (os::Connect_Pipe(server) != os::kOk) _exit(1);
    if (Read_All(server, request, sizeof request) == sizeof request) os::Write_Pipe(server, request, sizeof request);
    // Reads on until the client closes, which it does after it has its reply. The disconnect
    // therefore does not come while the client is still reading.
    while (Read_All(server, request, sizeof request) > 0) {
    }
    os::Disconnect_Pipe(server);
  }
}

void Session() {
  os::Pipe* client;
  if (os::Open_Named_Pipe(kName, &client) != os::kOk) throw std::runtime_error("The pipe does not open");
  char request[kMessage] = "request", reply[kMessage];
  const bool answered = os::Write_Pipe(client, request, sizeof request).status == os::kOk &&
                        Read_All(client, reply, sizeof reply) == sizeof reply;
  // Closed before the throw, so that a failed session does not keep the handle.
  os::Close_Pipe(client);
  if (!answered) throw std::runtime_error("The pipe's server does not answer");
}

}  // namespace

double Pipe_Session_Microseconds() {
  int ready[2];
  if (pipe(ready) != 0) throw std::runtime_error("No pipe for the server");
  std::fflush(stdout);
  const pid_t server = fork();
  // Serve does not return, so the child never reaches the parent's code below.
  if (server == 0) Serve(ready[1]);
  // With this end closed, a server that dies before its byte makes the read below end instead of
  // waiting forever.
  close(ready[1]);
  char byte;
  const bool started = server > 0 && read(ready[0], &byte, 1) == 1;
  close(ready[0]);
  const auto stop = [&] {
    if (server <= 0) return;
    kill(server, SIGKILL);
    // Collects the killed child, which would otherwise remain as a zombie.
    waitpid(server, nullptr, 0);
  };
  try {
    if (!started) throw std::runtime_error("The pipe's server does not start");
    const double microseconds = Microseconds_Per_Call(Session);
    stop();
    return microseconds;
  } catch (...) {
    stop();
    throw;
  }
}

}  // namespace bench
