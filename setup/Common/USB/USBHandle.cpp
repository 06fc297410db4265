/*
 * Finds USB printer interfaces of the maker's hardware IDs and their port names, and opens one by
 * its device path for overlapped device control. EnumUsbPrinterPorts walks the interface list of
 * the USB print class, filters each device path by MatchesHardwareId and reads the port name from
 * its registry key. PUSBHandle keeps the path and handle, Open closing any earlier handle first.
 */
#include "Common/USB/USBHandle.h"

#include "Common/CommonFunc.h"

#include <win/fileio.h>
#include <win/registry.h>
#include <win/setupapi.h>

#include <memory>
#include <new>

namespace {

// The interface's port name from its "Device Parameters" key; failures are
// traced and leave their part empty or 0.
CString PortNameOf(HDEVINFO set, SP_DEVICE_INTERFACE_DATA& data) {
  HKEY key = SetupDiOpenDeviceInterfaceRegKey(set, &data, 0, KEY_READ);
  // Without the interface's key the name is empty instead of base name and number.
  if (key == reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE)) return L"";
  DWORD number = 0, size = sizeof number, type = 0;
  LONG result = RegQueryValueExW(key, L"Port Number", nullptr, &type, reinterpret_cast<BYTE*>(&number), &size);
  if (result != ERROR_SUCCESS) {
    TraceLine(L"Get Port Number error: %u", static_cast<DWORD>(result));
    number = 0;
  }
  wchar_t baseName[130] = {};  // room for 260 bytes
  // One character less than the buffer is offered, so the zeroed last element always ends the
  // string.
  size = sizeof baseName - sizeof(wchar_t);
  result = RegQueryValueExW(key, L"Base Name", nullptr, &type, reinterpret_cast<BYTE*>(baseName), &size);
  if (result != ERROR_SUCCESS) {
    TraceLine(L"Get Base Name error: %u", static_cast<DWORD>(result));
    baseName[0] = L'\0';
  }
  RegCloseKey(key);
  CString name;
  // A base name "USB" and number 1 give "USB001".
  name.Format(L"%s%.3d", baseName, static_cast<int>(number));
  return name;
}

}  // namespace

bool MatchesHardwareId(const CString& devicePath) {
  CString upper = devicePath;
  // The path is upper-cased before the search, so the entries of kMakerHardwareIds must themselves
  // be upper-case to match.
  upper.MakeUpper();
  for (const wchar_t* id : kMakerHardwareIds)
    if (upper.Find(id) >= 0) return true;
  return false;
}

int EnumUsbPrinterPorts(USBDeviceList& list) {
  HDEVINFO set =
      SetupDiGetClassDevsW(&GUID_DEVINTERFACE_USBPRINT, nullptr, nullptr, DIGCF_DEVICEINTERFACE | DIGCF_PRESENT);
  if (set == INVALID_HANDLE_VALUE) {
    TraceLine(L"SetupDiGetClassDevs Error %u", GetLastError());
    return 0;
  }
  int index = 0;
  for (;; ++index) {
    SP_DEVICE_INTERFACE_DATA data{};
    data.cbSize = sizeof data;
    if (!SetupDiEnumDeviceInterfaces(set, nullptr, &GUID_DEVINTERFACE_USBPRINT, static_cast<DWORD>(index), &data))
      break;
    DWORD needed = 0;
    // The first call only reports the size the detail needs.
    SetupDiGetDeviceInterfaceDetailW(set, &data, nullptr, 0, &needed, nullptr);
    if (needed < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) continue;
    std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[needed]());
    if (!buffer) continue;
    auto* detail = reinterpret_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_W>(buffer.get());
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
    if (!SetupDiGetDeviceInterfaceDetailW(set, &data, detail, needed, nullptr, nullptr)) break;
    const CString path = detail->DevicePath;
    if (!MatchesHardwareId(path)) continue;
    list.push_back({path, PortNameOf(set, data)});
  }
  SetupDiDestroyDeviceInfoList(set);
  // The count of interfaces enumerated, matched or not, not the number added to `list`.
  return index;
}

int PUSBHandle::Open(const CString& devicePath) {
  if (devicePath.IsEmpty()) return 0;
  // Any earlier handle is closed first; an empty path returns 0 and leaves the current handle
  // open.
  Close();
  m_path = devicePath;
  m_handle = CreateFileW(m_path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  if (m_handle == INVALID_HANDLE_VALUE) {
    WriteTrace(L"Failed to open up the usb port\n");
    return 0;
  }
  return 1;
}

void PUSBHandle::Close() {
  // Both the invalid value and null count as no handle; afterwards the handle is always the
  // invalid value.
  if (m_handle != INVALID_HANDLE_VALUE && m_handle != nullptr) CloseHandle(m_handle);
  m_handle = INVALID_HANDLE_VALUE;
}

BOOL PUSBHandle::Control(DWORD code, const void* input, DWORD inputSize, void* output, DWORD outputSize,
                         DWORD* returned) {
  OVERLAPPED overlapped{};
  // A manual-reset event, not yet signalled, made for this one request and closed before
  // returning; the result is DeviceIoControl's own.
  overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  const BOOL done =
      DeviceIoControl(m_handle, code, const_cast<void*>(input), inputSize, output, outputSize, returned, &overlapped);
  if (overlapped.hEvent != nullptr) CloseHandle(overlapped.hEvent);
  return done;
}
