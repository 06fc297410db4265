// Windows paths onto real ones and back (rules in win/files.h).
#include "nocase.h"

#include <platform/files.h>
#include <platform/machine.h>
#include <platform/utf8.h>
#include <win/files.h>

#include <sys/stat.h>
#include <algorithm>
#include <cwctype>
#include <optional>

namespace platform {
namespace {

namespace fs = std::filesystem;

bool isSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool isDriveLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

// The components of `text` after a root, with "." dropped and ".." taking
// back the one before it; ".." at the root stays at the root.
std::vector<std::wstring> components(std::wstring_view text) {
  std::vector<std::wstring> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = start;
    while (end < text.size() && !isSeparator(text[end])) ++end;
    std::wstring_view part = text.substr(start, end - start);
    if (part == L"..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != L".") {
      parts.emplace_back(part);
    }
    start = end + 1;
  }
  return parts;
}

bool present(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// The entry of `folder` whose name equals `name` without regard to case; the
// first in name order when several differ only in case.
std::optional<std::string> findNoCase(const fs::path& folder, const std::wstring& name) {
  std::error_code ec;
  std::optional<std::string> best;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string candidate = it->path().filename().string();
    if (detail::equalsNoCase(fromUtf8(candidate), name) && (!best || candidate < *best)) best = candidate;
  }
  return best;
}

// Appends the components to `base`, each in the spelling that exists.
fs::path resolve(fs::path base, const std::vector<std::wstring>& parts) {
  bool resolving = true;
  for (const auto& part : parts) {
    std::string exact = toUtf8(part);
    if (resolving && !present(base / exact)) {
      if (auto found = findNoCase(base, part)) {
        base /= *found;
        continue;
      }
      resolving = false;  // nothing below a missing folder exists either
    }
    base /= exact;
  }
  return base;
}

fs::path drivesFolder() {
  std::error_code ec;
  return fs::absolute(machinePath("drives"), ec).lexically_normal();
}

}  // namespace

fs::path driveRoot(wchar_t letter) {
  letter = static_cast<wchar_t>(std::towlower(letter));
  if (letter == L'z') return "/";
  return machinePath(fs::path("drives") / std::string(1, static_cast<char>(letter)));
}

fs::path ext::hostPath(std::wstring_view path) {
  if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
    // "\\?\C:\..." is a long form of a drive path; every other UNC or device
    // path names no file.
    if (path.size() >= 7 && path[2] == L'?' && isSeparator(path[3]) && isDriveLetter(path[4]) && path[5] == L':' &&
        isSeparator(path[6]))
      path.remove_prefix(4);
    else
      return {};
  }
  if (path.size() >= 2 && isDriveLetter(path[0]) && path[1] == L':') {
    const wchar_t letter = path[0];
    path.remove_prefix(2);
    // A drive-relative path ("C:name") counts from the current folder on the
    // real drive and from the root elsewhere.
    fs::path base = (!path.empty() && isSeparator(path[0])) || std::towlower(letter) != L'z' ? driveRoot(letter)
                                                                                             : fs::current_path();
    return resolve(base, components(path));
  }
  if (!path.empty() && isSeparator(path[0])) return resolve("/", components(path));
  // Relative: ".." may climb out of the current folder, as on Windows.
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  std::wstring joined = fromUtf8(cwd.string()) + L"/" + std::wstring(path);
  return resolve("/", components(joined));
}

std::wstring windowsPath(const fs::path& host) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(host, ec).lexically_normal();
  std::vector<std::string> names;
  for (const auto& name : absolute.relative_path())
    if (!name.empty()) names.push_back(name.string());  // empty after a trailing separator
  std::wstring text = L"Z:";
  const fs::path underDrives = absolute.lexically_relative(drivesFolder());
  if (!underDrives.empty() && *underDrives.begin() != "..") {
    const std::string drive = underDrives.begin()->string();
    if (drive.size() == 1 && isDriveLetter(drive[0]) && drive[0] != 'z') {
      text = {static_cast<wchar_t>(std::towupper(drive[0])), L':'};
      names.assign(std::next(underDrives.begin()), underDrives.end());
      std::erase_if(names, [](const std::string& name) { return name.empty() || name == "."; });
    }
  }
  for (const auto& name : names) text += L'\\' + fromUtf8(name);
  if (text.size() == 2) text += L'\\';
  return text;
}

}  // namespace platform

void _wsplitpath(const wchar_t* path, wchar_t* drive, wchar_t* dir, wchar_t* fname, wchar_t* ext) {
  std::wstring_view text = path ? path : L"";
  auto put = [](wchar_t* out, std::wstring_view part, std::size_t limit) {
    if (!out) return;
    part = part.substr(0, limit - 1);
    std::copy(part.begin(), part.end(), out);
    out[part.size()] = L'\0';
  };
  std::wstring_view driveText;
  if (text.size() >= 2 && text[1] == L':') {
    driveText = text.substr(0, 2);
    text.remove_prefix(2);
  }
  const auto lastSeparator = text.find_last_of(L"\\/");
  const std::size_t nameStart = lastSeparator == std::wstring_view::npos ? 0 : lastSeparator + 1;
  std::wstring_view name = text.substr(nameStart);
  const auto dot = name.rfind(L'.');
  put(drive, driveText, _MAX_DRIVE);
  put(dir, text.substr(0, nameStart), _MAX_DIR);
  put(fname, name.substr(0, dot == std::wstring_view::npos ? name.size() : dot), _MAX_FNAME);
  put(ext, dot == std::wstring_view::npos ? std::wstring_view{} : name.substr(dot), _MAX_EXT);
}
