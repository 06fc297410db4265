#include <platform/text.h>
#include <win/text.h>
#include "../files/atomic.h"
#include "../files/beneath.h"
#include "../files/nocase.h"
#include "../files/paths.h"
#include "parsed_files.h"
#include "parsed_ini.h"

#include <platform/files.h>
#include <platform/utf8.h>
#include <win/files.h>
#include <win/profile.h>
#include <win/user.h>

#include <algorithm>
#include <cerrno>
#include <cwchar>
#include <memory>
#include <optional>
#include <unordered_set>

namespace {

namespace fs = std::filesystem;
using platform::detail::kMaxIniBytes;
using platform::detail::ParsedFiles;
using platform::detail::parsedFiles;
using platform::detail::ParsedIni;

// Why an INI file could not be had, as the last error: ERROR_FILE_NOT_FOUND
// for a missing file or folder on the way (as Windows says for both), else
// the layer's code for the errno, and ERROR_NOT_ENOUGH_MEMORY for a file past
// the bound (as a write of such a file answers).
DWORD fileError(int error) {
  if (error == ENOENT) return ERROR_FILE_NOT_FOUND;
  return error == EFBIG ? ERROR_NOT_ENOUGH_MEMORY : platform::errorFromErrno(error);
}

// The real path of an INI file, or none with why (the machine folder refused
// for a moment, a name Windows refuses). A name without a folder lies in the
// Windows folder.
struct IniPath {
  fs::path path;
  DWORD error = ERROR_SUCCESS;
};
IniPath iniPath(LPCWSTR fileName) {
  std::wstring name = fileName;
  if (name.find_first_of(L"\\/") == std::wstring::npos) {
    wchar_t folder[MAX_PATH];
    // 0 is no folder, and leaves the buffer unset.
    const UINT length = GetWindowsDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
      const DWORD error = length == 0 ? GetLastError() : ERROR_SUCCESS;
      return {{}, error != ERROR_SUCCESS ? error : ERROR_PATH_NOT_FOUND};
    }
    name = std::wstring(folder) + L"\\" + name;
  }
  platform::detail::MappedPath mapped = platform::detail::mapPath(name);
  if (mapped.host.empty()) return {{}, mapped.error != ERROR_SUCCESS ? mapped.error : ERROR_PATH_NOT_FOUND};
  return {std::move(mapped.host), ERROR_SUCCESS};
}

// The file parsed, or null. Either way the last error says what was read:
// ERROR_SUCCESS for a file read, ERROR_FILE_NOT_FOUND for a missing one (both
// answer what the file holds, a missing file nothing), anything else for a
// file that could not be read, so that a caller writes nothing back.
std::shared_ptr<const ParsedIni> readFile(LPCWSTR fileName) {
  if (!fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const IniPath path = iniPath(fileName);
  if (path.path.empty()) {
    SetLastError(path.error);
    return nullptr;
  }
  int error = 0;
  auto ini = parsedFiles().get(path.path, error);
  SetLastError(ini ? ERROR_SUCCESS : fileError(error));
  return ini;
}

DWORD copyValue(std::wstring_view value, LPWSTR buffer, DWORD size) {
  if (size == 0) return 0;
  const std::size_t copied = std::min<std::size_t>(value.size(), size - 1);
  std::copy_n(value.begin(), copied, buffer);
  buffer[copied] = L'\0';
  return static_cast<DWORD>(copied);
}

// `list` holds each name followed by its NUL.
DWORD copyList(std::wstring_view list, LPWSTR buffer, DWORD size) {
  if (size == 0) return 0;
  if (list.size() + 1 <= size) {
    std::copy(list.begin(), list.end(), buffer);
    buffer[list.size()] = L'\0';
    return static_cast<DWORD>(list.size());
  }
  if (size < 2) {
    buffer[0] = L'\0';
    return 0;
  }
  std::copy_n(list.begin(), size - 2, buffer);
  buffer[size - 2] = buffer[size - 1] = L'\0';
  return size - 2;
}

std::wstring_view unquoted(std::wstring_view value) {
  if (value.size() >= 2 && (value.front() == L'"' || value.front() == L'\'') && value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

// The value of a key; none when the file, the section or the key is missing.
std::optional<std::wstring> readValue(LPCWSTR section, LPCWSTR key, LPCWSTR fileName) {
  const auto ini = readFile(fileName);
  const auto found = ini ? ini->find(section) : std::nullopt;
  const auto entry = found ? ini->findEntry(*found, key) : std::nullopt;
  if (!entry) return std::nullopt;
  return std::wstring(unquoted(ini->decode(entry->value)));
}

// Names by their fold, under the process's key: a file cannot choose names
// that make the set's look-ups slow.
struct FoldedHash {
  std::size_t operator()(std::wstring_view name) const {
    return platform::detail::foldedHash(name, platform::detail::FoldHashKey::ofProcess());
  }
};
struct SameFold {
  bool operator()(std::wstring_view a, std::wstring_view b) const { return platform::detail::equalsNoCase(a, b); }
};

// Names of sections (section NULL) or of a section's keys, first spelling of
// each, each followed by its NUL.
std::wstring readNames(const ParsedIni& ini, LPCWSTR section) {
  std::wstring list;
  if (!section) {
    for (std::size_t i = 0; i < ini.sectionCount(); ++i)
      if (ini.isFirst(i)) (list += ini.sectionName(i)) += L'\0';
  } else if (const auto found = ini.find(section)) {
    std::unordered_set<std::wstring, FoldedHash, SameFold> seen;
    ini.forEachEntry(*found, [&](const ParsedIni::Entry& entry) {
      std::wstring key = ini.decode(entry.key);
      if (seen.insert(key).second) (list += key) += L'\0';
      return true;
    });
  }
  return list;
}

BOOL failWith(DWORD error) {
  SetLastError(error);
  return FALSE;
}

}  // namespace

DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer, DWORD size,
                               LPCWSTR fileName) {
  if (!buffer) return 0;
  if (!section || !key) {
    const auto ini = readFile(fileName);
    return copyList(ini ? readNames(*ini, section) : std::wstring(), buffer, size);
  }
  if (const auto value = readValue(section, key, fileName)) return copyValue(*value, buffer, size);
  std::wstring_view fallback = defaultValue ? defaultValue : L"";
  fallback = fallback.substr(0, fallback.find_last_not_of(L' ') + 1);
  return copyValue(fallback, buffer, size);
}

DWORD GetPrivateProfileSectionW(LPCWSTR section, LPWSTR buffer, DWORD size, LPCWSTR fileName) {
  if (!buffer) return 0;
  const auto ini = section ? readFile(fileName) : nullptr;
  const auto found = ini ? ini->find(section) : std::nullopt;
  std::wstring lines;
  if (found)
    ini->forEachEntry(*found, [&](const ParsedIni::Entry& entry) {
      (((lines += ini->decode(entry.key)) += L'=') += ini->decode(entry.value)) += L'\0';
      return true;
    });
  return copyList(lines, buffer, size);
}

UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue, LPCWSTR fileName) {
  if (!section || !key) return static_cast<UINT>(defaultValue);
  const auto value = readValue(section, key, fileName);
  if (!value || value->empty()) return static_cast<UINT>(defaultValue);
  std::wstring_view digits = *value;
  const bool negative = digits.starts_with(L'-');
  if (negative || digits.starts_with(L'+')) digits.remove_prefix(1);
  UINT result = 0;
  for (wchar_t c : digits) {
    if (c < L'0' || c > L'9') break;
    result = result * 10 + static_cast<UINT>(c - L'0');
  }
  return negative ? 0u - result : result;
}

namespace {

// Writes the file with the splice `change` makes of it as it is (none: the
// file stays as it is), in one step under the lock its writers share.
template <class Change>
BOOL writeIni(LPCWSTR fileName, Change change) {
  const IniPath mapped = iniPath(fileName);
  if (mapped.path.empty()) return failWith(mapped.error);
  fs::path path = mapped.path;
  // A link is followed to the file it names, which the new content replaces,
  // while it stays on its drive. The file is then written through its held
  // folder, and kept parsed by its real path.
  const platform::detail::Place place = platform::detail::placeOfTarget(path);
  if (!place) return failWith(platform::detail::placeError(place.error));
  std::error_code ec;
  if (fs::is_symlink(path, ec)) path = fs::read_symlink(place.path().parent_path(), ec) / place.name;
  const fs::path target = place.path();
  for (;;) {
    // Writers of this file wait for each other; those of another file of the
    // folder do not. A lock kept past the wait fails the write
    // (ERROR_LOCK_VIOLATION).
    platform::detail::FileLock lock(target, platform::detail::FileLock::On::File);
    if (!lock.held()) return failWith(platform::errorFromErrno(errno));
    // A read-only file stays as it is, as on Windows, even where nothing would change.
    if (const int error = platform::detail::mayReplace(target)) return failWith(platform::errorFromErrno(error));
    // The file as it is now, read under the lock: another program's change
    // may have kept its time stamps.
    int error = 0;
    const auto ini = parsedFiles().get(path, error, ParsedFiles::Trust::Bytes);
    if (error && error != ENOENT) return failWith(fileError(error));
    const ParsedIni none{std::string()};
    const std::optional<ParsedIni::Splice> splice = change(ini ? *ini : none);
    if (!splice) {
      SetLastError(ERROR_SUCCESS);
      return TRUE;
    }
    const std::string_view old = ini ? std::string_view(ini->bytes()) : std::string_view();
    if (old.size() - (splice->end - splice->begin) + splice->bytes.size() > kMaxIniBytes) {
      OutputDebugStringW((L"[platform] " + platform::fromUtf8(path.string()) + L" would grow beyond the " +
                          std::to_wstring(kMaxIniBytes >> 20) + L" MB an INI file may have: not written\n")
                             .c_str());
      return failWith(ERROR_FILE_TOO_LARGE);
    }
    std::string bytes;
    bytes.reserve(old.size() - (splice->end - splice->begin) + splice->bytes.size());
    ((bytes += old.substr(0, splice->begin)) += splice->bytes) += old.substr(splice->end);
    // A missing file is made only while it is still missing: one made
    // meanwhile by another writer is written into, under its lock.
    error = platform::detail::replaceFile(
        target, bytes, lock.absent() ? platform::detail::Existing::Kept : platform::detail::Existing::Replaced);
    // The new file is read again when next asked for: its time stamps are too
    // fresh to tell it from a change made at once by another writer.
    parsedFiles().forget(path);
    if (error == EEXIST && lock.absent()) continue;
    if (error) return failWith(error == ENOENT ? ERROR_PATH_NOT_FOUND : platform::errorFromErrno(error));
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  }
}

}  // namespace

BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR fileName) {
  if (!section) return key || value ? failWith(ERROR_INVALID_PARAMETER) : TRUE;  // all NULL: a flush
  if (!fileName) return failWith(ERROR_INVALID_PARAMETER);
  return writeIni(fileName, [&](const ParsedIni& ini) { return ini.edit(section, key, value); });
}

BOOL WritePrivateProfileSectionW(LPCWSTR section, LPCWSTR lines, LPCWSTR fileName) {
  if (!section || !lines || !fileName) return failWith(ERROR_INVALID_PARAMETER);
  std::wstring body;
  for (LPCWSTR line = lines; *line; line += std::wcslen(line) + 1) (body += line) += L"\r\n";
  return writeIni(fileName, [&](const ParsedIni& ini) { return std::optional(ini.replaceBody(section, body)); });
}

std::size_t platform::parsedIniBytes() { return parsedFiles().heldBytes(); }
