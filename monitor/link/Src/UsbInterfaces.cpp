#include "Src/UsbInterfaces.h"

#include "Src/LinkTrace.h"

#include <win/registry.h>
#include <win/setupapi.h>
#include <win/version.h>

#include <memory>
#include <optional>

namespace {

constexpr wchar_t kPrinterClassKey[] =
    L"SYSTEM\\CurrentControlSet\\Control\\DeviceClasses\\{28d78fad-5a12-11d1-ae5b-0000f803a8c2}\\";
constexpr DWORD kPortDescriptionBytes = 256;

// The device path of the interface at `index`, or nothing when its detail
// cannot be read.
std::optional<CString> InterfacePath(HDEVINFO set, SP_DEVICE_INTERFACE_DATA& data) {
  DWORD required = 0;
  SetupDiGetDeviceInterfaceDetailW(set, &data, nullptr, 0, &required, nullptr);
  if (required < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) return std::nullopt;
  auto block = std::make_unique<BYTE[]>(required);
  auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(block.get());
  detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
  SP_DEVINFO_DATA info{};
  info.cbSize = sizeof info;
  if (!SetupDiGetDeviceInterfaceDetailW(set, &data, detail, required, nullptr, &info)) return std::nullopt;
  return CString(detail->DevicePath);
}

// Walks the present interfaces of a class; `visit` gets each device path.
// Returns the number of interfaces looked at, 0 when the class cannot be listed.
template <class Visit>
int WalkInterfaces(const GUID& interfaceClass, Visit visit) {
  HDEVINFO set = SetupDiGetClassDevsW(&interfaceClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  if (set == INVALID_HANDLE_VALUE) {
    LinkTrace(L"SetupDiGetClassDevs Error");
    return 0;
  }
  int count = 0;
  SP_DEVICE_INTERFACE_DATA data{};
  data.cbSize = sizeof data;
  for (DWORD index = 0; SetupDiEnumDeviceInterfaces(set, nullptr, &interfaceClass, index, &data); ++index) {
    ++count;
    // An interface whose detail cannot be read is skipped; the ones after it
    // are still listed.
    if (std::optional<CString> path = InterfacePath(set, data)) visit(*path);
  }
  SetupDiDestroyDeviceInfoList(set);
  return count;
}

}  // namespace

int EnumUsbPrinterInterfaces(USBDeviceList& list) {
  list.clear();
  return WalkInterfaces(GUID_DEVINTERFACE_USBPRINT, [&](const CString& path) {
    tagUSBDevice device;
    device.strDevicePath = path;
    // A printer whose port cannot be read is left out without hiding the
    // printers listed after it.
    if (GetUsbPortDescription(device)) list.push_back(device);
  });
}

int EnumUsbScannerInterfaces(USBDeviceList& list) {
  list.clear();
  return WalkInterfaces(GUID_DEVINTERFACE_IMAGE, [&](const CString& path) {
    tagUSBDevice device;
    device.strImagePath = path;
    list.push_back(device);
  });
}

int GetUsbPortDescription(tagUSBDevice& device) {
  CString path = device.strDevicePath;
  path.Replace(L'\\', L'#');
  CString keyName = CString(kPrinterClassKey) + path + L"\\#\\Device Parameters";
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyName, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;

  int osCode = 0;
  if (!GetOSVersionCode(&osCode) || osCode != 5) {
    WCHAR description[kPortDescriptionBytes / sizeof(WCHAR)] = {};
    DWORD size = sizeof description;
    DWORD type = 0;
    LONG result =
        RegQueryValueExW(key, L"Port Description", nullptr, &type, reinterpret_cast<BYTE*>(description), &size);
    // The value need not end in a zero; never read past the buffer.
    description[std::size(description) - 1] = L'\0';
    if (result != ERROR_SUCCESS || type != REG_SZ) {
      LinkTrace(L"RegQueryValueEx port description failure = %s", description);
      RegCloseKey(key);
      return 0;
    }
    LinkTrace(L"RegQueryValueEx port description success = %s", description);
    device.strPortDescription = description;
  }

  DWORD number = 0;
  DWORD size = sizeof number;
  DWORD type = 0;
  LONG result = RegQueryValueExW(key, L"Port Number", nullptr, &type, reinterpret_cast<BYTE*>(&number), &size);
  RegCloseKey(key);
  if (result != ERROR_SUCCESS || type != REG_DWORD) return 0;
  device.strPortName.Format(L"USB%.3d", static_cast<int>(number));
  return 1;
}

int GetOSVersionCode(int* code) {
  OSVERSIONINFOEXW extended{};
  extended.dwOSVersionInfoSize = sizeof extended;
  OSVERSIONINFOW plain{};
  plain.dwOSVersionInfoSize = sizeof plain;
  const OSVERSIONINFOW* info = nullptr;
  if (GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&extended)))
    info = reinterpret_cast<const OSVERSIONINFOW*>(&extended);
  else if (GetVersionExW(&plain))
    info = &plain;
  else
    return 0;

  const DWORD major = info->dwMajorVersion;
  const DWORD minor = info->dwMinorVersion;
  if (info->dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) {
    if (major == 4 && minor == 0)
      *code = 1;
    else if (major == 4 && minor == 10)
      *code = 2;
    else if (major == 4 && minor == 90)
      *code = 3;
    // Other 95-family versions leave the code unwritten.
  } else if (info->dwPlatformId == VER_PLATFORM_WIN32_NT) {
    if (major <= 4)
      *code = 4;
    else if (major == 5)
      *code = minor == 0 ? 5 : minor == 1 ? 6 : 7;
    else
      *code = 8;
  } else {
    *code = 0;
  }
  return 1;
}
