#include "temp_files.h"

#include "contained.h"

#include <scan_common/scan_codes.h>

#include <platform/ext.h>
#include <win/files.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

namespace pellam {

namespace {

bool WriteAll(int fd, const uint8_t* bytes, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool WriteFileData(const std::filesystem::path& path, const void* data, size_t size, bool append) {
  if (!append) return WriteFileParts(path, {{static_cast<const uint8_t*>(data), size}});
  const int fd = platform::ext::openNoFollow(path, O_WRONLY | O_CREAT | O_APPEND);
  if (fd < 0) return false;
  const bool ok = WriteAll(fd, static_cast<const uint8_t*>(data), size);
  return ::close(fd) == 0 && ok;
}

FileInPlace::FileInPlace(const std::filesystem::path& path)
    : fd_(platform::ext::openNoFollow(path, O_WRONLY | O_CREAT)) {}

FileInPlace::~FileInPlace() {
  if (fd_ >= 0) ::close(fd_);
}

void FileInPlace::Write(size_t offset, std::span<const uint8_t> bytes) {
  const uint8_t* at = bytes.data();
  size_t left = bytes.size();
  while (left > 0 && !failed_.load(std::memory_order_relaxed)) {
    const ssize_t n = ::pwrite(fd_, at, left, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed_ = true;
      return;
    }
    at += n;
    offset += static_cast<size_t>(n);
    left -= static_cast<size_t>(n);
  }
}

// The old contents are overwritten in place and only what is left beyond the
// new end is cut, never the whole file: a file truncated to nothing and then
// written again is flushed to disk at close by some file systems (ext4 guards
// replaced files so), which made every page wait for its 25 MB bitmap to
// reach the disk. A cut to a size above nothing is not taken for such a
// replacement.
void FileInPlace::Cut(size_t size) {
  if (fd_ < 0 || ::ftruncate(fd_, static_cast<off_t>(size)) != 0) failed_ = true;
}

bool FileInPlace::Finish(size_t size) {
  if (fd_ < 0) return false;
  Cut(size);
  bool ok = !failed_;
  ok = ::close(fd_) == 0 && ok;
  fd_ = -1;
  return ok;
}

bool WriteFileParts(const std::filesystem::path& path, std::span<const std::span<const uint8_t>> parts) {
  FileInPlace file(path);
  size_t size = 0;
  for (const auto& part : parts) {
    file.Write(size, part);
    size += part.size();
  }
  return file.Finish(size);
}

bool WriteFileThrough(const std::filesystem::path& path, const std::function<bool(const std::string& name)>& write) {
  const int fd = platform::ext::openNoFollow(path, O_WRONLY | O_CREAT);
  if (fd < 0) return false;
  int pipe[2];
  if (::pipe2(pipe, O_CLOEXEC) != 0) {
    ::close(fd);
    return false;
  }
  // Written over in place and cut at the end, as WriteFileParts does. After a
  // failed write the pipe is still drained, so that the writer never blocks.
  bool copied = true;
  off_t size = 0;
  std::thread copier;
  // The copy allocates nothing (its buffer is on its own stack), so it drains
  // the pipe to the end whatever happens.
  const bool started = Contained([&] {
    copier = std::thread([&] {
      copied = Contained([&] {
                 uint8_t buffer[1 << 16];
                 for (;;) {
                   const ssize_t n = ::read(pipe[0], buffer, sizeof buffer);
                   if (n < 0 && errno == EINTR) continue;
                   if (n <= 0) break;
                   copied = copied && WriteAll(fd, buffer, static_cast<size_t>(n));
                   size += n;
                 }
               }) &&
               copied;
    });
  });
  // Without its copier nothing would read the pipe: the writer is not called.
  // Nor may the writer throw past the copier, which must be joined.
  bool written = false;
  if (started) Contained([&] { written = write("/proc/self/fd/" + std::to_string(pipe[1])); });
  ::close(pipe[1]);  // the copier sees the end once the writer's own descriptor is closed too
  if (copier.joinable()) copier.join();
  ::close(pipe[0]);
  const bool ok = written && copied && ::ftruncate(fd, size) == 0;
  return ::close(fd) == 0 && ok;
}

std::optional<std::vector<uint8_t>> ReadWholeFile(const std::filesystem::path& path) {
  const int fd = platform::ext::openNoFollow(path, O_RDONLY);
  if (fd < 0) return std::nullopt;
  std::vector<uint8_t> bytes;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && info.st_size > 0) bytes.reserve(static_cast<size_t>(info.st_size));
  uint8_t block[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), block, block + n);
  }
  ::close(fd);
  return bytes;
}

int MoveIntoPlace(std::wstring_view from, std::wstring_view to) {
  if (MoveFileW(std::wstring(from).c_str(), std::wstring(to).c_str())) return scan::kScanOk;
  return GetLastError() == ERROR_DISK_FULL ? scan::kScanDiskFull : scan::kScanMoveFailed;
}

}  // namespace pellam
