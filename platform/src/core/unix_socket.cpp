/*
 * Binds or connects a Unix socket descriptor to a filesystem path, including paths too long for
 * sockaddr_un. atPath first tries the path as given; when it does not fit, it opens the parent
 * folder as an O_PATH descriptor and reaches the socket through /proc/self/fd/<n>/<filename>, then
 * closes that folder. Both public functions return 0 or an errno value.
 */
#include <platform/unix_socket.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace platform {
namespace {

bool fill(sockaddr_un& address, const std::string& path) {
  address = {};
  address.sun_family = AF_UNIX;
  // sun_path must also hold the terminating NUL copied below, so a path exactly as long as
  // sun_path is refused.
  if (path.empty() || path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// Runs `call` on the socket address of `path`, through its folder's
// descriptor when the path itself does not fit.
template <class Call>
int atPath(const std::filesystem::path& path, Call call) {
  sockaddr_un address{};
  if (fill(address, path.string())) return call(address) == 0 ? 0 : errno;
  const int folder = ::open(path.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return errno;
  // Stays the result when even the /proc form, with a long filename, does not fit.
  int error = ENAMETOOLONG;
  if (fill(address, "/proc/self/fd/" + std::to_string(folder) + "/" + path.filename().string()))
    error = call(address) == 0 ? 0 : errno;
  ::close(folder);
  return error;
}

}  // namespace

int bindUnixSocket(int fd, const std::filesystem::path& path) {
  return atPath(path, [fd](const sockaddr_un& address) {
    return ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  });
}

int connectUnixSocket(int fd, const std::filesystem::path& path) {
  return atPath(path, [fd](const sockaddr_un& address) {
    int result = 0;
    // Retried while interrupted by a signal.
    while ((result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address)) != 0 &&
           errno == EINTR) {
    }
    return result;
  });
}

}  // namespace platform
