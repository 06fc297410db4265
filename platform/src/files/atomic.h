// Whole-file replacement and cross-process locks, for the INI files and the
// registry store: a reader sees the old content or the new, never a part, and
// writers in other processes wait for each other.
#pragma once

#include <filesystem>
#include <string_view>

namespace platform::detail {

// Creates a new file beside `target` for content that will replace it:
// exclusive creation, no link followed, mode 0600. Returns the descriptor or -1.
int createBeside(const std::filesystem::path& target, std::filesystem::path& created);

// Replaces `target` with `bytes` in one rename. An existing target keeps its
// permission bits; a new one gets 0666 less the umask. Returns 0 or an errno.
int replaceFile(const std::filesystem::path& target, std::string_view bytes);

// An exclusive flock held for the object's lifetime, on a folder or on a
// lock file (created when missing).
class FileLock {
 public:
  enum class On { Folder, LockFile };
  FileLock(const std::filesystem::path& path, On kind);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace platform::detail
