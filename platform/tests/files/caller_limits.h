// What a test's calling process may be made to lack, in a forked child (the
// changes last as long as the process): the capabilities that let root read
// any file, and free descriptors.
#pragma once

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>

// Without the capabilities that let root read any file: the file's own mode
// bits decide, as for any user.
inline bool dropFileCapabilities() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  if (::syscall(SYS_capget, &header, data) != 0) return false;
  for (int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
    data[0].effective &= ~(1u << capability), data[0].permitted &= ~(1u << capability);
  return ::syscall(SYS_capset, &header, data) == 0;
}

// Leaves this process `free` free descriptors: one is enough for a lock
// file, not for the file it guards; none fails any open.
inline bool leaveDescriptors(int free) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
  limit.rlim_cur = std::min<rlim_t>(limit.rlim_cur, 256);
  if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
  int opened[2] = {-1, -1};  // the last ones, closed again to leave them free
  for (int fd; (fd = ::open("/dev/null", O_RDONLY)) >= 0;) opened[1] = opened[0], opened[0] = fd;
  if (errno != EMFILE) return false;
  for (int i = 0; i < free; ++i)
    if (opened[i] < 0 || ::close(opened[i]) != 0) return false;
  return true;
}
