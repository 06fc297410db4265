// A file system whose locks keep nobody out: bindfs handing every lock on to
// its own process, where each is that one process's and none refuses
// another. The mount lives in a forked child's own mount namespace and ends
// with it.
#pragma once

#include "forked.h"

#include <sched.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

// withLocksForwarded's answer where bindfs cannot be mounted here.
inline constexpr int kNoLocksForwarded = 77;

// Runs `body` in a forked child that sees the folder `real` at `mounted`
// through such a file system; body's answer (its exit code), or
// kNoLocksForwarded.
inline int withLocksForwarded(const std::filesystem::path& real, const std::filesystem::path& mounted,
                              const std::function<int()>& body) {
  std::filesystem::create_directories(real);
  std::filesystem::create_directories(mounted);
  Forked child([&] {
    // The commands rather than <sys/mount.h>, whose ioctl names clash with
    // the layer's socket header.
    const std::string mount = "mount --make-rprivate / && bindfs --multithreaded --enable-lock-forwarding '" +
                              real.string() + "' '" + mounted.string() + "'";
    if (::geteuid() != 0 || ::unshare(CLONE_NEWNS) != 0 || std::system((mount + " >/dev/null 2>&1").c_str()) != 0)
      return kNoLocksForwarded;
    const int answer = body();
    std::system(("umount -l '" + mounted.string() + "'").c_str());
    return answer;
  });
  return child.exitCode();
}
