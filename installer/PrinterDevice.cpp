/*
 * Both updates gather the hardware ids of present devices into a list and hand it, with the INF
 * path, to UpdateDevices, which forces the INF's driver onto each id through newdev.dll loaded at
 * run time. The AirPrint update matches USB devices against a fixed id table and goes ahead when a
 * matched device reports a problem or no status. The printer update reads the model's lines from
 * the INF and picks devices without a class whose id a model line names whole.
 * GetDeviceStringListProperty reads the hardware-id and class multi-strings into lists for both
 * searches.
 */
#include "PrinterDevice.h"

#include "Halvard.h"

#include <Common/inf/Inf.h>

#include <win/cfgmgr.h>
#include <win/files.h>
#include <win/loader.h>
#include <win/newdev.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Compared without regard to case; a match is reported in this table's spelling.
const wchar_t* const kAirPrintIds[] = {
    L"USB\\VID_1C4E&PID_0463&MI_02", L"USB\\VID_1C4E&PID_0463&MI_03", L"USB\\VID_1C4E&PID_0463&MI_04",
    L"USB\\VID_1C4E&PID_0463&MI_05", L"USB\\VID_1C4E&PID_0462&MI_01", L"USB\\VID_1C4E&PID_0462&MI_02",
    L"USB\\VID_1C4E&PID_0462&MI_03", L"USB\\VID_1C4E&PID_0462&MI_04",
};

// First-try size in bytes for a device property; a longer value is read again at the size Windows
// reports.
constexpr DWORD kPropertyBufferSize = 8192;

// Case-insensitive membership, used to keep each id in a list once.
bool Contains(const std::vector<CString>& list, const CString& text) {
  return std::any_of(list.begin(), list.end(), [&](const CString& known) { return known.CompareNoCase(text) == 0; });
}

// Any attributes count as existing, a folder's included.
bool InfExists(const CString& infPath) { return GetFileAttributesW(infPath) != INVALID_FILE_ATTRIBUTES; }

// Loads "newdev.dll" for one run of updates and installs the INF's driver,
// forced, for each id in order; the first failure ends the run.
int UpdateDevices(const std::vector<CString>& ids, const CString& infPath) {
  HMODULE newdev = LoadLibraryW(L"newdev.dll");
  if (!newdev) return kInstallerUpdateFailed;
  auto update = reinterpret_cast<UpdateDriverForPlugAndPlayDevicesW_t>(
      GetProcAddress(newdev, "UpdateDriverForPlugAndPlayDevicesW"));
  // 0 is kInstallerDone; the reboot flag that each call reports is not looked at.
  int result = 0;
  if (!update) {
    result = kInstallerUpdateFailed;
  } else {
    for (const CString& id : ids) {
      BOOL reboot = FALSE;
      if (!update(nullptr, id, infPath, INSTALLFLAG_FORCE, &reboot)) {
        result = kInstallerUpdateFailed;
        break;
      }
    }
  }
  // Freed on every path, after the last call through the pointer.
  FreeLibrary(newdev);
  return result;
}

// The present devices of a set, each with its place, until the enumeration ends.
template <class Visit>
void ForEachDevice(HDEVINFO set, Visit visit) {
  // Enumeration fails past the last index, which ends the loop; a failure at an earlier index ends
  // it the same way.
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof device;
  for (DWORD index = 0; SetupDiEnumDeviceInfo(set, index, &device); ++index) visit(device);
}

// A device set and its list detail, or nothing.
HDEVINFO OpenDeviceSet(HDEVINFO set) {
  // On failure the set is destroyed here, so callers only compare against INVALID_HANDLE_VALUE and
  // free nothing.
  if (set == INVALID_HANDLE_VALUE) return set;
  SP_DEVINFO_LIST_DETAIL_DATA_W detail{};
  detail.cbSize = sizeof detail;
  if (SetupDiGetDeviceInfoListDetailW(set, &detail)) return set;
  SetupDiDestroyDeviceInfoList(set);
  return INVALID_HANDLE_VALUE;
}

}  // namespace

bool GetDeviceStringListProperty(HDEVINFO set, SP_DEVINFO_DATA& device, DWORD property, std::vector<CString>& list) {
  DWORD size = kPropertyBufferSize, type = 0, needed = 0;
  // Four spare zero bytes sit behind the size given to Windows.
  std::vector<BYTE> buffer(size + 4);
  if (!SetupDiGetDeviceRegistryPropertyW(set, &device, property, &type, buffer.data(), size, &needed)) {
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || type != REG_MULTI_SZ) return false;
    // The retry size is rounded down to whole characters: needed 9001 gives 9000 bytes, 4500
    // characters.
    size = needed / sizeof(WCHAR) * sizeof(WCHAR);
    buffer.assign(size + 4, 0);
    if (!SetupDiGetDeviceRegistryPropertyW(set, &device, property, &type, buffer.data(), size, &needed)) return false;
    needed = size;
  }
  // Two zero characters behind the data end the last string and the list.
  const std::size_t characters = std::min<std::size_t>(needed, size) / sizeof(WCHAR);
  std::vector<WCHAR> text(characters + 2, L'\0');
  std::memcpy(text.data(), buffer.data(), characters * sizeof(WCHAR));
  // The walk stops at an empty string, so a REG_MULTI_SZ list ends at its double zero and a plain
  // REG_SZ value gives one entry.
  for (const WCHAR* entry = text.data(); *entry; entry += std::wcslen(entry) + 1) list.emplace_back(entry);
  return true;
}

int CountAirPrintInterfacesToUpdate(std::vector<CString>& ids) {
  // USB class devices that are present only.
  HDEVINFO set = OpenDeviceSet(SetupDiGetClassDevsW(&GUID_DEVCLASS_USB, nullptr, nullptr, DIGCF_PRESENT));
  if (set == INVALID_HANDLE_VALUE) return 0;
  int notWorking = 0;
  ForEachDevice(set, [&](SP_DEVINFO_DATA& device) {
    std::vector<CString> hardwareIds;
    if (!GetDeviceStringListProperty(set, device, SPDRP_HARDWAREID, hardwareIds)) return;
    const wchar_t* match = nullptr;
    // The device's first hardware id that is in the table is its match; one device adds at most
    // one id.
    for (const CString& id : hardwareIds) {
      const auto fixed = std::find_if(std::begin(kAirPrintIds), std::end(kAirPrintIds),
                                      [&](const wchar_t* known) { return id.CompareNoCase(known) == 0; });
      if (fixed != std::end(kAirPrintIds)) {
        match = *fixed;
        break;
      }
    }
    if (!match) return;
    // For example, two devices with the same id, one working and one with a problem, give that id
    // once and a count of 1.
    if (!Contains(ids, match)) ids.emplace_back(match);
    // Every matched device that is not known to work needs the update, also
    // when another device of the same id works.
    ULONG status = 0, problem = 0;
    if (CM_Get_DevNode_Status(&status, &problem, device.DevInst, 0) != CR_SUCCESS || problem != 0) ++notWorking;
  });
  SetupDiDestroyDeviceInfoList(set);
  return notWorking;
}

int FindDriverlessDevicesForModel(const std::vector<CString>& modelLines, std::vector<CString>& ids) {
  // Every class, present devices only.
  HDEVINFO set = OpenDeviceSet(
      SetupDiGetClassDevsExW(nullptr, nullptr, nullptr, DIGCF_ALLCLASSES | DIGCF_PRESENT, nullptr, nullptr, nullptr));
  if (set == INVALID_HANDLE_VALUE) return 0;
  std::vector<std::vector<CString>> modelIds;
  // Each model line's ids are worked out once, before the device walk.
  for (const CString& line : modelLines) modelIds.push_back(HardwareIdsOfModelLine(line));
  int found = 0;
  ForEachDevice(set, [&](SP_DEVINFO_DATA& device) {
    std::vector<CString> hardwareIds;
    if (!GetDeviceStringListProperty(set, device, SPDRP_HARDWAREID, hardwareIds)) return;
    // The driver is forced on the device, so its id must be one the model
    // line names, whole: a part of a longer id names another device.
    const auto match = std::find_if(hardwareIds.begin(), hardwareIds.end(), [&](const CString& id) {
      return std::any_of(modelIds.begin(), modelIds.end(),
                         [&](const auto& idsOfLine) { return Contains(idsOfLine, id); });
    });
    if (match == hardwareIds.end()) return;
    std::vector<CString> className;
    // A device with a readable, non-empty class is skipped; an unreadable or empty class counts as
    // driverless.
    if (GetDeviceStringListProperty(set, device, SPDRP_CLASS, className) && !className.empty() &&
        !className.front().IsEmpty())
      return;  // a driver is installed
    // Only new ids are counted, so the result equals the number of ids added, and two devices with
    // one id count once.
    if (!Contains(ids, *match)) {
      ids.push_back(*match);
      ++found;
    }
  });
  SetupDiDestroyDeviceInfoList(set);
  return found;
}

int PPrinterDevice::UpdateAirPrintDriver(const CString& infPath) {
  std::vector<CString> ids;
  // With nothing to update, the result is 0 before the INF is looked at, so a missing INF matters
  // only when there is work.
  if (CountAirPrintInterfacesToUpdate(ids) <= 0 || ids.empty()) return kInstallerDone;
  if (!InfExists(infPath)) return kInstallerInfMissing;
  return UpdateDevices(ids, infPath);
}

int PPrinterDevice::UpdatePrinterDriver(const CString& infPath, const CString& modelName) {
  // Here the INF is checked first, before any device is looked at.
  if (!InfExists(infPath)) return kInstallerInfMissing;
  std::vector<CString> modelLines;
  PInf::GetModelsFromInf(infPath, modelName, modelLines);
  // A model the INF does not name gives 0, with no device touched.
  if (modelLines.empty()) return kInstallerDone;
  std::vector<CString> ids;
  if (FindDriverlessDevicesForModel(modelLines, ids) == 0) return kInstallerDone;
  return UpdateDevices(ids, infPath);
}
