// Temporary files of the engine: written and read without following links.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pellam {

// A file written over in place, piece by piece at any offsets and from any
// thread, then cut at its final size: so a page's bitmap is written while the
// page still arrives.
class FileInPlace {
 public:
  explicit FileInPlace(const std::filesystem::path& path);  // opened without following links
  FileInPlace(const FileInPlace&) = delete;
  FileInPlace& operator=(const FileInPlace&) = delete;
  ~FileInPlace();

  void Write(size_t offset, std::span<const uint8_t> bytes);
  // Cuts the file at `size` (what an earlier content held beyond it goes) and
  // keeps it open; a failure fails Finish.
  void Cut(size_t size);
  // Cuts the file at `size` and closes it: false when it could not be opened
  // or a write or cut failed.
  bool Finish(size_t size);

 private:
  int fd_;
  std::atomic<bool> failed_{false};
};

// Creates or truncates the file (append: opens or creates and writes at its
// end). False when it cannot be opened or written.
bool WriteFileData(const std::filesystem::path& path, const void* data, size_t size, bool append = false);
// Creates the file or replaces its contents by the parts, one after the other.
bool WriteFileParts(const std::filesystem::path& path, std::span<const std::span<const uint8_t>> parts);
inline bool WriteFileParts(const std::filesystem::path& path, std::initializer_list<std::span<const uint8_t>> parts) {
  return WriteFileParts(path, std::span(parts.begin(), parts.size()));
}
// Replaces the file's contents by what `write` writes to the file it names: a
// pipe, whose bytes go straight into the file, so that a writer that takes
// only a file name need not hold them in memory. False when `write` or
// writing the file fails.
bool WriteFileThrough(const std::filesystem::path& path, const std::function<bool(const std::string& name)>& write);
std::optional<std::vector<uint8_t>> ReadWholeFile(const std::filesystem::path& path);

// Moves a finished temporary file to the caller's path, never replacing an
// existing file: 0, kScanDiskFull or kScanMoveFailed.
int MoveIntoPlace(std::wstring_view from, std::wstring_view to);

}  // namespace pellam
