// Helpers of Quorra's tests: a private folder with machine state of its own,
// and the message boxes a step shows, answered and recorded.
#pragma once

#include <platform/test_folder.h>
#include <platform/ui.h>
#include <win/dialogs.h>
#include <win/files.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace quorra::test {

using platform::testing::TempFolder;

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace quorra::test
