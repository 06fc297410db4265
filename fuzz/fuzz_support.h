// What several fuzz targets share: one private folder per process that also
// holds the layer's machine state (removed when the process ends), and a file
// in it rewritten with each input.
#pragma once

#include <platform/test_folder.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace fuzz {

// The layer's clock a thousand times fast, so that a refused reply's waits
// and retries cost microseconds. Set before the clock starts: in
// LLVMFuzzerInitialize.
inline void FastClock() { setenv("PLATFORM_CLOCK_SPEED", "1000", 1); }

inline platform::testing::TempFolder& Workspace() {
  // Destroyed at exit, so that no run leaves a folder behind.
  static platform::testing::TempFolder folder;
  return folder;
}

// Writes `data` to `name` in the workspace; returns its host path.
inline std::string WriteInput(const std::string& name, const uint8_t* data, size_t size) {
  const std::string path = (Workspace() / name).string();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out.flush()) std::abort();
  return path;
}

}  // namespace fuzz
