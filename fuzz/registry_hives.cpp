// A hive file of the registry (the machine state every program reads its
// settings from) through the Win32 registry functions: every key of the
// hive walked by enumeration, each key's default value and a named one read,
// then a value written. A hive that takes the write reads back with the same
// keys and values and the value written; one that refuses it is left as it
// was; one that reads as nothing (no hive, past the bounds) fails every call
// alike and is left as it was.
#include "fuzz_support.h"

#include <platform/machine.h>
#include <win/registry.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A key as the walk found it: its path and the values read of it.
struct Seen {
  std::wstring path;
  std::vector<std::vector<BYTE>> values;  // the type's four bytes, then the data; empty when missing
  bool operator==(const Seen&) const = default;
};

// The hive's keys in enumeration order, up to `most` of them, in a hive of
// `longest` bytes.
std::vector<Seen> Keys(std::size_t most, std::size_t longest) {
  std::vector<Seen> found;
  std::vector<std::wstring> pending{L""};
  while (!pending.empty() && found.size() < most) {
    Seen seen{pending.back(), {}};
    pending.pop_back();
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, seen.path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) __builtin_trap();
    for (const wchar_t* name : {L"", L"Port Number"}) {
      DWORD type = 0, size = 0;
      std::vector<BYTE>& value = seen.values.emplace_back();
      if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) continue;
      value.resize(sizeof type + size);
      std::copy_n(reinterpret_cast<const BYTE*>(&type), sizeof type, value.begin());
      DWORD room = size;
      if (RegQueryValueExW(key, name, nullptr, nullptr, value.data() + sizeof type, &room) != ERROR_SUCCESS ||
          room != size)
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
        pending.push_back(seen.path.empty() ? child : seen.path + L"\\" + child);
    }
    RegCloseKey(key);
    found.push_back(std::move(seen));
  }
  return found;
}

std::string Contents(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::makePrivateFolders(fuzz::Workspace() / "machine" / "registry");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string hive = fuzz::WriteInput("machine/registry/HKEY_LOCAL_MACHINE", data, size);
  const std::string input(reinterpret_cast<const char*>(data), size);
  const DWORD written = 0x12345678;
  const auto write = [&] {
    return RegSetValueExW(HKEY_LOCAL_MACHINE, L"Fuzz", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&written), 4);
  };

  HKEY root = nullptr;
  if (const LSTATUS opened = RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"", 0, KEY_READ, &root); opened != ERROR_SUCCESS) {
    // Read as nothing: every call fails alike, and the file is kept.
    DWORD length = 0;
    if (opened != ERROR_BADDB || root != nullptr ||
        RegQueryValueExW(HKEY_LOCAL_MACHINE, L"", nullptr, nullptr, nullptr, &length) != ERROR_BADDB ||
        write() != ERROR_BADDB || Contents(hive) != input)
      __builtin_trap();
    return 0;
  }
  RegCloseKey(root);
  // Each key is walked through calls of its own, and each call reads a hive
  // written this moment again (its stamps cannot vouch for it yet): the walk
  // stops after keys enough for some 16 MB of reading.
  const std::size_t mostKeys = std::min<std::size_t>(2048, std::max<std::size_t>(8, (4u << 20) / (size + 1)));
  const std::vector<Seen> before = Keys(mostKeys, size);

  const LSTATUS status = write();
  if (status != ERROR_SUCCESS) {
    // Refused: the hive holds what this reader leaves out, is of a newer
    // version, or would pass its bounds, and stays as it was.
    if ((status != ERROR_BADDB && status != ERROR_ACCESS_DENIED && status != ERROR_NOT_ENOUGH_QUOTA) ||
        Contents(hive) != input)
      __builtin_trap();
    return 0;
  }
  DWORD back = 0, type = 0, length = sizeof back;
  if (RegQueryValueExW(HKEY_LOCAL_MACHINE, L"Fuzz", nullptr, &type, reinterpret_cast<BYTE*>(&back), &length) !=
          ERROR_SUCCESS ||
      type != REG_DWORD || back != written)
    __builtin_trap();
  // What the write kept reads back the same: the hive's text round-trips,
  // every value under the key it was read under.
  if (before.size() < mostKeys && Keys(mostKeys, size) != before) __builtin_trap();
  return 0;
}
