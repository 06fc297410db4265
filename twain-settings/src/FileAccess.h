// Whole-file reads and writes on Windows paths, the one place where the
// library reaches the real files behind them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorra {

// The file's bytes, or nothing when it cannot be read.
std::optional<std::vector<uint8_t>> ReadFileBytes(const std::wstring& path);
// Creates or truncates the file and writes the bytes. False on failure.
bool WriteFileBytes(const std::wstring& path, const std::vector<uint8_t>& bytes);
// Appends to the file, creating it when missing; `header` goes first when
// the file is empty. False when it cannot be opened.
bool AppendFileBytes(const std::wstring& path, const std::string& header, const std::string& bytes);

}  // namespace quorra
