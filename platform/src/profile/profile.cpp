#include <platform/text.h>
#include <win/text.h>
#include "../files/atomic.h"
#include "../files/nocase.h"

#include <platform/files.h>
#include <platform/utf8.h>
#include <win/files.h>
#include <win/profile.h>
#include <win/user.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>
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

// No settings file comes near this; a larger one is read as a missing file
// (the call traces why) and never written, so that a hostile or damaged file
// costs a bounded time and memory.
constexpr std::size_t kMaxIniBytes = 4u << 20;

// The file's bytes; an errno when it cannot be read (ENOENT when missing).
// A link is followed to the file it names.
int loadBytes(const fs::path& path, std::string& bytes) {
  const int error = platform::detail::readRegularFile(path, bytes, kMaxIniBytes, platform::detail::Link::Followed);
  if (error == EFBIG)
    OutputDebugStringW((L"[platform] " + platform::fromUtf8(path.string()) + L" is larger than the " +
                        std::to_wstring(kMaxIniBytes >> 20) +
                        L" MB an INI file may have: read as missing, not written\n")
                           .c_str());
  return error;
}

// The file's text and the byte form it is stored in.
std::wstring decode(const std::string& bytes, bool& utf16) {
  utf16 = bytes.starts_with(kUtf16Mark);
  return utf16 ? platform::fromUtf16leBytes(std::string_view(bytes).substr(2)) : platform::fromAnsi(bytes);
}

// Calls `take` with each line of the text, without its line end.
template <class Take>
void forEachLine(std::wstring_view text, Take take) {
  for (std::size_t start = 0; start < text.size();) {
    auto end = text.find(L'\n', start);
    if (end == std::wstring_view::npos) end = text.size();
    std::wstring_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == L'\r') line.remove_suffix(1);
    take(line);
    start = end + 1;
  }
}

// Reads the file for a write; a missing file reads as an empty ANSI file.
// Returns an errno.
int load(const fs::path& path, IniFile& ini) {
  std::string bytes;
  if (const int error = loadBytes(path, bytes)) return error;
  const std::wstring text = decode(bytes, ini.utf16);
  forEachLine(text, [&](std::wstring_view line) { ini.lines.emplace_back(line); });
  return 0;
}

// A file as the reading calls use it, parsed once: its lines, and its
// sections by name (the first of each name counts, case aside).
struct ParsedIni {
  struct Section {
    std::wstring_view name;
    std::size_t begin;  // lines [begin, end) after the header
    std::size_t end;
    bool first;  // the first section of its name
  };
  std::wstring text;
  std::vector<std::wstring_view> lines;
  std::vector<Section> sections;
  std::unordered_map<std::wstring, std::size_t> byName;  // folded name: its first section

  const Section* find(std::wstring_view name) const {
    const auto found = byName.find(platform::detail::foldCase(trim(name)));
    return found == byName.end() ? nullptr : &sections[found->second];
  }
};

std::shared_ptr<const ParsedIni> parse(const std::string& bytes) {
  auto ini = std::make_shared<ParsedIni>();
  bool utf16 = false;
  ini->text = decode(bytes, utf16);
  forEachLine(ini->text, [&](std::wstring_view line) {
    ini->lines.push_back(line);
    const auto name = sectionOf(line);
    if (!name) return;
    if (!ini->sections.empty()) ini->sections.back().end = ini->lines.size() - 1;
    const bool first = ini->byName.try_emplace(platform::detail::foldCase(*name), ini->sections.size()).second;
    ini->sections.push_back({*name, ini->lines.size(), ini->lines.size(), first});
  });
  if (!ini->sections.empty()) ini->sections.back().end = ini->lines.size();
  return ini;
}

// What tells one version of a file from another. A file changed within the
// time-stamp granularity of its last change may keep all of these, so only a
// file whose last change is older than kSettledNs is kept parsed.
struct Stamp {
  dev_t device;
  ino_t inode;
  off_t size;
  std::int64_t modified;
  std::int64_t changed;
  bool operator==(const Stamp&) const = default;
};
constexpr std::int64_t kSettledNs = 100'000'000;

std::int64_t nanoseconds(const timespec& time) { return std::int64_t{time.tv_sec} * 1'000'000'000 + time.tv_nsec; }

// The parsed files of the last few reads, while they stay as they were;
// every write of the process forgets them.
class ParsedFiles {
 public:
  std::shared_ptr<const ParsedIni> get(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return nullptr;
    const Stamp stamp{st.st_dev, st.st_ino, st.st_size, nanoseconds(st.st_mtim), nanoseconds(st.st_ctim)};
    {
      std::lock_guard lock(mutex_);
      for (const auto& entry : entries_)
        if (entry.path == path && entry.stamp == stamp) return entry.ini;
    }
    std::string bytes;
    if (loadBytes(path, bytes) != 0) return nullptr;
    auto ini = parse(bytes);
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    if (nanoseconds(now) - stamp.changed < kSettledNs) return ini;
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [&](const Entry& entry) { return entry.path == path; });
    if (entries_.size() == kKept) entries_.erase(entries_.begin());
    entries_.push_back({path, stamp, ini});
    return ini;
  }

  void forget() {
    std::lock_guard lock(mutex_);
    entries_.clear();
  }

 private:
  static constexpr std::size_t kKept = 4;
  struct Entry {
    fs::path path;
    Stamp stamp;
    std::shared_ptr<const ParsedIni> ini;
  };
  std::mutex mutex_;
  std::vector<Entry> entries_;
};

ParsedFiles& parsedFiles() {
  static ParsedFiles& files = *new ParsedFiles;  // used until the process ends
  return files;
}

std::shared_ptr<const ParsedIni> readFile(LPCWSTR fileName) {
  const fs::path path = fileName ? iniPath(fileName) : fs::path{};
  return path.empty() ? nullptr : parsedFiles().get(path);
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
  const auto ini = readFile(fileName);
  const auto* found = ini ? ini->find(section) : nullptr;
  if (!found) return std::nullopt;
  for (std::size_t i = found->begin; i < found->end; ++i)
    if (const auto entry = entryOf(ini->lines[i]); entry && equalsNoCase(entry->key, trim(key)))
      return std::wstring(unquoted(entry->value));
  return std::nullopt;
}

// Names of sections (section NULL) or of a section's keys, first spelling of
// each; they point into `ini`.
std::vector<std::wstring_view> readNames(const ParsedIni& ini, LPCWSTR section) {
  std::vector<std::wstring_view> names;
  if (!section) {
    for (const auto& s : ini.sections)
      if (s.first) names.push_back(s.name);
  } else if (const auto* found = ini.find(section)) {
    std::unordered_set<std::wstring> seen;
    for (std::size_t i = found->begin; i < found->end; ++i)
      if (const auto entry = entryOf(ini.lines[i]); entry && seen.insert(platform::detail::foldCase(entry->key)).second)
        names.push_back(entry->key);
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
    const auto ini = readFile(fileName);
    return copyList(ini ? readNames(*ini, section) : std::vector<std::wstring_view>{}, buffer, size);
  }
  if (const auto value = readValue(section, key, fileName)) return copyValue(*value, buffer, size);
  std::wstring_view fallback = defaultValue ? defaultValue : L"";
  fallback = fallback.substr(0, fallback.find_last_not_of(L' ') + 1);
  return copyValue(fallback, buffer, size);
}

DWORD GetPrivateProfileSectionW(LPCWSTR section, LPWSTR buffer, DWORD size, LPCWSTR fileName) {
  if (!buffer) return 0;
  const auto ini = section ? readFile(fileName) : nullptr;
  const auto* found = ini ? ini->find(section) : nullptr;
  std::vector<std::wstring> lines;
  for (std::size_t i = found ? found->begin : 0; found && i < found->end; ++i)
    if (const auto entry = entryOf(ini->lines[i]))
      lines.push_back(std::wstring(entry->key) + L"=" + std::wstring(entry->value));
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
  if (const int error = load(path, ini); error && error != ENOENT)
    return failWith(error == EFBIG ? ERROR_NOT_ENOUGH_MEMORY : platform::errorFromErrno(error));
  if (!apply(ini, section, key, value)) {
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  }
  const int error = platform::detail::replaceFile(path, save(ini));
  parsedFiles().forget();
  if (error) return failWith(platform::errorFromErrno(error));
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}
