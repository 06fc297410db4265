// SetupAPI's driver-store and install-section functions, and IIDFromString.
#include "inf_file.h"
#include "tree.h"

#include "../core/guid_text.h"
#include "../files/nocase.h"

#include <platform/files.h>
#include <platform/pnp.h>
#include <platform/process.h>
#include <platform/utf8.h>
#include <win/setupapi.h>

#include <algorithm>
#include <cwctype>

namespace {

using platform::detail::equalsNoCase;

// The folders of the directory ids an INF's DestinationDirs uses for our drivers.
std::wstring directoryOf(std::wstring_view dirid) {
  // Any other directory id gives an empty folder, which makes destinationOf return empty and
  // deleteFiles do nothing.
  if (dirid == L"10") return L"C:\\Windows";
  if (dirid == L"11") return L"C:\\Windows\\System32";
  if (dirid == L"12") return L"C:\\Windows\\System32\\drivers";
  if (dirid == L"17") return L"C:\\Windows\\inf";
  return {};
}

// A plain file or folder name: no separator, no drive, not "." or "..".
bool plainName(std::wstring_view name) {
  // Every name joined onto a folder is checked with this, so each deletion stays inside the chosen
  // destination folder.
  return !name.empty() && name.find_first_of(L"\\/:") == std::wstring_view::npos && name != L"." && name != L"..";
}

// The folder [DestinationDirs] gives a file-list section, or DefaultDestDir's.
std::wstring destinationOf(const platform::inf::File& file, std::wstring_view listSection) {
  const platform::inf::Section* dirs = file.find(L"DestinationDirs");
  if (!dirs) return {};
  const platform::inf::Line* chosen = nullptr;
  for (const auto& line : dirs->lines) {
    // A line for the list section overrides DefaultDestDir whatever their order. Only the first
    // DefaultDestDir is kept, while the last line for the section wins.
    if (equalsNoCase(line.key, listSection)) chosen = &line;
    if (!chosen && equalsNoCase(line.key, L"DefaultDestDir")) chosen = &line;
  }
  if (!chosen || chosen->fields.empty()) return {};
  std::wstring folder = directoryOf(chosen->fields[0]);
  if (folder.empty()) return {};
  // An optional second field names a subfolder. If it is not a plain name, the whole destination
  // is dropped.
  if (chosen->fields.size() > 1 && !chosen->fields[1].empty()) {
    if (!plainName(chosen->fields[1])) return {};
    folder += L"\\" + chosen->fields[1];
  }
  return folder;
}

void deleteFiles(const platform::inf::File& file, std::wstring_view listSection) {
  const platform::inf::Section* list = file.find(listSection);
  const std::wstring folder = destinationOf(file, listSection);
  if (!list || folder.empty()) return;
  for (const auto& line : list->lines) {
    if (!plainName(line.key)) continue;
    // Each line's key is a file name (a one-field line has that field as its key). A failed
    // deletion is not reported.
    DeleteFileW((folder + L"\\" + line.key).c_str());
  }
}

}  // namespace

BOOL SetupUninstallOEMInfW(LPCWSTR infFileName, DWORD flags, PVOID) {
  const std::wstring name = infFileName ? infFileName : L"";
  // Only names of the form "oem<N>.inf" are accepted, and SUOI_FORCEDELETE is the only flag
  // allowed.
  if (!platform::pnp::detail::packageNumber(name) || (flags & ~SUOI_FORCEDELETE)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Not while an install stores the package or puts it on its devices.
  const platform::pnp::detail::PackageLock lock;
  // If the lock was not taken, the lock's own last error is left in place.
  if (!lock.held()) return FALSE;
  const auto packages = platform::pnp::packages();
  const auto package = std::ranges::find_if(packages, [&](const std::wstring& p) { return equalsNoCase(p, name); });
  if (package == packages.end()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  const auto devices = platform::pnp::devices();
  const bool inUse =
      std::ranges::any_of(devices, [&](const platform::pnp::Device& d) { return equalsNoCase(d.driverPackage, name); });
  if (inUse && !(flags & SUOI_FORCEDELETE)) {
    SetLastError(ERROR_INF_IN_USE_BY_DEVICES);
    return FALSE;
  }
  // The stored spelling of the name is used for the path. Any failure to delete is reported as
  // ERROR_ACCESS_DENIED.
  if (!DeleteFileW((std::wstring(platform::pnp::kInfFolder) + L"\\" + *package).c_str())) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return TRUE;
}

void InstallHinfSectionW(HWND, HINSTANCE, LPCWSTR commandLine, INT) {
  // "<section> <mode> <INF path>": the path is the rest, in quotes or not.
  const auto entries = platform::splitCommandLine(commandLine ? commandLine : L"");
  // The mode in entries[1] is not read.
  if (entries.size() < 3) return;
  std::wstring path = entries[2];
  // Rejoined with single spaces, so runs of spaces in an unquoted path become one space.
  for (std::size_t i = 3; i < entries.size(); ++i) path += L" " + entries[i];
  DWORD error = 0;
  UINT line = 0;
  const auto file = platform::inf::read(platform::inf::infPath(path), L"", INF_STYLE_WIN4, error, line);
  if (!file) return;
  const platform::inf::Section* install = file->find(entries[0]);
  if (!install) return;
  // Only DelFiles directives act, and each of their fields names a file-list section.
  for (const auto& directive : install->lines)
    if (equalsNoCase(directive.key, L"DelFiles"))
      for (const auto& list : directive.fields) deleteFiles(*file, list);
}

HRESULT IIDFromString(LPCWSTR text, LPGUID iid) {
  const auto guid = text ? platform::detail::parseGuid(text) : std::nullopt;
  // Null text, unparsable text or a null iid all give E_INVALIDARG, and *iid is left unchanged.
  if (!guid || !iid) return E_INVALIDARG;
  *iid = *guid;
  return S_OK;
}
