#include "DriverFolders.h"

#include <win/files.h>
#include <win/kernel.h>
#include <win/text.h>

#include <platform/ext.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cwctype>
#include <optional>
#include <string>

namespace {

constexpr const wchar_t* kMakerFolder = L"Orvan";

// A drive path taken apart: "C:\a\b" is {'C', {"a", "b"}}.
struct DrivePath {
  wchar_t drive = 0;
  std::vector<CString> parts;
};

// An absolute drive path (either separator, one closing separator allowed)
// whose parts are plain names; nothing for anything else.
std::optional<DrivePath> ParseDrivePath(CString path) {
  path.Replace(L'/', L'\\');
  if (path.GetLength() < 3 || !iswalpha(path[0]) || path[1] != L':' || path[2] != L'\\') return std::nullopt;
  DrivePath parsed{static_cast<wchar_t>(towupper(path[0])), {}};
  CString rest = path.Mid(3);
  if (!rest.IsEmpty() && rest[rest.GetLength() - 1] == L'\\') rest = rest.Left(rest.GetLength() - 1);
  if (rest.IsEmpty()) return parsed;
  for (int start = 0;;) {
    const int end = rest.Find(L'\\', start);
    const CString part = end < 0 ? rest.Mid(start) : rest.Mid(start, end - start);
    if (part.IsEmpty() || part == L"." || part == L".." || part.Find(L':') >= 0) return std::nullopt;
    parsed.parts.push_back(part);
    if (end < 0) return parsed;
    start = end + 1;
  }
}

CString DriveText(wchar_t drive) { return std::wstring{drive, L':'}.c_str(); }

// Whether `inner` lies strictly below `outer`.
bool IsStrictlyBelow(const DrivePath& outer, const DrivePath& inner) {
  return outer.drive == inner.drive && !outer.parts.empty() && outer.parts.size() < inner.parts.size() &&
         std::equal(outer.parts.begin(), outer.parts.end(), inner.parts.begin(),
                    [](const CString& a, const CString& b) { return a.CompareNoCase(b) == 0; });
}

// None (empty) when it cannot be had: no root or folder is then taken from it.
CString WindowsFolder() {
  wchar_t folder[MAX_PATH] = {};
  const UINT length = GetWindowsDirectoryW(folder, MAX_PATH);
  return length > 0 && length < MAX_PATH ? CString(folder) : CString();
}

CString CommonAppData() {
  wchar_t folder[MAX_PATH] = {};
  return SHGetSpecialFolderPathW(nullptr, folder, CSIDL_COMMON_APPDATA, FALSE) ? CString(folder) : CString();
}

// The folder of an INF directory id that a driver's files may go to.
CString DirectoryIdFolder(const CString& id) {
  const CString windows = WindowsFolder();
  const CString drive = windows.Left(2);
  if (id == L"10") return windows;
  if (id == L"11") return windows + L"\\System32";
  if (id == L"12") return windows + L"\\System32\\drivers";
  if (id == L"16419") return CommonAppData();
  if (id == L"16422") return drive + L"\\Program Files";
  if (id == L"16426") return drive + L"\\Program Files (x86)";
  return {};
}

CString StringField(const INFCONTEXT& line, DWORD index) {
  wchar_t text[MAX_PATH] = {};
  return SetupGetStringFieldW(&line, index, text, MAX_PATH, nullptr) ? CString(text) : CString();
}

// A folder of the INF's [DestinationDirs] ("<id>,<subfolder>"), when its
// subfolder names the maker: a system folder itself is no driver's own.
std::optional<CString> OwnDestination(const INFCONTEXT& line) {
  const CString base = DirectoryIdFolder(StringField(line, 1));
  const CString below = StringField(line, 2);
  const auto subfolder = ParseDrivePath(L"C:\\" + below);
  if (base.IsEmpty() || below.IsEmpty() || !subfolder || !ParseDrivePath(base + L"\\" + below)) return std::nullopt;
  const bool namesMaker = std::any_of(subfolder->parts.begin(), subfolder->parts.end(),
                                      [](const CString& part) { return part.CompareNoCase(kMakerFolder) == 0; });
  return namesMaker ? std::optional<CString>(base + L"\\" + below) : std::nullopt;
}

using platform::ext::Descriptor;

// A folder entry of `folder`, refused (ELOOP, ENOTDIR) when it is a link or no folder.
Descriptor OpenFolderAt(int folder, const std::string& name) {
  return Descriptor(::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

std::vector<std::string> EntryNames(int folder) {
  std::vector<std::string> names;
  const int copy = ::dup(folder);
  if (copy < 0) return names;
  DIR* listing = ::fdopendir(copy);
  if (!listing) {
    ::close(copy);
    return names;
  }
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(listing);
  return names;
}

CString WideName(const std::string& name) {
  const int length = MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(std::max(length, 0)), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), wide.data(), length);
  return wide.c_str();
}

// Renames an entry that could not be deleted to "<name>.tmp" and marks it
// for deletion at restart.
void ParkForRestart(int folder, const std::string& name, const CString& windowsFolder) {
  const std::string parked = name + ".tmp";
  if (::renameat(folder, name.c_str(), folder, parked.c_str()) == 0)
    MoveFileExW(windowsFolder + L"\\" + WideName(parked), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

void ClearFolder(int folder, const CString& windowsFolder) {
  for (const std::string& name : EntryNames(folder)) {
    struct stat entry {};
    if (::fstatat(folder, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(entry.st_mode)) {
      const Descriptor inner = OpenFolderAt(folder, name);
      if (inner) {
        ClearFolder(inner.get(), windowsFolder + L"\\" + WideName(name));
        ::unlinkat(folder, name.c_str(), AT_REMOVEDIR);
        continue;
      }
      // Anything but a link or file swapped in since is left alone.
      if (errno != ELOOP && errno != ENOTDIR) continue;
    }
    if (::unlinkat(folder, name.c_str(), 0) != 0) ParkForRestart(folder, name, windowsFolder);
  }
}

}  // namespace

std::vector<CString> DriverOwnedRoots(HINF inf) {
  const CString windows = WindowsFolder();
  const CString drive = windows.Left(2);
  std::vector<CString> roots{drive + L"\\Program Files\\" + kMakerFolder,
                             drive + L"\\Program Files (x86)\\" + kMakerFolder,
                             windows + L"\\twain_32\\" + kMakerFolder};
  if (const CString data = CommonAppData(); !data.IsEmpty()) roots.push_back(data + L"\\" + kMakerFolder);
  if (inf == nullptr || inf == INVALID_HANDLE_VALUE) return roots;
  INFCONTEXT line{};
  for (BOOL found = SetupFindFirstLineW(inf, L"DestinationDirs", nullptr, &line); found;
       found = SetupFindNextLine(&line, &line))
    if (const auto folder = OwnDestination(line)) roots.push_back(*folder);
  return roots;
}

bool IsDeletableDriverFolder(const CString& folder, const std::vector<CString>& roots) {
  const auto path = ParseDrivePath(folder);
  const auto windows = ParseDrivePath(WindowsFolder());
  if (!path || !windows || path->drive != windows->drive) return false;
  return std::any_of(roots.begin(), roots.end(), [&](const CString& root) {
    const auto parsed = ParseDrivePath(root);
    return parsed && IsStrictlyBelow(*parsed, *path);
  });
}

bool DeleteDirectoryTree(const CString& folder) {
  const auto path = ParseDrivePath(folder);
  if (!path || path->parts.empty()) return false;
  // The real names of the parts, each found without regard to case.
  const std::filesystem::path driveRoot = platform::ext::hostPath(std::wstring(DriveText(path->drive)) + L"\\");
  const std::filesystem::path relative = platform::ext::hostPath(folder.GetString()).lexically_relative(driveRoot);
  std::vector<std::string> names;
  for (const auto& name : relative)
    if (!name.empty() && name != ".") names.push_back(name.string());
  if (names.size() != path->parts.size() || std::find(names.begin(), names.end(), "..") != names.end()) return false;

  // A drive's folder is never a link (win/files.h): one in its place is refused.
  Descriptor at(::open(driveRoot.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  for (std::size_t index = 0; at && index + 1 < names.size(); ++index) at = OpenFolderAt(at.get(), names[index]);
  if (!at) return false;
  const Descriptor target = OpenFolderAt(at.get(), names.back());
  if (!target) return false;
  CString windowsFolder = DriveText(path->drive);
  for (const CString& part : path->parts) windowsFolder += L"\\" + part;
  ClearFolder(target.get(), windowsFolder);
  return ::unlinkat(at.get(), names.back().c_str(), AT_REMOVEDIR) == 0;
}
