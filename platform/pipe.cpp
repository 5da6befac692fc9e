// A pipe is a local socket. Each instance of a named one lies in the shared directory, beside the name's file. An
// instance is free while its socket listens with an empty queue: the queue holds one client, and it is shut while
// that client is served, so that no other can wait behind it.
#include "platform/pipe.h"

#include <fcntl.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/pipe_names.h"
#include "platform/shared_names.h"
#include "platform/thread.h"

namespace os {

struct Pipe {
  int fd = -1;  // the connection; -1 while a server has no client
  HEV event = 0;
  uint16_t key = 0;

  // A server's end only.
  int listener = -1;
  bool listening = false;  // the listener may take a client: it is not shut
  HeldInstance held = {};
  std::string path = {};  // of the socket
  int socket_type = SOCK_STREAM;
  uint32_t direction = kDuplex;
  uint32_t out_size = 0, in_size = 0;
  bool waits = true;
};

namespace {

constexpr uint32_t kDefaultTimeoutMs = 50;
constexpr uint32_t kDirection = 0x0003;
constexpr uint32_t kOpenModeBits = kDirection | kNoInheritPipe | kNoWriteBehindPipe;

struct Watcher {
  std::mutex lock;  // guards `pipes`, and the fd, event and key of each
  std::vector<Pipe*> pipes;
  int epoll = epoll_create1(EPOLL_CLOEXEC);
};

void Post_Pipe_Events(void* argument) {
  const int epoll = static_cast<Watcher*>(argument)->epoll;
  for (epoll_event ready; TEMP_FAILURE_RETRY(epoll_wait(epoll, &ready, 1, -1)) == 1;) Post_Event(ready.data.u32);
}

Watcher& The_Watcher() {
  static Watcher& watcher = *new Watcher;
  return watcher;
}

// Requires the watcher's lock.
Status Watch(const Pipe& pipe) {
  if (pipe.event == 0 || pipe.fd < 0) return kOk;
  static const bool running = Start_Thread(Post_Pipe_Events, &The_Watcher()) > 0;
  if (!running) return kNoMemory;
  epoll_event wanted{EPOLLIN | EPOLLRDHUP | EPOLLET, {.u32 = pipe.event}};
  epoll_ctl(The_Watcher().epoll, EPOLL_CTL_DEL, pipe.fd, nullptr);
  return epoll_ctl(The_Watcher().epoll, EPOLL_CTL_ADD, pipe.fd, &wanted) == 0 ? kOk : Last_Failure();
}

int Buffer_Size(int fd, int option) {
  int size = 0;
  socklen_t length = sizeof size;
  getsockopt(fd, SOL_SOCKET, option, &size, &length);
  return size;
}

void Widen_Buffer(int fd, int option, int size) {
  if (size > Buffer_Size(fd, option)) setsockopt(fd, SOL_SOCKET, option, &size, sizeof size);
}

// That of the first instance.
std::string Socket_Path(const char* name, bool create) {
  const std::string directory = Shared_Directory(create);
  return directory.empty() ? "" : directory + Shared_File_Name("pipe", name);
}

// The others add a lower-case letter, which no name's file has. Empty when the path is too long for a socket.
std::string Instance_Path(const std::string& first, uint32_t instance) {
  const std::string path = instance > 0 ? first + ".i" + std::to_string(instance) : first;
  return first.empty() || path.size() >= sizeof sockaddr_un::sun_path ? "" : path;
}

uint32_t Instances(uint32_t pipe_mode) {
  const uint32_t count = pipe_mode & kInstanceCount;
  return count == kUnlimitedInstances ? kMostInstances : std::max(count, 1u);
}

// The name's file, beside its first socket.
std::string Terms_Path(const std::string& first) { return first + ".terms"; }

// `call` is bind or connect.
int With_Address(int (*call)(int, const sockaddr*, socklen_t), int fd, const std::string& path) {
  sockaddr_un address{AF_UNIX, {}};
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  return call(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
}

// A new socket in the instance's place, which listens for one client. Only the server that holds the instance touches
// its path. Requires that the server has no client.
Status Listen(Pipe* pipe) {
  const int listener = socket(AF_UNIX, pipe->socket_type | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listener < 0) return Last_Failure();
  unlink(pipe->path.c_str());
  // A backlog of 0 still queues one.
  if (With_Address(bind, listener, pipe->path) != 0 || listen(listener, 0) != 0) {
    const Status status = Last_Failure();
    close(listener);
    return status;
  }
  if (pipe->listener >= 0) close(pipe->listener);
  pipe->listener = listener;
  pipe->listening = true;
  return kOk;
}

// A client's socket connected to a free instance, or -1 with errno saying why not.
int Connect_Client(const std::string& path, int socket_type) {
  const int fd = socket(AF_UNIX, socket_type | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd >= 0 && TEMP_FAILURE_RETRY(With_Address(connect, fd, path)) == 0) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
  }
  const int why = errno;
  if (fd >= 0) close(fd);
  errno = why;
  return -1;
}

// kPipeBusy while its server holds the instance but cannot take this client: it serves another, another waits in its
// queue, or its socket is not yet in place.
Status Try_Instance(int names, const std::string& path, uint32_t instance, int* fd) {
  PipeTerms terms;
  if (Read_Instance_Terms(names, instance, &terms)) {
    *fd = Connect_Client(path, terms.socket_type);
    if (*fd >= 0) return kOk;
    if (errno == EAGAIN) return kPipeBusy;
  }
  return Is_Held(names, instance) ? kPipeBusy : kFileNotFound;
}

// One look at every instance of the name that `first` is the first socket of; the name's time-out goes to `timeout_ms`.
Status Reach_Instance(const std::string& first, uint32_t* timeout_ms, int* fd) {
  const int names = open(Terms_Path(first).c_str(), O_RDONLY | O_CLOEXEC);
  PipeTerms terms;
  Status status = kFileNotFound;
  if (names >= 0 && Read_Name_Terms(names, &terms)) {
    *timeout_ms = terms.timeout_ms;
    for (uint32_t instance = 0, instances = std::min(terms.instances, kMostInstances);
         status != kOk && instance < instances; ++instance) {
      const std::string path = Instance_Path(first, instance);
      if (path.empty()) break;
      const Status reached = Try_Instance(names, path, instance, fd);
      if (reached != kFileNotFound) status = reached;
    }
  }
  if (names >= 0) close(names);
  return status;
}

void Append_States(const Pipe& pipe, std::vector<PipeState>* states) {
  const auto add = [&](PipeNews news, int bytes) {
    states->push_back({news, 0, pipe.key, uint16_t(std::clamp(bytes, 0, 0xFFFF))});
  };
  pollfd now{pipe.fd, POLLOUT, 0};
  if (pipe.fd < 0 || poll(&now, 1, 0) < 0) return;
  int unread = 0, unsent = 0;
  ioctl(pipe.fd, SIOCINQ, &unread);
  ioctl(pipe.fd, SIOCOUTQ, &unsent);
  if (unread > 0) add(PipeNews::kReadable, unread);
  if (now.revents & POLLHUP) {
    add(PipeNews::kClosed, 0);
  } else if (now.revents & POLLOUT && pipe.direction != kInbound) {
    add(PipeNews::kWritable, Buffer_Size(pipe.fd, SO_SNDBUF) - unsent);
  }
}

}  // namespace

Status Create_Anonymous_Pipe(Pipe** read_end, Pipe** write_end, uint32_t buffer_size) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return Last_Failure();
  Widen_Buffer(ends[1], SO_SNDBUF, buffer_size);
  *read_end = new Pipe{.fd = ends[0], .direction = kInbound};
  *write_end = new Pipe{.fd = ends[1], .direction = kOutbound};
  return kOk;
}

Status Create_Named_Pipe(const char* name, uint32_t open_mode, uint32_t pipe_mode, uint32_t out_size, uint32_t in_size,
                         uint32_t timeout_ms, Pipe** out) {
  const uint32_t direction = open_mode & kDirection;
  if (open_mode & ~kOpenModeBits || direction > kDuplex) return kInvalidParameter;
  const PipeTerms terms{pipe_mode & kMessagePipe ? SOCK_SEQPACKET : SOCK_STREAM,
                        timeout_ms ? timeout_ms : kDefaultTimeoutMs, Instances(pipe_mode)};
  Pipe* pipe = new Pipe{.socket_type = terms.socket_type,
                        .direction = direction,
                        .out_size = out_size,
                        .in_size = in_size,
                        .waits = !(pipe_mode & kNoWaitPipe)};
  const std::string first = Socket_Path(name, true);
  Status status = first.empty() ? kPathNotFound : Take_Instance(Terms_Path(first), terms, &pipe->held);
  if (status == kOk) {
    pipe->path = Instance_Path(first, pipe->held.instance);
    status = pipe->path.empty() ? kPathNotFound : Listen(pipe);
  }
  if (status != kOk) {
    Close_Pipe(pipe);
    return status;
  }
  *out = pipe;
  return kOk;
}

Status Connect_Pipe(Pipe* pipe) {
  if (!pipe || pipe->listener < 0) return kInvalidHandle;
  if (pipe->fd >= 0) return kOk;
  if (const Status status = pipe->listening ? kOk : Listen(pipe); status != kOk) return status;
  pollfd queued{pipe->listener, POLLIN, 0};
  const int ready = TEMP_FAILURE_RETRY(poll(&queued, 1, pipe->waits ? -1 : 0));
  if (ready <= 0) return ready == 0 ? kPipeNotConnected : Last_Failure();
  // Shut before the accept: once this client leaves the queue, another could enter it and wait for a busy server.
  shutdown(pipe->listener, SHUT_RD);
  pipe->listening = false;
  const int fd = TEMP_FAILURE_RETRY(accept4(pipe->listener, nullptr, nullptr, SOCK_CLOEXEC));
  if (fd < 0) return Last_Failure();
  Widen_Buffer(fd, SO_SNDBUF, pipe->out_size);
  Widen_Buffer(fd, SO_RCVBUF, pipe->in_size);
  if (pipe->direction != kDuplex) shutdown(fd, pipe->direction == kInbound ? SHUT_WR : SHUT_RD);
  std::lock_guard lock(The_Watcher().lock);
  pipe->fd = fd;
  return Watch(*pipe);
}

Status Disconnect_Pipe(Pipe* pipe) {
  if (!pipe || pipe->listener < 0) return kInvalidHandle;
  std::lock_guard lock(The_Watcher().lock);
  if (pipe->fd < 0) return kPipeNotConnected;
  close(pipe->fd);
  pipe->fd = -1;
  return Listen(pipe);
}

Status Open_Named_Pipe(const char* name, Pipe** out) {
  const std::string first = Socket_Path(name, false);
  if (first.empty()) return kFileNotFound;
  int fd = -1;
  uint32_t timeout_ms = 0;
  Status status;
  for (const uint32_t start = Ms_Count();
       (status = Reach_Instance(first, &timeout_ms, &fd)) == kPipeBusy && Ms_Count() - start < timeout_ms;) {
    Sleep_Ms(1);
  }
  if (status != kOk) return status;
  *out = new Pipe{.fd = fd};
  return kOk;
}

Transfer Read_Pipe(Pipe* pipe, void* out, size_t size) {
  if (!pipe || pipe->fd < 0) return {0, pipe ? kPipeNotConnected : kInvalidHandle};
  if (pipe->direction == kOutbound) return {0, kAccessDenied};
  iovec room{out, size};
  msghdr message{};
  message.msg_iov = &room;
  message.msg_iovlen = 1;
  const ssize_t got = TEMP_FAILURE_RETRY(recvmsg(pipe->fd, &message, pipe->waits ? 0 : MSG_DONTWAIT));
  if (got < 0) return {0, errno == EAGAIN ? kTimeout : Last_Failure()};
  return {size_t(got), message.msg_flags & MSG_TRUNC ? kBufferTooSmall : kOk};
}

Transfer Write_Pipe(Pipe* pipe, const void* bytes, size_t size) {
  if (!pipe || pipe->fd < 0) return {0, pipe ? kPipeNotConnected : kInvalidHandle};
  if (pipe->direction == kInbound) return {0, kAccessDenied};
  size_t done = 0;
  while (done < size) {
    const ssize_t sent = send(pipe->fd, static_cast<const char*>(bytes) + done, size - done, MSG_NOSIGNAL);
    if (sent < 0 && errno != EINTR) return {done, Last_Failure()};
    done += std::max<ssize_t>(sent, 0);
  }
  return {done, kOk};
}

Status Close_Pipe(Pipe* pipe) {
  if (!pipe) return kInvalidHandle;
  std::lock_guard lock(The_Watcher().lock);
  std::erase(The_Watcher().pipes, pipe);
  // The socket goes before the instance is given back, after which another server may put its own in that place.
  if (!pipe->path.empty()) unlink(pipe->path.c_str());
  for (const int fd : {pipe->fd, pipe->listener}) {
    if (fd >= 0) close(fd);
  }
  Give_Back(&pipe->held);
  delete pipe;
  return kOk;
}

Status Set_Pipe_Event(Pipe* pipe, HEV event, uint16_t key) {
  if (!pipe || Open_Event(event) != kOk) return kInvalidHandle;
  std::lock_guard lock(The_Watcher().lock);
  if (pipe->event == 0) The_Watcher().pipes.push_back(pipe);
  pipe->event = event;
  pipe->key = key;
  return Watch(*pipe);
}

Status Query_Pipe_States(HEV event, std::span<PipeState> out) {
  if (Open_Event(event) != kOk) return kInvalidHandle;
  std::vector<PipeState> states;
  std::lock_guard lock(The_Watcher().lock);
  for (const Pipe* pipe : The_Watcher().pipes) {
    if (pipe->event == event) Append_States(*pipe, &states);
  }
  states.emplace_back();
  if (states.size() > out.size()) return kBufferTooSmall;
  std::ranges::copy(states, out.begin());
  return kOk;
}

}  // namespace os
