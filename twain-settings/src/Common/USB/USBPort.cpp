/*
 * Finds the USB scanners by walking the present still-image device interfaces through SetupAPI and
 * keeping those whose device instance identifier contains one of the identifiers from the
 * [DeviceID] section of the given INI file. ScannerDeviceIds reads those identifiers first, and
 * EnumUsbScanners then tests each interface's instance identifier against them as a substring,
 * appending one record per match. Both sides are upper-cased, so the match ignores case.
 */
#include "USBPort.h"

#include "../../Trace.h"

#include <win/profile.h>
#include <win/setupapi.h>

#include <algorithm>
#include <cwctype>

namespace {

constexpr DWORD kIdBuffer = 64;  // 63 characters and the terminator
// A key list longer than this many characters is cut short by GetPrivateProfileStringW, and
// KeyCount then counts fewer keys than the section holds.
constexpr DWORD kKeyListBuffer = 32 * 1024;

std::wstring Upper(std::wstring text) {
  std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) { return std::towupper(c); });
  return text;
}

// How many keys the section holds: a count beyond them names nothing.
int KeyCount(const wchar_t* section, const std::wstring& file) {
  std::wstring keys(kKeyListBuffer, L'\0');
  // With a null key name the call writes every key name of the section, each ended by a null
  // character, and returns the length without the final null. Counting nulls within that length
  // counts the names: "A\0B\0" gives length 4 and a count of 2.
  const DWORD length = GetPrivateProfileStringW(section, nullptr, L"", keys.data(), kKeyListBuffer, file.c_str());
  return static_cast<int>(std::count(keys.begin(), keys.begin() + length, L'\0'));
}

}  // namespace

std::vector<std::wstring> ScannerDeviceIds(const std::wstring& mfpConfigFile) {
  // The DeviceCount key is itself one of the section's keys. DeviceCount=10 with DeviceID0 to
  // DeviceID2 gives 4 keys, so DeviceID0 to DeviceID3 are asked for, and the missing one reads as
  // empty and is skipped. A count that turns negative after the cast runs no iteration.
  const int count =
      std::min(static_cast<int>(GetPrivateProfileIntW(L"DeviceID", L"DeviceCount", 0, mfpConfigFile.c_str())),
               KeyCount(L"DeviceID", mfpConfigFile));
  std::vector<std::wstring> ids;
  for (int i = 0; i < count; ++i) {
    wchar_t id[kIdBuffer] = {};
    // A missing key yields the empty default, and a value longer than 63 characters is cut to 63.
    GetPrivateProfileStringW(L"DeviceID", (L"DeviceID" + std::to_wstring(i)).c_str(), L"", id, kIdBuffer,
                             mfpConfigFile.c_str());
    // An empty identifier would match interface 1 of every composite device.
    if (id[0] != L'\0') ids.push_back(Upper(std::wstring(id) + L"&MI_01"));
  }
  return ids;
}

int EnumUsbScanners(const std::wstring& mfpConfigFile, std::vector<tagDeviceInfo>& devices) {
  HDEVINFO set =
      SetupDiGetClassDevsW(&GUID_DEVINTERFACE_IMAGE, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  if (set == INVALID_HANDLE_VALUE) return 0;
  const std::vector<std::wstring> ids = ScannerDeviceIds(mfpConfigFile);
  int matches = 0;
  SP_DEVICE_INTERFACE_DATA data{};
  data.cbSize = sizeof data;
  for (DWORD index = 0; SetupDiEnumDeviceInterfaces(set, nullptr, &GUID_DEVINTERFACE_IMAGE, index, &data); ++index) {
    DWORD needed = 0;
    SetupDiGetDeviceInterfaceDetailW(set, &data, nullptr, 0, &needed, nullptr);
    // The first detail call only reports the size it needs. The block is never smaller than the
    // fixed structure, so writing cbSize fits even when nothing was reported.
    std::vector<uint8_t> block(std::max<DWORD>(needed, sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)));
    auto* detail = reinterpret_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_W>(block.data());
    // cbSize must be the fixed structure's size, not the buffer's, for SetupAPI to accept the
    // detail buffer.
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    // A failed detail read ends the walk; the records already appended stay in `devices` and are
    // counted.
    if (!SetupDiGetDeviceInterfaceDetailW(set, &data, detail, static_cast<DWORD>(block.size()), nullptr, &device))
      break;
    DWORD idLength = 0;
    // The reported length counts the terminating null, so `instance` keeps one trailing null
    // character. That character does not disturb find, because the identifiers hold none.
    SetupDiGetDeviceInstanceIdW(set, &device, nullptr, 0, &idLength);
    std::wstring instance(idLength, L'\0');
    if (!SetupDiGetDeviceInstanceIdW(set, &device, instance.data(), idLength, nullptr)) continue;
    instance = Upper(instance);
    const bool match = std::any_of(ids.begin(), ids.end(),
                                   [&](const std::wstring& id) { return instance.find(id) != std::wstring::npos; });
    if (!match) continue;
    tagDeviceInfo record{};
    record.Kind = kDeviceUsb;
    SetDeviceAddress(record, detail->DevicePath);
    devices.push_back(record);
    WriteTrace(L"USB port name: %s\r\n", detail->DevicePath);
    ++matches;
  }
  // Reached whether the loop ends by a break or by running out of interfaces.
  SetupDiDestroyDeviceInfoList(set);
  return matches;
}
