// Windows paths onto real ones and back (rules in win/files.h).
#include "paths.h"

#include "folder_names.h"
#include "nocase.h"

#include <platform/files.h>
#include <platform/machine.h>
#include <platform/utf8.h>
#include <win/files.h>

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cwctype>
#include <optional>

namespace platform {
namespace {

namespace fs = std::filesystem;

bool isSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool isDriveLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

// The names Windows keeps for devices, in every folder and with any
// extension ("NUL.txt").
bool isDeviceName(std::wstring_view name) {
  name = name.substr(0, name.find(L'.'));
  while (!name.empty() && name.back() == L' ') name.remove_suffix(1);
  const std::wstring upper = detail::foldCase(name);
  if (upper == L"CON" || upper == L"PRN" || upper == L"AUX" || upper == L"NUL" || upper == L"CONIN$" ||
      upper == L"CONOUT$")
    return true;
  if (upper.size() != 4 || !(upper.starts_with(L"COM") || upper.starts_with(L"LPT"))) return false;
  const wchar_t digit = upper[3];
  return (digit >= L'1' && digit <= L'9') || digit == L'\u00b9' || digit == L'\u00b2' || digit == L'\u00b3';
}

bool isRefusedInNames(wchar_t c) {
  return c < 0x20 || std::wstring_view(L"<>:\"|?*").find(c) != std::wstring_view::npos;
}

// A path component as Windows takes it: trailing dots and spaces dropped, as
// Windows drops them; nullopt for a name Windows refuses (a control
// character, < > : " | ? *, a device name, nothing left once stripped) or one
// without a UTF-8 spelling of its own (two such names would meet in one file).
std::optional<std::wstring> windowsName(std::wstring_view part) {
  while (!part.empty() && (part.back() == L'.' || part.back() == L' ')) part.remove_suffix(1);
  if (part.empty() || isDeviceName(part)) return std::nullopt;
  if (std::ranges::any_of(part, isRefusedInNames)) return std::nullopt;
  std::wstring name(part);
  if (fromUtf8(toUtf8(name)) != name) return std::nullopt;
  return name;
}

// The components of `text`, typed below the real folders `above` (on a
// drive, below its root), each as Windows takes it, with "." dropped and
// ".." taking back the one before it, or else the last of `above` (at the
// root it stays there); nullopt when Windows refuses a name.
std::optional<std::vector<std::wstring>> components(std::wstring_view text, std::vector<std::string>& above) {
  std::vector<std::wstring> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = start;
    while (end < text.size() && !isSeparator(text[end])) ++end;
    std::wstring_view part = text.substr(start, end - start);
    if (part == L"..") {
      if (!parts.empty())
        parts.pop_back();
      else if (!above.empty())
        above.pop_back();
    } else if (!part.empty() && part != L".") {
      auto name = windowsName(part);
      if (!name) return std::nullopt;
      parts.push_back(std::move(*name));
    }
    start = end + 1;
  }
  return parts;
}

bool present(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// Appends the components to `base`, each in the spelling that exists; none,
// with why, when a folder's names could not be read to find it: taken for
// missing, the name would have a read answer nothing and a write make a
// second file beside the one in another spelling.
detail::MappedPath resolve(fs::path base, const std::vector<std::wstring>& parts) {
  bool resolving = true;
  for (const auto& part : parts) {
    std::string exact = toUtf8(part);
    if (resolving && !present(base / exact)) {
      int error = 0;
      if (auto found = detail::findNoCase(base, part, error)) {
        base /= *found;
        continue;
      }
      if (error) return {{}, errorFromErrno(error)};
      resolving = false;  // nothing below a missing folder exists either
    }
    base /= exact;
  }
  return {std::move(base), ERROR_SUCCESS};
}

// `text` typed below the real folder `above` of a drive's root (empty: the
// root itself). The real folders' names are taken as they are: Windows' rules
// for names are for what a caller types, and the layer's own folder ("x.",
// "a:b") must stay the folder it is.
detail::MappedPath belowOnDrive(wchar_t letter, const fs::path& above, std::wstring_view text) {
  std::vector<std::string> real;
  for (const auto& name : above)
    if (!name.empty() && name != ".") real.push_back(name.string());
  const auto parts = components(text, real);
  if (!parts) return {{}, ERROR_INVALID_NAME};
  const auto root = driveRoot(letter);
  if (!root) return {{}, errorFromErrno(errno)};
  fs::path base = *root;
  for (const std::string& name : real) base /= name;
  return resolve(std::move(base), *parts);
}

detail::MappedPath onDriveRoot(wchar_t letter, std::wstring_view below) { return belowOnDrive(letter, {}, below); }

// The drives' folder; nullopt without a machine, which then has no drives.
std::optional<fs::path> drivesFolder() {
  auto drives = machinePath("drives");
  std::error_code ec;
  if (drives) *drives = fs::absolute(*drives, ec).lexically_normal();
  return drives;
}

// `path` below a drive's folder within `drives`, if it lies there.
std::optional<detail::OnDrive> below(const fs::path& path, const fs::path& drives) {
  const fs::path relative = path.lexically_relative(drives);
  if (relative.empty()) return std::nullopt;
  auto part = relative.begin();
  const std::string drive = part->string();
  if (drive.size() != 1 || drive[0] < 'a' || drive[0] > 'y') return std::nullopt;
  detail::OnDrive on{static_cast<wchar_t>(std::towupper(drive[0])), drives / drive, {}};
  for (++part; part != relative.end(); ++part)
    if (!part->empty() && *part != ".") on.below /= *part;
  return on;
}

}  // namespace

std::optional<detail::OnDrive> detail::onDrive(const fs::path& host) {
  const fs::path path = host.lexically_normal();
  // Cheap for the many paths elsewhere: a drive's path always has this.
  if (path.native().find("/drives/") == std::string::npos) return std::nullopt;
  const auto found = drivesFolder();
  if (!found) return std::nullopt;
  const fs::path& drives = *found;
  if (auto on = below(path, drives)) return on;
  std::error_code ec;
  const fs::path real = fs::weakly_canonical(drives, ec);
  return ec || real == drives ? std::nullopt : below(path, real);
}

std::optional<fs::path> detail::currentFolder() {
  std::string buffer(PATH_MAX, '\0');
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size())) return fs::path(buffer.c_str());
    // ENOENT: the folder was removed; an unreachable one is none either.
    if (errno != ERANGE || buffer.size() >= (1u << 20)) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
}

std::optional<fs::path> driveRoot(wchar_t letter) {
  letter = static_cast<wchar_t>(std::towlower(letter));
  if (letter == L'z') return "/";
  // Made here as a real folder, never changed through a link in its place.
  auto root = machineFile("drives", std::string(1, static_cast<char>(letter)));
  if (root) ::mkdir(root->c_str(), 0700);
  return root;
}

detail::MappedPath detail::mapPath(std::wstring_view path) {
  if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
    // "\\?\C:\..." is a long form of a drive path; every other UNC or device
    // path names no file.
    if (path.size() >= 7 && path[2] == L'?' && isSeparator(path[3]) && isDriveLetter(path[4]) && path[5] == L':' &&
        isSeparator(path[6]))
      path.remove_prefix(4);
    else
      return {{}, ERROR_FILE_NOT_FOUND};
  }
  const bool hasDrive = path.size() >= 2 && isDriveLetter(path[0]) && path[1] == L':';
  if (hasDrive && path.size() > 2 && isSeparator(path[2])) return onDriveRoot(path[0], path.substr(3));
  // Everything else counts from the current folder, on its drive.
  const auto cwd = currentFolder();
  if (!cwd) return {{}, ERROR_PATH_NOT_FOUND};
  const auto on = onDrive(*cwd);
  const wchar_t drive = on ? on->letter : L'Z';
  const fs::path current = on ? on->below : cwd->relative_path();
  if (hasDrive) {
    // "X:name": from the current folder when it lies on X:, else from X:'s root.
    if (static_cast<wchar_t>(std::towupper(path[0])) != drive) return onDriveRoot(path[0], path.substr(2));
    return belowOnDrive(drive, current, path.substr(2));
  }
  if (!path.empty() && isSeparator(path[0])) return onDriveRoot(drive, path.substr(1));
  return belowOnDrive(drive, current, path);
}

bool detail::isListableName(std::string_view hostName) {
  const std::wstring name = fromUtf8(hostName);
  if (toUtf8(name) != hostName || name.find(L'\\') != std::wstring::npos) return false;
  const auto taken = windowsName(name);
  return taken && *taken == name;
}

fs::path ext::hostPath(std::wstring_view path) { return detail::mapPath(path).host; }

namespace {

// The Windows path of a real path; nullopt when `faithful` asks for every
// name to have a Windows form of its own and one has none.
std::optional<std::wstring> windowsText(const fs::path& host, bool faithful) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(host, ec).lexically_normal();
  std::wstring text = L"Z:";
  fs::path names = absolute.relative_path();
  if (const auto on = detail::onDrive(absolute)) {
    text = {on->letter, L':'};
    names = on->below;
  }
  for (const auto& name : names) {
    if (name.empty() || name == ".") continue;  // empty after a trailing separator
    if (faithful && !detail::isListableName(name.native())) return std::nullopt;
    text += L'\\' + fromUtf8(name.string());
  }
  if (text.size() == 2) text += L'\\';
  return text;
}

}  // namespace

std::wstring windowsPath(const fs::path& host) { return *windowsText(host, false); }

std::optional<std::wstring> detail::faithfulWindowsPath(const fs::path& host) { return windowsText(host, true); }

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
