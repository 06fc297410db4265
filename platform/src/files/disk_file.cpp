// Disk files: a descriptor of a real file behind a kernel handle, read and
// written at the descriptor's own file pointer.
#include "disk_file.h"

#include "beneath.h"
#include "paths.h"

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
  const auto refuse = [](DWORD error) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
  };
  if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING ||
      (disposition == TRUNCATE_EXISTING && !(access & GENERIC_WRITE)))
    return refuse(ERROR_INVALID_PARAMETER);
  const MappedPath mapped = mapPath(path ? path : L"");
  if (mapped.host.empty()) return refuse(mapped.error);
  // Not blocking on a pipe; only a regular file is opened (a folder, pipe or
  // socket is refused as Windows refuses a folder: ERROR_ACCESS_DENIED).
  const int flags = openFlags(access, disposition) | O_NONBLOCK | O_CLOEXEC;
  int fd = -1, error = 0;
  bool existed = false;
  if (disposition == OPEN_EXISTING && !(access & GENERIC_WRITE)) {
    // Reading a file that is there goes through links, as on Windows (an
    // installed table or icon may be one); nothing is made or changed.
    fd = ::open(mapped.host.c_str(), flags);
    error = fd < 0 ? errno : 0;
    if (error == ENOENT) {
      std::error_code ec;
      return refuse(std::filesystem::is_directory(mapped.host.parent_path(), ec) ? ERROR_FILE_NOT_FOUND
                                                                                 : ERROR_PATH_NOT_FOUND);
    }
  } else {
    // Anything that may make or change a file takes the file itself, reached
    // on its drive without leaving it.
    const Place place = placeOf(mapped.host);
    if (!place) return refuse(placeError(place.error));
    struct stat st {};
    existed = ::fstatat(place.folder.get(), place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
    fd = ::openat(place.folder.get(), place.name.c_str(), flags | O_NOFOLLOW, 0644);
    error = fd < 0 ? errno : 0;
  }
  if (fd < 0)
    return refuse(error == EEXIST ? ERROR_FILE_EXISTS : error == ENXIO ? ERROR_ACCESS_DENIED : errorFromErrno(error));
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return refuse(ERROR_ACCESS_DENIED);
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
