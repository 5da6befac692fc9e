// A pipe is a local socket. Each instance of a named one lies in the shared directory, beside the name's file. An
// instance is free while its socket listens with an empty queue: the queue holds one client, and it is shut from the
// moment that client is taken. The next socket listens only once the server is in Connect_Pipe again, so that no other
// client can wait behind one that is served. The descriptors of a server are its own: a child that it forks has none.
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
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/fork_handlers.h"
#include "platform/own_descriptors.h"
#include "platform/pipe_names.h"
#include "platform/shared_names.h"
#include "platform/thread.h"

namespace os {

struct Pipe {
  OwnDescriptor end = {};  // the connection, none while a server has no client; a client's is an ordinary descriptor
  HEV event = 0;
  uint16_t key = 0;

  // A server's end only.
  OwnDescriptor listener = {};
  bool listening = false;    // the listener may take a client: it is not shut
  OwnDescriptor spare = {};  // bound at the place where the listener is not, but not listening
  uint8_t place = 1;         // the listener's; the first listens at place 0
  HeldInstance held = {};
  std::string paths[2] = {};  // of the instance's two places
  int socket_type = SOCK_STREAM;
  uint32_t direction = kDuplex;
  uint32_t out_size = 0, in_size = 0;
  bool waits = true;
};

namespace {

constexpr uint32_t kDefaultTimeoutMs = 50;
constexpr uint32_t kDirection = 0x0003;
constexpr uint32_t kOpenModeBits = kDirection | kNoInheritPipe | kNoWriteBehindPipe;

// The watcher posts the events of the pipes that have one. Built on first use and never destroyed, since a thread may
// use it while the process exits. A fork waits for its lock, so a child finds the list whole and the lock free; the
// child has no watcher thread, and starts one of its own, with an epoll of its own, for the next pipe that it watches.
constinit std::mutex watcher_lock;  // guards the watcher's state, and the end, event and key of each pipe in its list
constinit std::vector<Pipe*>* watched = nullptr;
constinit int watcher_epoll = -1;

void Hold_Off_Forks() { watcher_lock.lock(); }

void Let_Forks_Through() { watcher_lock.unlock(); }

void Leave_Parents_Watcher() {
  if (watcher_epoll >= 0) close(watcher_epoll);
  watcher_epoll = -1;
  watcher_lock.unlock();
}

// Before main, while the process has one thread.
[[maybe_unused]] const bool watchers_apart =
    Add_Fork_Handlers(Hold_Off_Forks, Let_Forks_Through, Leave_Parents_Watcher);

// Requires watcher_lock.
std::vector<Pipe*>& Watched() {
  if (!watched) watched = new std::vector<Pipe*>;
  return *watched;
}

void Post_Pipe_Events(void* argument) {
  const int epoll = static_cast<int>(reinterpret_cast<intptr_t>(argument));
  for (epoll_event ready; TEMP_FAILURE_RETRY(epoll_wait(epoll, &ready, 1, -1)) == 1;) Post_Event(ready.data.u32);
}

// Requires watcher_lock.
Status Watch(const Pipe& pipe) {
  if (pipe.event == 0 || pipe.end.fd < 0) return kOk;
  if (watcher_epoll < 0) {
    const int epoll = epoll_create1(EPOLL_CLOEXEC);
    if (epoll < 0) return Last_Failure();
    if (Start_Thread(Post_Pipe_Events, reinterpret_cast<void*>(intptr_t{epoll})) <= 0) {
      close(epoll);
      return kNoMemory;
    }
    watcher_epoll = epoll;
  }
  epoll_event wanted{EPOLLIN | EPOLLRDHUP | EPOLLET, {.u32 = pipe.event}};
  epoll_ctl(watcher_epoll, EPOLL_CTL_DEL, pipe.end.fd, nullptr);
  return epoll_ctl(watcher_epoll, EPOLL_CTL_ADD, pipe.end.fd, &wanted) == 0 ? kOk : Last_Failure();
}

// A forked child has none of its parent's server ends, whose numbers may by now be those of descriptors of its own.
bool Is_Usable(const OwnDescriptor& end) { return end.fd >= 0 && (end.ticket == 0 || Is_Own(end)); }

void Close_End(OwnDescriptor* end) {
  if (end->ticket == 0 && end->fd >= 0) close(end->fd);
  Close_Own(end);
}

int Buffer_Size(int fd, int option) {
  int size = 0;
  socklen_t length = sizeof size;
  getsockopt(fd, SOL_SOCKET, option, &size, &length);
  return size;
}

void Widen_Buffer(int fd, int option, int size) {
  if (size > 0 && size > Buffer_Size(fd, option)) setsockopt(fd, SOL_SOCKET, option, &size, sizeof size);
}

// That of the first instance.
std::string Socket_Path(const char* name, bool create) {
  const std::string directory = Shared_Directory(create);
  return directory.empty() ? "" : directory + Shared_File_Name("pipe", name);
}

uint32_t Instances(uint32_t pipe_mode) {
  const uint32_t count = pipe_mode & kInstanceCount;
  return count == kUnlimitedInstances ? kMostInstances : std::max(count, 1u);
}

// `call` is bind or connect.
int With_Address(int (*call)(int, const sockaddr*, socklen_t), int fd, const std::string& path) {
  sockaddr_un address{AF_UNIX, {}};
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  return call(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
}

// A socket at the place where the listener is not, which takes no client before it listens. Only the server that holds
// the instance touches its places.
Status Make_Spare(Pipe* pipe) {
  if (pipe->spare.fd >= 0) return kOk;
  OwnDescriptor spare = Open_Own([&] { return socket(AF_UNIX, pipe->socket_type | SOCK_CLOEXEC | SOCK_NONBLOCK, 0); });
  if (spare.fd < 0) return Last_Failure();
  const std::string& path = pipe->paths[1 - pipe->place];
  unlink(path.c_str());
  if (With_Address(bind, spare.fd, path) != 0) {
    const Status status = Last_Failure();
    Close_Own(&spare);
    return status;
  }
  pipe->spare = spare;
  return kOk;
}

// The spare listens for one client in the listener's stead, and the clients that wait are woken. Requires that the
// server has no client.
Status Listen(Pipe* pipe) {
  if (const Status status = Make_Spare(pipe); status != kOk) return status;
  // A backlog of 0 still queues one.
  if (listen(pipe->spare.fd, 0) != 0) return Last_Failure();
  Close_Own(&pipe->listener);
  pipe->listener = std::exchange(pipe->spare, {});
  pipe->place = 1 - pipe->place;
  pipe->listening = true;
  Tell_Listening(pipe->held, pipe->place);
  return kOk;
}

// A client's socket connected to a free instance, or -1 with errno saying why not.
int Connect_Client(const std::string& path, int socket_type) {
  const int fd = socket(AF_UNIX, socket_type | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd >= 0 && TEMP_FAILURE_RETRY(With_Address(connect, fd, path)) == 0) {
    fcntl(fd, F_SETFL, 0);
    return fd;
  }
  const int why = errno;
  if (fd >= 0) close(fd);
  errno = why;
  return -1;
}

// Of a time-out that began at `start`; kWaitForever stays.
uint32_t Time_Left(uint32_t timeout_ms, uint32_t start) {
  const uint32_t waited = Ms_Count() - start;
  return timeout_ms == kWaitForever ? kWaitForever : timeout_ms - std::min(waited, timeout_ms);
}

// kPipeBusy while its server holds the instance but cannot take this client: it serves another, another waits in its
// queue, or it has not been in Connect_Pipe since it last took one.
Status Try_Instance(const NameView& name, const std::string& path, uint32_t instance, int* fd) {
  PipeTerms terms;
  if (Instance_Terms(name, instance, &terms)) {
    *fd = Connect_Client(path, terms.socket_type);
    if (*fd >= 0) return kOk;
    if (errno == EAGAIN) return kPipeBusy;
    if (errno == EACCES) return kAccessDenied;
  }
  return Is_Held(name, instance) ? kPipeBusy : kFileNotFound;
}

// One look at every instance of the name that `first` is the first socket of.
Status Look(const NameView& name, const std::string& first, int* fd) {
  Status status = kFileNotFound;
  for (uint32_t instance = 0; status != kOk && instance < name.file.name.instances; ++instance) {
    const std::string path = Instance_Path(first, instance, name.file.places[instance]);
    if (path.empty()) break;
    // A busy instance may soon be free; one that refuses this user never is.
    const Status reached = Try_Instance(name, path, instance, fd);
    if (reached == kOk || reached == kPipeBusy || status == kFileNotFound) status = reached;
  }
  return status;
}

void Append_States(const Pipe& pipe, std::vector<PipeState>* states) {
  const auto add = [&](PipeNews news, int bytes) {
    states->push_back({news, 0, pipe.key, uint16_t(std::clamp(bytes, 0, 0xFFFF))});
  };
  const int fd = pipe.end.fd;
  pollfd now{fd, POLLOUT, 0};
  if (fd < 0 || poll(&now, 1, 0) < 0) return;
  int unread = 0, unsent = 0;
  ioctl(fd, SIOCINQ, &unread);
  ioctl(fd, SIOCOUTQ, &unsent);
  if (unread > 0) add(PipeNews::kReadable, unread);
  if (now.revents & POLLHUP) {
    add(PipeNews::kClosed, 0);
  } else if (now.revents & POLLOUT && pipe.direction != kInbound) {
    add(PipeNews::kWritable, Buffer_Size(fd, SO_SNDBUF) - unsent);
  }
}

}  // namespace

Status Create_Anonymous_Pipe(Pipe** read_end, Pipe** write_end, uint32_t buffer_size) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return Last_Failure();
  Widen_Buffer(ends[1], SO_SNDBUF, buffer_size);
  *read_end = new Pipe{.end = {ends[0]}, .direction = kInbound};
  *write_end = new Pipe{.end = {ends[1]}, .direction = kOutbound};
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
  Status status = first.empty() ? kPathNotFound : Take_Instance(first, terms, &pipe->held);
  if (status == kOk) {
    for (const uint8_t place : {0, 1}) pipe->paths[place] = Instance_Path(first, pipe->held.instance, place);
    status = pipe->paths[1].empty() ? kPathNotFound : Listen(pipe);
  }
  if (status != kOk) {
    Close_Pipe(pipe);
    return status;
  }
  *out = pipe;
  return kOk;
}

Status Connect_Pipe(Pipe* pipe) {
  if (!pipe || !Is_Own(pipe->listener)) return kInvalidHandle;
  if (pipe->end.fd >= 0) return kOk;
  if (const Status status = pipe->listening ? kOk : Listen(pipe); status != kOk) return status;
  const int listener = pipe->listener.fd;
  pollfd queued{listener, POLLIN, 0};
  int ready = TEMP_FAILURE_RETRY(poll(&queued, 1, 0));
  // The socket of the next listen is made while the server waits for this client.
  if (ready == 0 && pipe->waits) {
    Make_Spare(pipe);
    ready = TEMP_FAILURE_RETRY(poll(&queued, 1, -1));
  }
  if (ready <= 0) return ready == 0 ? kPipeNotConnected : Last_Failure();
  // Shut before the accept: once this client leaves the queue, another could enter it and wait for a busy server.
  shutdown(listener, SHUT_RD);
  pipe->listening = false;
  const OwnDescriptor end =
      Open_Own([&] { return TEMP_FAILURE_RETRY(accept4(listener, nullptr, nullptr, SOCK_CLOEXEC)); });
  if (end.fd < 0) return Last_Failure();
  Widen_Buffer(end.fd, SO_SNDBUF, pipe->out_size);
  Widen_Buffer(end.fd, SO_RCVBUF, pipe->in_size);
  if (pipe->direction != kDuplex) shutdown(end.fd, pipe->direction == kInbound ? SHUT_WR : SHUT_RD);
  std::lock_guard lock(watcher_lock);
  pipe->end = end;
  return Watch(*pipe);
}

Status Disconnect_Pipe(Pipe* pipe) {
  if (!pipe || !Is_Own(pipe->listener)) return kInvalidHandle;
  OwnDescriptor end;
  {
    std::lock_guard lock(watcher_lock);
    end = std::exchange(pipe->end, {});
  }
  if (end.fd < 0) return kPipeNotConnected;
  // Not under the watcher's lock, which a fork takes before the lock of the descriptors.
  Close_Own(&end);
  return kOk;
}

Status Open_Named_Pipe(const char* name, Pipe** out) {
  const std::string first = Socket_Path(name, false);
  if (first.empty()) return kFileNotFound;
  const uint32_t start = Ms_Count();
  NameView view;
  int fd = -1;
  Status status = Open_Name(first, &view);
  if (status == kOk) status = Look(view, first, &fd);
  // The count is read with the terms, before each look, so that no listen during the look is missed.
  while (status == kPipeBusy && Time_Left(view.file.name.timeout_ms, start) > 0) {
    Await_Listening(view, Time_Left(view.file.name.timeout_ms, start));
    status = Read_Name(&view) ? Look(view, first, &fd) : kFileNotFound;
  }
  Close_Name(&view);
  if (status != kOk) return status;
  *out = new Pipe{.end = {fd}};
  return kOk;
}

Transfer Read_Pipe(Pipe* pipe, void* out, size_t size) {
  if (!pipe || !Is_Usable(pipe->end)) return {0, pipe ? kPipeNotConnected : kInvalidHandle};
  if (pipe->direction == kOutbound) return {0, kAccessDenied};
  iovec room{out, size};
  msghdr message{};
  message.msg_iov = &room;
  message.msg_iovlen = 1;
  const ssize_t got = TEMP_FAILURE_RETRY(recvmsg(pipe->end.fd, &message, pipe->waits ? 0 : MSG_DONTWAIT));
  if (got < 0) return {0, errno == EAGAIN ? kTimeout : Last_Failure()};
  return {size_t(got), message.msg_flags & MSG_TRUNC ? kBufferTooSmall : kOk};
}

Transfer Write_Pipe(Pipe* pipe, const void* bytes, size_t size) {
  if (!pipe || !Is_Usable(pipe->end)) return {0, pipe ? kPipeNotConnected : kInvalidHandle};
  if (pipe->direction == kInbound) return {0, kAccessDenied};
  size_t done = 0;
  while (done < size) {
    const ssize_t sent = send(pipe->end.fd, static_cast<const char*>(bytes) + done, size - done, MSG_NOSIGNAL);
    if (sent < 0 && errno != EINTR) return {done, Last_Failure()};
    done += std::max<ssize_t>(sent, 0);
  }
  return {done, kOk};
}

Status Close_Pipe(Pipe* pipe) {
  if (!pipe) return kInvalidHandle;
  // Only a pipe with an event is in the watcher's list, and the lock is not held across any wait below.
  if (pipe->event != 0) {
    std::lock_guard lock(watcher_lock);
    std::erase(Watched(), pipe);
  }
  Close_End(&pipe->end);
  // The sockets go before the instance is given back, after which another server may put its own in their places. A
  // forked child leaves both to the parent.
  if (Is_Own(pipe->held.file)) {
    for (const std::string& path : pipe->paths) {
      if (!path.empty()) unlink(path.c_str());
    }
  }
  Close_Own(&pipe->listener);
  Close_Own(&pipe->spare);
  Give_Back(&pipe->held);
  delete pipe;
  return kOk;
}

Status Set_Pipe_Event(Pipe* pipe, HEV event, uint16_t key) {
  if (!pipe || Open_Event(event) != kOk) return kInvalidHandle;
  std::lock_guard lock(watcher_lock);
  if (pipe->event == 0) Watched().push_back(pipe);
  pipe->event = event;
  pipe->key = key;
  return Watch(*pipe);
}

Status Query_Pipe_States(HEV event, std::span<PipeState> out) {
  if (Open_Event(event) != kOk) return kInvalidHandle;
  std::vector<PipeState> states;
  std::lock_guard lock(watcher_lock);
  for (const Pipe* pipe : Watched()) {
    if (pipe->event == event) Append_States(*pipe, &states);
  }
  states.emplace_back();
  if (states.size() > out.size()) return kBufferTooSmall;
  std::ranges::copy(states, out.begin());
  return kOk;
}

}  // namespace os
