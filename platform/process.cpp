#include "platform/process.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace os {

uint32_t Process_Id() { return getpid(); }

uint32_t Parent_Process_Id() { return getppid(); }

bool Is_Process_Alive(uint32_t pid) { return pid > 0 && pid <= INT32_MAX && (kill(pid, 0) == 0 || errno == EPERM); }

Status Scan_Environment(const char* name, char** value) {
  char* found = std::getenv(name);
  if (!found) return kNoSuchVariable;
  *value = found;
  return kOk;
}

std::string Environment_Block() {
  std::string block;
  for (char** entry = environ; entry && *entry; ++entry) block.append(*entry).push_back('\0');
  block.push_back('\0');
  return block;
}

Status Raise_File_Limit(unsigned handles) {
  rlimit limit;
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return Last_Failure();
  limit.rlim_cur = std::max<rlim_t>(limit.rlim_cur, handles);
  return setrlimit(RLIMIT_NOFILE, &limit) == 0 ? kOk : Last_Failure();
}

}  // namespace os
