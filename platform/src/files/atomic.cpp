#include "atomic.h"

#include <platform/files.h>
#include <win/files.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <new>
#include <random>

namespace platform::detail {
namespace {

std::string uniqueSuffix() {
  static std::atomic<unsigned> counter{0};
  static const unsigned seed = std::random_device{}();
  return std::to_string(::getpid()) + "-" + std::to_string(seed) + "-" + std::to_string(counter++);
}

int writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

mode_t newFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

int createBeside(const std::filesystem::path& target, std::filesystem::path& created) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    created = target.parent_path() / ("." + target.filename().string() + "." + uniqueSuffix() + ".tmp");
    const int fd = openNoFollow(created, O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

int replaceFile(const std::filesystem::path& target, std::string_view bytes) {
  std::filesystem::path temp;
  const int fd = createBeside(target, temp);
  if (fd < 0) return errno;
  struct stat st {};
  const mode_t mode = ::stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : newFileMode();
  int error = writeAll(fd, bytes);
  if (!error && ::fchmod(fd, mode) != 0) error = errno;
  if (!error && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && !error) error = errno;
  if (!error && ::rename(temp.c_str(), target.c_str()) != 0) error = errno;
  if (error) ::unlink(temp.c_str());
  return error;
}

int readRegularFile(const std::filesystem::path& file, std::string& bytes, std::size_t maxBytes, Link link) {
  bytes.clear();
  // Not blocking: opening a pipe for reading would wait for a writer.
  const int fd = link == Link::Followed ? ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)
                                        : openNoFollow(file, O_RDONLY | O_NONBLOCK);
  if (fd < 0) return errno;
  struct stat info {};
  int error = ::fstat(fd, &info) != 0                                ? errno
              : S_ISDIR(info.st_mode)                                ? EISDIR
              : !S_ISREG(info.st_mode)                               ? EINVAL
              : static_cast<std::uintmax_t>(info.st_size) > maxBytes ? EFBIG
                                                                     : 0;
  try {
    if (!error) bytes.reserve(static_cast<std::size_t>(info.st_size));
    char chunk[16384];
    while (!error) {
      const ssize_t got = ::read(fd, chunk, sizeof chunk);
      if (got == 0) break;
      if (got < 0) {
        if (errno != EINTR) error = errno;
        continue;
      }
      if (bytes.size() + static_cast<std::size_t>(got) > maxBytes)
        error = EFBIG;  // grew while read
      else
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
  } catch (const std::bad_alloc&) {
    error = ENOMEM;
  }
  ::close(fd);
  if (error) bytes.clear();
  return error;
}

int readWholeFile(const std::filesystem::path& file, std::string& bytes, std::size_t maxBytes) {
  const int error = readRegularFile(file, bytes, maxBytes, Link::NotFollowed);
  return error == ENOENT ? 0 : error;
}

int editFile(const std::filesystem::path& file, const std::function<bool(std::string& bytes)>& edit) {
  FileLock lock(file.string() + ".lock", FileLock::On::LockFile);
  if (!lock.held()) return errno;
  std::string bytes;
  if (const int error = readWholeFile(file, bytes)) return error;
  return edit(bytes) ? replaceFile(file, bytes) : 0;
}

FileLock::FileLock(const std::filesystem::path& path, On kind, Wait wait) {
  fd_ = kind == On::Folder ? ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                           : openNoFollow(path, O_RDWR | O_CREAT, 0600);
  if (fd_ < 0) return;
  while (::flock(fd_, wait == Wait::Yes ? LOCK_EX : LOCK_EX | LOCK_NB) != 0) {
    if (errno != EINTR) {
      ::close(fd_);
      fd_ = -1;
      return;
    }
  }
}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace platform::detail
