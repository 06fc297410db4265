// Device-interface enumeration (SetupAPI): the present interfaces of a class,
// as the simulators publish them (platform/usb.h).
//
// A set is a snapshot taken by SetupDiGetClassDevsW: interfaces published or
// withdrawn later show in the next set. Detail reads follow Windows: the
// caller sets cbSize to the record's size; a call without a buffer, or with a
// buffer too small, fails with ERROR_INSUFFICIENT_BUFFER and gives the size
// needed; enumeration past the end fails with ERROR_NO_MORE_ITEMS.
#pragma once

#include <win/guid.h>
#include <win/registry.h>

using HDEVINFO = void*;

constexpr DWORD DIGCF_DEFAULT = 0x01;
constexpr DWORD DIGCF_PRESENT = 0x02;
constexpr DWORD DIGCF_ALLCLASSES = 0x04;
constexpr DWORD DIGCF_PROFILE = 0x08;
constexpr DWORD DIGCF_DEVICEINTERFACE = 0x10;

constexpr DWORD SPINT_ACTIVE = 0x1;

constexpr DWORD ERROR_INVALID_FLAGS = 1004;
constexpr DWORD ERROR_INVALID_USER_BUFFER = 1784;

struct SP_DEVINFO_DATA {
  DWORD cbSize;
  GUID ClassGuid;
  DWORD DevInst;
  ULONG_PTR Reserved;
};
using PSP_DEVINFO_DATA = SP_DEVINFO_DATA*;

struct SP_DEVICE_INTERFACE_DATA {
  DWORD cbSize;
  GUID InterfaceClassGuid;
  DWORD Flags;
  ULONG_PTR Reserved;
};
using PSP_DEVICE_INTERFACE_DATA = SP_DEVICE_INTERFACE_DATA*;

// A variable-length record: the path runs on past the declared one character.
struct SP_DEVICE_INTERFACE_DETAIL_DATA_W {
  DWORD cbSize;  // sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W), whatever the buffer's size
  WCHAR DevicePath[1];
};
using PSP_DEVICE_INTERFACE_DETAIL_DATA_W = SP_DEVICE_INTERFACE_DETAIL_DATA_W*;

// Interface classes of the USB drivers.
inline constexpr GUID GUID_DEVINTERFACE_USBPRINT = {
    0x28d78fad, 0x5a12, 0x11d1, {0xae, 0x5b, 0x00, 0x00, 0xf8, 0x03, 0xa8, 0xc2}};
inline constexpr GUID GUID_DEVINTERFACE_IMAGE = {
    0x6bdd1fc6, 0x810f, 0x11d0, {0xbe, 0xc7, 0x08, 0x00, 0x2b, 0xe2, 0x09, 0x2f}};

// The present interfaces of `classGuid` (DIGCF_DEVICEINTERFACE required;
// every published interface is present). `enumerator` and `parent` are
// accepted and not used. INVALID_HANDLE_VALUE on failure.
HDEVINFO SetupDiGetClassDevsW(const GUID* classGuid, LPCWSTR enumerator, HWND parent, DWORD flags);
BOOL SetupDiDestroyDeviceInfoList(HDEVINFO set);

// The interface at `index` of `classGuid` in the set; `deviceInfo` must be null.
BOOL SetupDiEnumDeviceInterfaces(HDEVINFO set, PSP_DEVINFO_DATA deviceInfo, const GUID* classGuid, DWORD index,
                                 PSP_DEVICE_INTERFACE_DATA interfaceData);
// The interface's device path, the name CreateFileW opens. `deviceInfo`, when
// given (cbSize set), receives the interface's device.
BOOL SetupDiGetDeviceInterfaceDetailW(HDEVINFO set, PSP_DEVICE_INTERFACE_DATA interfaceData,
                                      PSP_DEVICE_INTERFACE_DETAIL_DATA_W detail, DWORD detailSize, LPDWORD requiredSize,
                                      PSP_DEVINFO_DATA deviceInfo);
// The device instance identifier of the device that `deviceInfo` (filled by
// SetupDiGetDeviceInterfaceDetailW) names, as Windows forms it from the
// interface's path: "USB\VID_1C4E&PID_0463&MI_01\6&1A2B3C4D&0&0001", upper
// case. ERROR_INSUFFICIENT_BUFFER (with the size needed) when it does not fit.
BOOL SetupDiGetDeviceInstanceIdW(HDEVINFO set, PSP_DEVINFO_DATA deviceInfo, LPWSTR id, DWORD idSize,
                                 LPDWORD requiredSize);
// The interface's "Device Parameters" registry key; INVALID_HANDLE_VALUE (as
// an HKEY) with the last error set when the interface has none.
HKEY SetupDiOpenDeviceInterfaceRegKey(HDEVINFO set, PSP_DEVICE_INTERFACE_DATA interfaceData, DWORD reserved,
                                      REGSAM access);
