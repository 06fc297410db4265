// The OEM INF walk (`ForEachOemInf`, setup/Common/inf/OemInf.cpp) as the
// setup library and the driver installer look through the driver store for
// their drivers' copies: the input is a copy in C:\Windows\inf, read whole
// up to kMaxInfBytes and decoded (UTF-16 after its byte-order mark, the ANSI
// code page otherwise). Run with -max_len above kMaxInfBytes (8 MB) to
// cross the bound.
#include "fuzz_support.h"

#include <Common/inf/OemInf.h>

#include <platform/files.h>

#include <filesystem>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Workspace();
  static const std::filesystem::path store = [] {
    const auto folder = platform::hostPath(L"C:\\Windows\\inf");
    std::filesystem::create_directories(folder);
    return folder;
  }();
  {
    std::ofstream out(store / "oem1.inf", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out.flush()) std::abort();
  }
  int visits = 0;
  ForEachOemInf([&](const CString& name, const CString& text) {
    ++visits;
    // One character at most per byte, and the name is the copy's.
    if (name != L"oem1.inf" || static_cast<size_t>(text.GetLength()) > size) __builtin_trap();
  });
  if (visits != (size <= kMaxInfBytes ? 1 : 0)) __builtin_trap();
  return 0;
}
