// INI files through the layer's private-profile functions (every program's
// settings, MFPCFG.INI among them): every section, key and value of the file
// read back, a key written and read again, and MFPCFG.INI loaded as the scan
// engine and the scan dialog load it.
#include "fuzz_support.h"

#include <scan_common/module_config.h>
#include <win/profile.h>

#include <string>
#include <vector>

namespace {

// The NUL-separated names of a list result.
std::vector<std::wstring> Names(const std::vector<wchar_t>& buffer, DWORD length) {
  std::vector<std::wstring> names;
  for (DWORD at = 0; at < length;) {
    std::wstring name(&buffer[at]);
    at += static_cast<DWORD>(name.size()) + 1;
    names.push_back(std::move(name));
  }
  return names;
}

std::vector<std::wstring> List(LPCWSTR section, const std::wstring& file) {
  std::vector<wchar_t> buffer(4096);
  const DWORD length =
      GetPrivateProfileStringW(section, nullptr, L"", buffer.data(), static_cast<DWORD>(buffer.size()), file.c_str());
  if (length > buffer.size() - 1) __builtin_trap();
  return Names(buffer, length);
}

// A folder the configuration names stays inside the application-data folder
// (the fuzzer's own machine state): a path that leaves it is not loaded here.
bool StaysInside(const std::wstring& path) {
  return path.find(L"..") == std::wstring::npos && path.find(L':') == std::wstring::npos &&
         (path.empty() || (path[0] != L'\\' && path[0] != L'/'));
}

std::wstring Read(LPCWSTR section, LPCWSTR key, const std::wstring& file) {
  wchar_t buffer[MAX_PATH] = {};
  GetPrivateProfileStringW(section, key, L"", buffer, MAX_PATH, file.c_str());
  return buffer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::wstring file = platform::windowsPath(fuzz::WriteInput("MFPCFG.INI", data, size));
  std::vector<wchar_t> value(1024);
  // Each key is read through a call of its own, a millisecond under the
  // sanitizers: a file of a million tiny keys would pass any time limit
  // through the harness's own loop, so the reads stop after this many.
  int readsLeft = 4096;
  for (const auto& section : List(nullptr, file)) {
    for (const auto& key : List(section.c_str(), file)) {
      if (readsLeft == 0) break;
      --readsLeft;
      const DWORD length = GetPrivateProfileStringW(section.c_str(), key.c_str(), L"default", value.data(),
                                                    static_cast<DWORD>(value.size()), file.c_str());
      if (length >= value.size() || value[length] != L'\0') __builtin_trap();
      GetPrivateProfileIntW(section.c_str(), key.c_str(), -1, file.c_str());
    }
  }
  // A value written is the value read, whatever else the file holds.
  if (WritePrivateProfileStringW(L"Fuzz", L"Written", L"a value", file.c_str())) {
    wchar_t back[16] = {};
    GetPrivateProfileStringW(L"Fuzz", L"Written", L"", back, 16, file.c_str());
    if (std::wstring(back) != L"a value") __builtin_trap();
  }

  if (StaysInside(Read(L"MODULE_CONFIG", L"ConfigPath", file)) && StaysInside(Read(L"INIFiles", L"UIConfig", file)))
    scan::LoadModuleConfigFor(platform::windowsPath(fuzz::Workspace() / "Pellam.dll"), L"scanuser");
  return 0;
}
