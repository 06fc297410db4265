// Whole-file reads and writes on Windows paths, the one place where the
// library reaches the real files behind them, through the layer's calls:
// anything but a regular file (a folder, a missing file) is refused, and
// every failure is a result, never an exception. An empty path names no
// file: nothing is read or written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorra {

// The file's first `maxBytes` bytes (all of a smaller file), or nothing, with
// the last error, when it cannot be opened or read.
std::optional<std::vector<uint8_t>> ReadFileBytes(const std::wstring& path, size_t maxBytes);
// Writes the file whole (replaced in one step: a failure part-way, a full
// disk, leaves the old content as it was). False, with the last error set, on
// failure.
bool WriteFileBytes(const std::wstring& path, const std::vector<uint8_t>& bytes);
// Appends to the file, creating it when missing; `header` goes first when
// the file is empty. False when it cannot be opened or written.
bool AppendFileBytes(const std::wstring& path, const std::string& header, const std::string& bytes);

}  // namespace quorra
