// A hive file of the registry (the machine state every program reads its
// settings from) through the Win32 registry functions: every key of the
// hive walked by enumeration, each key's default value and a named one read,
// then a value written; a hive that takes the write reads back with the
// same keys and the value written, and one that refuses it is left as it was.
#include "fuzz_support.h"

#include <win/registry.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The paths of the hive's keys in enumeration order, up to `most` of them,
// in a hive of `longest` bytes.
std::vector<std::wstring> Keys(std::size_t most, std::size_t longest) {
  std::vector<std::wstring> found, pending{L""};
  while (!pending.empty() && found.size() < most) {
    const std::wstring path = pending.back();
    pending.pop_back();
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) __builtin_trap();
    found.push_back(path);
    for (const wchar_t* name : {L"", L"Port Number"}) {
      DWORD type = 0, size = 0;
      if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) continue;
      std::vector<BYTE> data(size + 1);
      DWORD room = size;
      if (RegQueryValueExW(key, name, nullptr, nullptr, data.data(), &room) != ERROR_SUCCESS || room != size)
        __builtin_trap();
    }
    // A name is no longer than the hive's text (a program's names have at
    // most 255 characters).
    std::vector<wchar_t> name(longest + 1);
    for (DWORD index = 0;; ++index) {
      auto length = static_cast<DWORD>(name.size());
      const LSTATUS status = RegEnumKeyExW(key, index, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
      if (status == ERROR_NO_MORE_ITEMS) break;
      if (status != ERROR_SUCCESS) __builtin_trap();
      const std::wstring child(name.data(), length);
      // A name with '\\' in it could not be opened by its path; the hive's
      // text never makes one. One with a NUL (%00 in the text) or longer
      // than Windows' 255 characters is no name a program can ask for.
      if (child.find(L'\\') != std::wstring::npos) __builtin_trap();
      if (child.find(L'\0') == std::wstring::npos && child.size() <= 255)
        pending.push_back(path.empty() ? child : path + L"\\" + child);
    }
    RegCloseKey(key);
  }
  return found;
}

std::string Contents(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::filesystem::create_directories(fuzz::Workspace() / "machine" / "registry");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string hive = fuzz::WriteInput("machine/registry/HKEY_LOCAL_MACHINE", data, size);
  // Each key is walked through calls of its own, and each call reads a hive
  // written this moment again (its stamps cannot vouch for it yet): the walk
  // stops after keys enough for some 16 MB of reading.
  const std::size_t mostKeys = std::min<std::size_t>(2048, std::max<std::size_t>(8, (4u << 20) / (size + 1)));
  const std::vector<std::wstring> before = Keys(mostKeys, size);

  const DWORD written = 0x12345678;
  const LSTATUS status =
      RegSetValueExW(HKEY_LOCAL_MACHINE, L"Fuzz", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&written), 4);
  if (status != ERROR_SUCCESS) {
    // Refused: the hive holds what this reader leaves out, or would pass its
    // bounds, and stays as it was.
    if ((status != ERROR_BADDB && status != ERROR_NOT_ENOUGH_QUOTA) ||
        Contents(hive) != std::string(reinterpret_cast<const char*>(data), size))
      __builtin_trap();
    return 0;
  }
  DWORD back = 0, type = 0, length = sizeof back;
  if (RegQueryValueExW(HKEY_LOCAL_MACHINE, L"Fuzz", nullptr, &type, reinterpret_cast<BYTE*>(&back), &length) !=
          ERROR_SUCCESS ||
      type != REG_DWORD || back != written)
    __builtin_trap();
  // What the write kept reads back the same: the hive's text round-trips.
  if (before.size() < mostKeys && Keys(mostKeys, size) != before) __builtin_trap();
  return 0;
}
