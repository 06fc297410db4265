// Unix sockets at a path of any length. A socket address holds a path of at
// most 107 bytes, while the machine-state folder, where the layer and the
// simulated device bind their sockets, may lie deeper: a longer path is
// reached through a descriptor of its folder (/proc/self/fd/<n>/<name>), so
// the socket is still a file at its own path, seen by every process of the
// machine whatever its network namespace.
#pragma once

#include <filesystem>

namespace platform {

// Binds (or connects) the socket `fd` to `path`. Returns 0 or an errno
// (ENAMETOOLONG when even the name alone does not fit a socket address).
int bindUnixSocket(int fd, const std::filesystem::path& path);
int connectUnixSocket(int fd, const std::filesystem::path& path);

}  // namespace platform
