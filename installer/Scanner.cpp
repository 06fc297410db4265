/*
 * Installing re-enumerates devices and, when no scanner interface is present and Windows' major
 * version is 6 or later, runs pnputil to add and install the INF. Removal stops the still-image
 * service and runs the INF's uninstall section through setupapi's InstallHinfSection. It then
 * removes devices of the INF's class that carry its description, deletes OEM INF copies naming the
 * scanner, and deletes the DelDirs folders that pass the allow-list before restarting the service.
 * The INF stays open across these steps and is closed last. Afterwards each TWAIN row clears the
 * model's per-user files and the folders left empty.
 */
#include "Scanner.h"

#include "DriverFolders.h"
#include "Halvard.h"

#include <Common/CommonFunc.h>
#include <Common/Service/Devices.h>
#include <Common/Service/Process.h>
#include <Common/Service/ServiceControl.h>
#include <Common/inf/OemInf.h>

#include <win/fileio.h>
#include <win/files.h>
#include <win/kernel.h>
#include <win/setupapi.h>
#include <win/version.h>

#include <cstring>

namespace {

// The scanner's still-image interface, in an upper-cased device path.
constexpr const wchar_t* kScannerInterfaceMark = L"VID_1C4E&PID_0463&MI_01";
// The scanner's hardware ids in an OEM INF copy, compared with regard to case.
constexpr const wchar_t* kOemInfMark = L"USB\\vid_1C4E&Pid_0463&Rev_0100&MI_01,USB\\vid_1C4E&Pid_0463&MI_01";
constexpr const wchar_t* kStillImageService = L"stisvc";
constexpr const wchar_t* kUninstallSection = L"DefaultUnInstall.USB";
// Buffer size in characters for a value read from the INF.
constexpr DWORD kInfValueSize = 256;

// One model's TWAIN data: its folder under the maker's folder, the prefix of its data file names,
// and its preview bitmap's name in the temporary folder.
struct TwainCleanUp {
  const wchar_t* modelFolder;
  const wchar_t* filePattern;
  const wchar_t* previewBitmap;
};
const TwainCleanUp kTwainCleanUps[] = {
    {L"VX520SF", L"HZMTNU*", L"{E2F46A09-5C31-4d8e-A7B2-04C9D15E6F3B}.bmp"},
    {L"VX4100SF", L"OZKTNU*", L"{7D19B3E6-2A58-4c07-91EF-B8356A0D2C14}.bmp"},
};

bool IsDots(const wchar_t* name) { return wcscmp(name, L".") == 0 || wcscmp(name, L"..") == 0; }

// The entries of a folder search, dot entries left out.
template <class Visit>
void ForEachEntry(const CString& pattern, Visit visit) {
  WIN32_FIND_DATAW entry{};
  HANDLE find = FindFirstFileW(pattern, &entry);
  // A missing folder or no match visits nothing; the handle is closed only after it was opened.
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if (!IsDots(entry.cFileName)) visit(entry);
  } while (FindNextFileW(find, &entry));
  FindClose(find);
}

// The first value of a key in a section, as SetupGetLineTextW gives it.
CString InfValue(HINF inf, const wchar_t* section, const wchar_t* key, DWORD size) {
  INFCONTEXT line{};
  if (!SetupFindFirstLineW(inf, section, key, &line)) return {};
  std::vector<wchar_t> text(size, L'\0');
  // A value longer than size - 1 characters makes the call fail, giving an empty text, as a
  // missing key does.
  if (!SetupGetLineTextW(&line, nullptr, nullptr, nullptr, text.data(), size, nullptr)) return {};
  return text.data();
}

}  // namespace

int PScanner::InstallScannerDriver(const CString& infPath) {
  // Devices are enumerated again first, so a scanner plugged in just before is seen.
  ReenumerateDevices();
  std::vector<CString> interfaces;
  FindScannerInterfaces(interfaces);
  // Presence is checked before the Windows version, so a present scanner gives 9 even on an older
  // Windows.
  if (!interfaces.empty()) return kInstallerScannerPresent;
  if (GetOSMajorVersion() < 6) return kInstallerWindowsTooOld;
  InstallScannerDriverOnVista(infPath);
  return kInstallerDone;
}

void PScanner::InstallScannerDriverOnVista(const CString& infPath) {
  // The path stays one argument, whatever it holds.
  RunProcess(SystemProgramPath(L"pnputil.exe"), L"pnputil -i -a " + QuoteArgument(infPath), FALSE);
}

int PScanner::UninstallScannerDriver(const CString& infPath) {
  // The version is checked before anything is removed; on an older Windows no TWAIN files are
  // cleared either.
  if (GetOSMajorVersion() < 6) return kInstallerWindowsTooOld;
  UninstallScannerDriverOnVista(infPath);
  for (const TwainCleanUp& row : kTwainCleanUps)
    CleanUpTwainFiles(L"twain_32", L"Orvan", row.modelFolder, row.filePattern, row.previewBitmap);
  return kInstallerDone;
}

void PScanner::UninstallScannerDriverOnVista(const CString& infPath) {
  // A missing or unreadable INF skips this stage only; the TWAIN clean-up in the caller still runs
  // and the result stays 0.
  if (GetFileAttributesW(infPath) == INVALID_FILE_ATTRIBUTES) return;
  HINF inf = SetupOpenInfFileW(infPath, nullptr, INF_STYLE_WIN4, nullptr);
  if (inf == INVALID_HANDLE_VALUE) return;
  // The early returns above come before this stop, so each stop is paired with the start at the
  // end.
  StopSCM(kStillImageService);
  RunProcess(
      SystemProgramPath(L"rundll32.exe"),
      CString(L"rundll32 setupapi.dll,InstallHinfSection ") + kUninstallSection + L" 132 " + QuoteArgument(infPath),
      TRUE);

  GUID classGuid{};
  IIDFromString(InfValue(inf, L"Version", L"ClassGUID", kInfValueSize), &classGuid);
  const CString description = InfValue(inf, L"Strings", L"Orvan.DeviceDesc", kInfValueSize);
  RemoveDevicesByClassAndDescription(classGuid, description);
  RemoveScannerOemInfs();

  const std::vector<CString> roots = DriverOwnedRoots(inf);
  // DelDirs names a section whose lines are folders; an empty name gives -1 lines and skips the
  // loop.
  const CString folders = InfValue(inf, kUninstallSection, L"DelDirs", MAX_PATH);
  const LONG lines = folders.IsEmpty() ? -1 : SetupGetLineCountW(inf, folders);
  for (LONG index = 0; index < lines; ++index) {
    INFCONTEXT line{};
    wchar_t folder[MAX_PATH] = {};
    // A line that cannot be read, or whose text does not fit MAX_PATH, is skipped.
    if (!SetupGetLineByIndexW(inf, folders, static_cast<DWORD>(index), &line) ||
        !SetupGetStringFieldW(&line, 0, folder, MAX_PATH, nullptr))
      continue;
    // Each folder is checked against the roots read from this same INF; the deletion's outcome is
    // not looked at.
    if (IsDeletableDriverFolder(folder, roots))
      DeleteDirectoryTree(folder);
    else
      TraceLine(L"DelDirs: %s is not the driver's own folder, left alone", folder);
  }
  StartSCM(kStillImageService);
  SetupCloseInfFile(inf);
}

void FindScannerInterfaces(std::vector<CString>& paths) {
  HDEVINFO set =
      SetupDiGetClassDevsW(&GUID_DEVINTERFACE_IMAGE, nullptr, nullptr, DIGCF_DEVICEINTERFACE | DIGCF_PRESENT);
  if (set == INVALID_HANDLE_VALUE) return;
  SP_DEVICE_INTERFACE_DATA data{};
  data.cbSize = sizeof data;
  for (DWORD index = 0; SetupDiEnumDeviceInterfaces(set, nullptr, &GUID_DEVINTERFACE_IMAGE, index, &data); ++index) {
    DWORD size = 0;
    SetupDiGetDeviceInterfaceDetailW(set, &data, nullptr, 0, &size, nullptr);
    // A size that is too small or a failed detail read ends the whole walk, not just this
    // interface.
    if (size < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) break;
    std::vector<std::uint8_t> buffer(size);
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buffer.data());
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
    if (!SetupDiGetDeviceInterfaceDetailW(set, &data, detail, size, nullptr, nullptr)) break;
    CString upper = detail->DevicePath;
    upper.MakeUpper();
    // The mark is searched in an upper-cased copy, and the path is stored in its own spelling.
    if (upper.Find(kScannerInterfaceMark) >= 0) paths.emplace_back(detail->DevicePath);
  }
  SetupDiDestroyDeviceInfoList(set);
}

void RemoveDevicesByClassAndDescription(const GUID& classGuid, const CString& description) {
  HDEVINFO set = SetupDiGetClassDevsW(&classGuid, nullptr, nullptr, DIGCF_DEVICEINTERFACE);
  if (set == INVALID_HANDLE_VALUE) return;
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof device;
  for (DWORD index = 0; SetupDiEnumDeviceInfo(set, index, &device); ++index) {
    if (!(device.ClassGuid == classGuid)) continue;
    DWORD size = 0;
    // The first call only asks for the size; it is expected to fail with
    // ERROR_INSUFFICIENT_BUFFER.
    if (!SetupDiGetDeviceRegistryPropertyW(set, &device, SPDRP_DEVICEDESC, nullptr, nullptr, 0, &size) &&
        GetLastError() != ERROR_INSUFFICIENT_BUFFER)
      continue;
    // One extra zeroed character ends the text even when the stored value lacks its zero.
    std::vector<BYTE> text(size + sizeof(WCHAR), 0);
    if (!SetupDiGetDeviceRegistryPropertyW(set, &device, SPDRP_DEVICEDESC, nullptr, text.data(), size, nullptr))
      continue;
    // CString comparison with regard to case: only an exact description matches.
    if (description != reinterpret_cast<const wchar_t*>(text.data())) continue;
    SP_REMOVEDEVICE_PARAMS params{};
    params.ClassInstallHeader.cbSize = sizeof(SP_CLASSINSTALL_HEADER);
    params.ClassInstallHeader.InstallFunction = DIF_REMOVE;
    // Removal reaches every hardware profile, not just the current one.
    params.Scope = DI_REMOVEDEVICE_GLOBAL;
    params.HwProfile = 0;
    if (SetupDiSetClassInstallParamsW(set, &device, &params.ClassInstallHeader, sizeof params))
      SetupDiCallClassInstaller(DIF_REMOVE, set, &device);
  }
  SetupDiDestroyDeviceInfoList(set);
}

void RemoveScannerOemInfs() {
  ForEachOemInf([](const CString& fileName, const CString& text) {
    // Find compares with regard to case, so the whole mark must stand in the INF's text as
    // spelled.
    if (text.Find(kOemInfMark) >= 0)
      RunElevated(SystemProgramPath(L"pnputil.exe"), L"-f -d " + QuoteArgument(fileName));
  });
}

void CleanUpTwainFiles(const wchar_t* twainFolder, const wchar_t* makerFolder, const wchar_t* modelFolder,
                       const wchar_t* filePattern, const wchar_t* previewBitmap) {
  wchar_t appData[MAX_PATH] = {};
  if (SHGetSpecialFolderPathW(nullptr, appData, CSIDL_LOCAL_APPDATA, FALSE)) {
    CString model, maker, twain;
    model.Format(L"%s\\%s\\%s\\%s", appData, twainFolder, makerFolder, modelFolder);
    maker.Format(L"%s\\%s\\%s", appData, twainFolder, makerFolder);
    twain.Format(L"%s\\%s", appData, twainFolder);
    CString pattern;
    // For example, the pattern "<local app data>\twain_32\<maker>\<model>\<prefix>*.*" matches the
    // model's data files.
    pattern.Format(L"%s\\%s.*", static_cast<LPCWSTR>(model), filePattern);
    ForEachEntry(pattern, [&](const WIN32_FIND_DATAW& entry) {
      const CString path = model + L"\\" + entry.cFileName;
      // Only a real folder is deleted as a tree; a linked folder or a file goes through
      // DeleteFileW.
      if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
          !(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        DeleteDirectoryTree(path);
      else
        DeleteFileW(path);
    });
    // Each folder goes only when nothing else is left in it.
    Sleep(100);
    // RemoveDirectoryW removes only an empty folder, so the innermost goes first and each outer
    // one only when nothing else is left.
    RemoveDirectoryW(model);
    Sleep(50);
    RemoveDirectoryW(maker);
    Sleep(50);
    RemoveDirectoryW(twain);
  }
  // A folder that does not fit is not had: an empty text would name the
  // current folder's file.
  wchar_t temp[2048] = {};
  const DWORD length = GetTempPathW(2048, temp);
  // GetTempPathW's result ends with a backslash, so the bitmap's name is appended directly.
  if (length > 0 && length < 2048) DeleteFileW(CString(temp) + previewBitmap);
}
