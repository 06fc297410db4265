#include <platform/text.h>
#include <win/text.h>
#include "../files/atomic.h"
#include "../files/nocase.h"

#include <platform/files.h>
#include <win/files.h>
#include <win/profile.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <optional>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::detail::equalsNoCase;

constexpr std::string_view kUtf16Mark = "\xFF\xFE";

// An INI file as lines of text, with the byte form it is stored in.
struct IniFile {
  bool utf16 = false;
  std::vector<std::wstring> lines;
};

std::wstring_view trim(std::wstring_view text) {
  const auto first = text.find_first_not_of(L" \t\r");
  if (first == std::wstring_view::npos) return {};
  return text.substr(first, text.find_last_not_of(L" \t\r") - first + 1);
}

std::optional<std::wstring_view> sectionOf(std::wstring_view line) {
  line = trim(line);
  if (line.empty() || line[0] != L'[') return std::nullopt;
  line.remove_prefix(1);
  return trim(line.substr(0, line.find(L']')));
}

struct Entry {
  std::wstring_view key;
  std::wstring_view value;
};

// A key line ("key=value", or a bare "key" with an empty value); none for
// blank lines, comments and section headers.
std::optional<Entry> entryOf(std::wstring_view line) {
  line = trim(line);
  if (line.empty() || line[0] == L';' || line[0] == L'[') return std::nullopt;
  const auto equals = line.find(L'=');
  if (equals == std::wstring_view::npos) return Entry{line, {}};
  return Entry{trim(line.substr(0, equals)), trim(line.substr(equals + 1))};
}

std::wstring_view unquoted(std::wstring_view value) {
  if (value.size() >= 2 && (value.front() == L'"' || value.front() == L'\'') && value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

// Lines [begin, end) of the first section of that name, after its header.
struct Range {
  std::size_t header;
  std::size_t begin;
  std::size_t end;
};

std::optional<Range> findSection(const IniFile& ini, std::wstring_view name) {
  for (std::size_t i = 0; i < ini.lines.size(); ++i) {
    const auto section = sectionOf(ini.lines[i]);
    if (!section || !equalsNoCase(*section, trim(name))) continue;
    std::size_t end = i + 1;
    while (end < ini.lines.size() && !sectionOf(ini.lines[end])) ++end;
    return Range{i, i + 1, end};
  }
  return std::nullopt;
}

std::optional<std::size_t> findKey(const IniFile& ini, const Range& range, std::wstring_view key) {
  for (std::size_t i = range.begin; i < range.end; ++i)
    if (const auto entry = entryOf(ini.lines[i]); entry && equalsNoCase(entry->key, trim(key))) return i;
  return std::nullopt;
}

// A name without a folder lies in the Windows folder.
fs::path iniPath(LPCWSTR fileName) {
  std::wstring name = fileName;
  if (name.find_first_of(L"\\/") == std::wstring::npos) {
    wchar_t folder[MAX_PATH];
    if (GetWindowsDirectoryW(folder, MAX_PATH) >= MAX_PATH) return {};
    name = std::wstring(folder) + L"\\" + name;
  }
  return platform::hostPath(name);
}

// Reads the file; a missing file reads as an empty ANSI file. Returns an errno.
int load(const fs::path& path, IniFile& ini) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  std::string bytes;
  char chunk[16384];
  for (ssize_t got; (got = ::read(fd, chunk, sizeof chunk)) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error = errno;
      ::close(fd);
      return error;
    }
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
  ::close(fd);
  ini.utf16 = bytes.starts_with(kUtf16Mark);
  const std::wstring text =
      ini.utf16 ? platform::fromUtf16leBytes(std::string_view(bytes).substr(2)) : platform::fromAnsi(bytes);
  for (std::size_t start = 0; start < text.size();) {
    auto end = text.find(L'\n', start);
    if (end == std::wstring::npos) end = text.size();
    std::wstring line = text.substr(start, end - start);
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    ini.lines.push_back(std::move(line));
    start = end + 1;
  }
  return 0;
}

std::string save(const IniFile& ini) {
  std::wstring text;
  for (const auto& line : ini.lines) text += line + L"\r\n";
  return ini.utf16 ? std::string(kUtf16Mark) + platform::toUtf16leBytes(text) : platform::toAnsi(text);
}

DWORD copyValue(std::wstring_view value, LPWSTR buffer, DWORD size) {
  if (size == 0) return 0;
  const std::size_t copied = std::min<std::size_t>(value.size(), size - 1);
  std::copy_n(value.begin(), copied, buffer);
  buffer[copied] = L'\0';
  return static_cast<DWORD>(copied);
}

DWORD copyList(const std::vector<std::wstring_view>& names, LPWSTR buffer, DWORD size) {
  std::wstring list;
  for (auto name : names) (list += name) += L'\0';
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

// The value of a key; none when the file, the section or the key is missing.
std::optional<std::wstring> readValue(LPCWSTR section, LPCWSTR key, LPCWSTR fileName) {
  IniFile ini;
  const fs::path path = fileName ? iniPath(fileName) : fs::path{};
  if (path.empty() || load(path, ini) != 0) return std::nullopt;
  const auto range = findSection(ini, section);
  const auto line = range ? findKey(ini, *range, key) : std::nullopt;
  if (!line) return std::nullopt;
  return std::wstring(unquoted(entryOf(ini.lines[*line])->value));
}

// Names of sections (section NULL) or of a section's keys, first spelling of
// each.
std::vector<std::wstring> readNames(LPCWSTR section, LPCWSTR fileName) {
  IniFile ini;
  std::vector<std::wstring> names;
  const fs::path path = fileName ? iniPath(fileName) : fs::path{};
  if (path.empty() || load(path, ini) != 0) return names;
  auto add = [&](std::wstring_view name) {
    if (std::none_of(names.begin(), names.end(), [&](const auto& known) { return equalsNoCase(known, name); }))
      names.emplace_back(name);
  };
  if (!section) {
    for (const auto& line : ini.lines)
      if (const auto name = sectionOf(line)) add(*name);
  } else if (const auto range = findSection(ini, section)) {
    for (std::size_t i = range->begin; i < range->end; ++i)
      if (const auto entry = entryOf(ini.lines[i])) add(entry->key);
  }
  return names;
}

// Applies one write to the lines; false when nothing changed.
bool apply(IniFile& ini, LPCWSTR section, LPCWSTR key, LPCWSTR value) {
  const auto range = findSection(ini, section);
  if (!key) {
    if (!range) return false;
    ini.lines.erase(ini.lines.begin() + static_cast<std::ptrdiff_t>(range->header),
                    ini.lines.begin() + static_cast<std::ptrdiff_t>(range->end));
    return true;
  }
  const auto line = range ? findKey(ini, *range, key) : std::nullopt;
  if (!value) {
    if (!line) return false;
    ini.lines.erase(ini.lines.begin() + static_cast<std::ptrdiff_t>(*line));
    return true;
  }
  if (line) {
    // The key keeps the spelling it has in the file.
    ini.lines[*line] = std::wstring(entryOf(ini.lines[*line])->key) + L"=" + value;
    return true;
  }
  const std::wstring entry = std::wstring(trim(key)) + L"=" + value;
  if (!range) {
    ini.lines.push_back(L"[" + std::wstring(trim(section)) + L"]");
    ini.lines.push_back(entry);
    return true;
  }
  std::size_t after = range->end;
  while (after > range->begin && trim(ini.lines[after - 1]).empty()) --after;
  ini.lines.insert(ini.lines.begin() + static_cast<std::ptrdiff_t>(after), entry);
  return true;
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
    const auto names = readNames(section, fileName);
    return copyList(std::vector<std::wstring_view>(names.begin(), names.end()), buffer, size);
  }
  if (const auto value = readValue(section, key, fileName)) return copyValue(*value, buffer, size);
  std::wstring_view fallback = defaultValue ? defaultValue : L"";
  fallback = fallback.substr(0, fallback.find_last_not_of(L' ') + 1);
  return copyValue(fallback, buffer, size);
}

DWORD GetPrivateProfileSectionW(LPCWSTR section, LPWSTR buffer, DWORD size, LPCWSTR fileName) {
  if (!buffer) return 0;
  IniFile ini;
  std::vector<std::wstring> lines;
  const fs::path path = fileName ? iniPath(fileName) : fs::path{};
  if (section && !path.empty() && load(path, ini) == 0) {
    if (const auto range = findSection(ini, section)) {
      for (std::size_t i = range->begin; i < range->end; ++i)
        if (const auto entry = entryOf(ini.lines[i]))
          lines.push_back(std::wstring(entry->key) + L"=" + std::wstring(entry->value));
    }
  }
  return copyList(std::vector<std::wstring_view>(lines.begin(), lines.end()), buffer, size);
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

BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR fileName) {
  if (!section) return key || value ? failWith(ERROR_INVALID_PARAMETER) : TRUE;  // all NULL: a flush
  if (!fileName) return failWith(ERROR_INVALID_PARAMETER);
  fs::path path = iniPath(fileName);
  if (path.empty()) return failWith(ERROR_PATH_NOT_FOUND);
  // A link is followed to the file it names, which the new content replaces.
  std::error_code ec;
  if (fs::is_symlink(path, ec)) path = fs::weakly_canonical(path, ec);
  platform::detail::FileLock lock(path.parent_path(), platform::detail::FileLock::On::Folder);
  if (!lock.held()) return failWith(errno == ENOENT ? ERROR_PATH_NOT_FOUND : platform::errorFromErrno(errno));
  // A read-only file stays as it is, as on Windows.
  if (struct stat st{}; ::stat(path.c_str(), &st) == 0 && !(st.st_mode & S_IWUSR)) return failWith(ERROR_ACCESS_DENIED);
  IniFile ini;
  if (const int error = load(path, ini); error && error != ENOENT) return failWith(platform::errorFromErrno(error));
  if (!apply(ini, section, key, value)) {
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  }
  if (const int error = platform::detail::replaceFile(path, save(ini)))
    return failWith(platform::errorFromErrno(error));
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}
