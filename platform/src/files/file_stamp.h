// What tells one version of a file from another, for the layer's caches of
// parsed files (INI files, the registry's hives): and when it alone may
// vouch for what was kept of the file.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <cstdint>
#include <ctime>

namespace platform::detail {

inline std::int64_t nanoseconds(const timespec& time) {
  return std::int64_t{time.tv_sec} * 1'000'000'000 + time.tv_nsec;
}

struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = -1;
  std::int64_t modified = 0;  // in nanoseconds
  std::int64_t changed = 0;
  bool operator==(const FileStamp&) const = default;

  static FileStamp of(const struct stat& st) {
    return {st.st_dev, st.st_ino, st.st_size, nanoseconds(st.st_mtim), nanoseconds(st.st_ctim)};
  }
};

inline std::int64_t realTimeNow() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return nanoseconds(now);
}

// A file changed within the time-stamp granularity of its last change may
// keep its whole stamp (a freed inode number is given back at once), so a
// stamp vouches for a kept parse only when its times have a part of a second
// (a file system that keeps whole seconds, ext4 with 128-byte inodes, or two,
// FAT, never vouches) and the last change was 100 ms old when the file was
// read (`readAt`). Until then the file is read again each time, and what was
// kept of it reused only while its bytes are the same.
inline bool stampVouches(const FileStamp& stamp, std::int64_t readAt) {
  constexpr std::int64_t kSecond = 1'000'000'000, kSettled = kSecond / 10;
  return stamp.modified % kSecond != 0 && stamp.changed % kSecond != 0 && readAt - stamp.changed >= kSettled;
}

}  // namespace platform::detail
