// Disk files: a descriptor of a real file behind a kernel handle, read and
// written at the descriptor's own file pointer.
#include "disk_file.h"

#include <platform/files.h>
#include <platform/handles.h>
#include <win/files.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <limits>
#include <memory>

namespace {

class DiskFile : public platform::KernelObject {
 public:
  DiskFile(int fd, DWORD access) : fd_(fd), access_(access) {}
  ~DiskFile() override { ::close(fd_); }
  int fd() const { return fd_; }
  bool mayRead() const { return access_ & GENERIC_READ; }
  bool mayWrite() const { return access_ & GENERIC_WRITE; }

 private:
  int fd_;
  DWORD access_;
};

std::shared_ptr<DiskFile> diskFileOf(HANDLE handle) {
  return std::dynamic_pointer_cast<DiskFile>(platform::handleObject(handle));
}

BOOL fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

int openFlags(DWORD access, DWORD disposition) {
  int flags = (access & GENERIC_WRITE) ? ((access & GENERIC_READ) ? O_RDWR : O_WRONLY) : O_RDONLY;
  switch (disposition) {
    case CREATE_NEW:
      return flags | O_CREAT | O_EXCL;
    case CREATE_ALWAYS:
      return flags | O_CREAT | O_TRUNC;
    case OPEN_ALWAYS:
      return flags | O_CREAT;
    case TRUNCATE_EXISTING:
      return flags | O_TRUNC;
    default:
      return flags;
  }
}

}  // namespace

namespace platform::detail {

HANDLE openDiskFile(LPCWSTR path, DWORD access, DWORD disposition) {
  if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING ||
      (disposition == TRUNCATE_EXISTING && !(access & GENERIC_WRITE))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  const std::filesystem::path host = hostPath(path);
  if (host.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  std::error_code ec;
  const bool existed = std::filesystem::is_regular_file(host, ec);
  // Not blocking on a pipe; only a regular file is opened (a folder, pipe or
  // socket is refused as Windows refuses a folder: ERROR_ACCESS_DENIED).
  const int fd = openNoFollow(host, openFlags(access, disposition) | O_NONBLOCK, 0644);
  if (fd < 0) {
    const int error = errno;
    DWORD code = error == EEXIST ? ERROR_FILE_EXISTS : error == ENXIO ? ERROR_ACCESS_DENIED : errorFromErrno(error);
    if (error == ENOENT && !std::filesystem::is_directory(host.parent_path(), ec)) code = ERROR_PATH_NOT_FOUND;
    SetLastError(code);
    return INVALID_HANDLE_VALUE;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  HANDLE handle = openHandle(std::make_shared<DiskFile>(fd, access));
  const bool alreadyThere = existed && (disposition == OPEN_ALWAYS || disposition == CREATE_ALWAYS);
  SetLastError(alreadyThere ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

std::optional<BOOL> readDiskFile(HANDLE handle, LPVOID buffer, DWORD size, LPDWORD read) {
  auto file = diskFileOf(handle);
  if (!file) return std::nullopt;
  if (read) *read = 0;
  if (!buffer && size > 0) return fail(ERROR_INVALID_PARAMETER);
  if (!file->mayRead()) return fail(ERROR_ACCESS_DENIED);
  DWORD done = 0;
  while (done < size) {
    const ssize_t got = ::read(file->fd(), static_cast<char*>(buffer) + done, size - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return fail(errorFromErrno(errno));
    if (got == 0) break;  // the end of the file: a read that gives fewer bytes succeeds
    done += static_cast<DWORD>(got);
  }
  if (read) *read = done;
  return TRUE;
}

std::optional<BOOL> writeDiskFile(HANDLE handle, LPCVOID buffer, DWORD size, LPDWORD written) {
  auto file = diskFileOf(handle);
  if (!file) return std::nullopt;
  if (written) *written = 0;
  if (!buffer && size > 0) return fail(ERROR_INVALID_PARAMETER);
  if (!file->mayWrite()) return fail(ERROR_ACCESS_DENIED);
  DWORD done = 0;
  while (done < size) {
    const ssize_t put = ::write(file->fd(), static_cast<const char*>(buffer) + done, size - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) {
      if (written) *written = done;
      return fail(errorFromErrno(errno));
    }
    done += static_cast<DWORD>(put);
  }
  if (written) *written = done;
  return TRUE;
}

}  // namespace platform::detail

DWORD GetFileSize(HANDLE handle, LPDWORD sizeHigh) {
  auto file = diskFileOf(handle);
  struct stat info {};
  if (!file) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_FILE_SIZE;
  }
  if (::fstat(file->fd(), &info) != 0) {
    SetLastError(platform::errorFromErrno(errno));
    return INVALID_FILE_SIZE;
  }
  const auto size = static_cast<std::uint64_t>(info.st_size);
  if (sizeHigh) *sizeHigh = static_cast<DWORD>(size >> 32);
  SetLastError(ERROR_SUCCESS);  // a size whose low half is INVALID_FILE_SIZE tells itself apart so
  return static_cast<DWORD>(size);
}

DWORD SetFilePointer(HANDLE handle, LONG distance, LONG* distanceHigh, DWORD method) {
  auto file = diskFileOf(handle);
  if (!file) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_SET_FILE_POINTER;
  }
  if (method > FILE_END) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  // Without a high half the distance is a signed 32-bit number; with one, the
  // two halves make a signed 64-bit number.
  const std::int64_t move =
      distanceHigh ? static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<DWORD>(*distanceHigh)) << 32) |
                                               static_cast<DWORD>(distance))
                   : distance;
  const int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : SEEK_END;
  const off_t base = ::lseek(file->fd(), 0, whence == SEEK_SET ? SEEK_CUR : whence);
  if (base < 0 || (whence == SEEK_SET ? move : base + move) < 0) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return INVALID_SET_FILE_POINTER;
  }
  const off_t position = ::lseek(file->fd(), static_cast<off_t>(move), whence);
  if (position < 0) {
    SetLastError(platform::errorFromErrno(errno));
    return INVALID_SET_FILE_POINTER;
  }
  if (distanceHigh) *distanceHigh = static_cast<LONG>(static_cast<std::uint64_t>(position) >> 32);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(position);
}
