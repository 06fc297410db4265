// Shorthands over the registry (win/registry.h) for tests and the demo, which
// seed and read keys by path.
#pragma once

#include <win/registry.h>

#include <optional>
#include <string>
#include <string_view>

namespace platform::registry {

bool setString(HKEY root, std::wstring_view path, std::wstring_view name, std::wstring_view value, DWORD type = REG_SZ);
bool setDword(HKEY root, std::wstring_view path, std::wstring_view name, DWORD value);
std::optional<std::wstring> getString(HKEY root, std::wstring_view path, std::wstring_view name);
std::optional<DWORD> getDword(HKEY root, std::wstring_view path, std::wstring_view name);
// getDword with why it found none: ERROR_FILE_NOT_FOUND when the key or the
// value is missing or the value is no DWORD, else the registry's failure.
LSTATUS readDword(HKEY root, std::wstring_view path, std::wstring_view name, DWORD& value);
// Deletes a key with everything below it; true when it is gone.
bool deleteTree(HKEY root, std::wstring_view path);

}  // namespace platform::registry
