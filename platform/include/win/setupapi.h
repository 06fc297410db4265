// SetupAPI: device-interface enumeration (the present interfaces of a class,
// as the simulators publish them, platform/usb.h), the devices of the device
// tree with their properties and removal (platform/pnp.h), and INF files.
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

// With DIGCF_DEVICEINTERFACE: the present interfaces of `classGuid` (every
// published interface is present), and as devices (SetupDiEnumDeviceInfo)
// the tree's devices that have interfaces of that class. Without it: the
// tree's devices of the setup class `classGuid`, or of every class with
// DIGCF_ALLCLASSES. DIGCF_PRESENT leaves out the devices not connected now.
// `enumerator` and `parent` are accepted and not used. INVALID_HANDLE_VALUE
// with ERROR_INVALID_FLAGS when neither a class nor DIGCF_ALLCLASSES is given.
HDEVINFO SetupDiGetClassDevsW(const GUID* classGuid, LPCWSTR enumerator, HWND parent, DWORD flags);
// The same on a named machine: only the local one (null or empty name) is
// served (ERROR_INVALID_MACHINENAME otherwise); `existingSet` must be null.
HDEVINFO SetupDiGetClassDevsExW(const GUID* classGuid, LPCWSTR enumerator, HWND parent, DWORD flags,
                                HDEVINFO existingSet, LPCWSTR machineName, PVOID reserved);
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

// --- Devices of the device tree -------------------------------------------------

constexpr DWORD ERROR_INVALID_MACHINENAME = 1141;
constexpr DWORD ERROR_NO_SUCH_DEVINST = 0xE000020B;
constexpr DWORD ERROR_NO_DRIVER_SELECTED = 0xE0000203;
constexpr DWORD ERROR_NO_CLASSINSTALL_PARAMS = 0xE0000215;

constexpr DWORD SPDRP_DEVICEDESC = 0x00;
constexpr DWORD SPDRP_HARDWAREID = 0x01;
constexpr DWORD SPDRP_CLASS = 0x07;
constexpr DWORD SPDRP_CLASSGUID = 0x08;

// Device installation functions of the class installer.
using DI_FUNCTION = UINT;
constexpr DI_FUNCTION DIF_REMOVE = 0x05;
constexpr DWORD DI_REMOVEDEVICE_GLOBAL = 0x1;
constexpr DWORD DI_REMOVEDEVICE_CONFIGSPECIFIC = 0x2;

// The setup class of USB controllers, hubs and composite devices' functions.
inline constexpr GUID GUID_DEVCLASS_USB = {
    0x36fc9e60, 0xc465, 0x11cf, {0x80, 0x56, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

struct SP_DEVINFO_LIST_DETAIL_DATA_W {
  DWORD cbSize;
  GUID ClassGuid;
  HANDLE RemoteMachineHandle;
  WCHAR RemoteMachineName[MAX_PATH + 3];
};
using PSP_DEVINFO_LIST_DETAIL_DATA_W = SP_DEVINFO_LIST_DETAIL_DATA_W*;

struct SP_CLASSINSTALL_HEADER {
  DWORD cbSize;
  DI_FUNCTION InstallFunction;
};
using PSP_CLASSINSTALL_HEADER = SP_CLASSINSTALL_HEADER*;

struct SP_REMOVEDEVICE_PARAMS {
  SP_CLASSINSTALL_HEADER ClassInstallHeader;
  DWORD Scope;
  DWORD HwProfile;
};

// The device at `index` of the set; ERROR_NO_MORE_ITEMS past the end.
BOOL SetupDiEnumDeviceInfo(HDEVINFO set, DWORD index, PSP_DEVINFO_DATA deviceInfo);
// The set's class (zero for a set of every class) and machine (the local one: empty).
BOOL SetupDiGetDeviceInfoListDetailW(HDEVINFO set, PSP_DEVINFO_LIST_DETAIL_DATA_W detail);
// A property of a device: DEVICEDESC and CLASS (REG_SZ), HARDWAREID
// (REG_MULTI_SZ), CLASSGUID (REG_SZ, braced). Sizes count bytes; a buffer too
// small fails with ERROR_INSUFFICIENT_BUFFER and the size needed; a property
// the device does not have (CLASS before a driver is installed) fails with
// ERROR_INVALID_DATA.
BOOL SetupDiGetDeviceRegistryPropertyW(HDEVINFO set, PSP_DEVINFO_DATA deviceInfo, DWORD property,
                                       LPDWORD propertyRegDataType, LPBYTE buffer, DWORD bufferSize,
                                       LPDWORD requiredSize);
// Keeps the parameters of the next class-installer call for the device
// (DIF_REMOVE: an SP_REMOVEDEVICE_PARAMS). Null parameters clear them.
BOOL SetupDiSetClassInstallParamsW(HDEVINFO set, PSP_DEVINFO_DATA deviceInfo, PSP_CLASSINSTALL_HEADER params,
                                   DWORD paramsSize);
// DIF_REMOVE removes the device from the tree (global scope; the parameters
// must have been set); other functions fail with ERROR_INVALID_PARAMETER.
BOOL SetupDiCallClassInstaller(DI_FUNCTION function, HDEVINFO set, PSP_DEVINFO_DATA deviceInfo);

// --- INF files ------------------------------------------------------------------------
//
// An INF is read whole when it is opened: UTF-16LE after a byte-order mark,
// the ANSI code page otherwise. Sections are "[name]" lines (names compared
// without regard to case; sections of one name are joined); ';' outside
// quotes starts a comment; a '\' at a line's end continues it on the next.
// A line is "key = field, field..." or just "field, field..."; a line of one
// field without a key has that field as its key too. Each field is trimmed,
// "%name%" is replaced by the [Strings] value of that name ("%%" by '%',
// an unknown name stays as written) and double quotes are removed ("" inside
// quotes is one quote).

using HINF = void*;
struct INFCONTEXT {
  PVOID Inf;
  PVOID CurrentInf;
  UINT Section;
  UINT Line;
};
using PINFCONTEXT = INFCONTEXT*;

constexpr DWORD INF_STYLE_OLDNT = 0x1;
constexpr DWORD INF_STYLE_WIN4 = 0x2;

constexpr DWORD ERROR_EXPECTED_SECTION_NAME = 0xE0000000;
constexpr DWORD ERROR_BAD_SECTION_NAME_LINE = 0xE0000001;
constexpr DWORD ERROR_SECTION_NAME_TOO_LONG = 0xE0000002;
constexpr DWORD ERROR_WRONG_INF_STYLE = 0xE0000100;
constexpr DWORD ERROR_SECTION_NOT_FOUND = 0xE0000101;
constexpr DWORD ERROR_LINE_NOT_FOUND = 0xE0000102;
constexpr DWORD ERROR_CLASS_MISMATCH = 0xE0000201;
constexpr DWORD ERROR_INF_IN_USE_BY_DEVICES = 0xE000023D;

// Opens an INF: a name without a folder is looked for in the Windows INF
// folder. INF_STYLE_WIN4 needs a [Version] section whose Signature is
// "$Windows NT$", "$Chicago$" or "$Windows 95$" (ERROR_WRONG_INF_STYLE);
// `infClass`, when given, must equal [Version] Class (ERROR_CLASS_MISMATCH).
// A line before any section, or a section line without its ']', fails the
// open with its line number (from 1) in *errorLine. INVALID_HANDLE_VALUE on
// failure, with the error in the last error.
HINF SetupOpenInfFileW(LPCWSTR fileName, LPCWSTR infClass, DWORD infStyle, UINT* errorLine);
void SetupCloseInfFile(HINF inf);
// The first line of a section, or its first line with the key (compared
// without regard to case) when `key` is given. ERROR_SECTION_NOT_FOUND or
// ERROR_LINE_NOT_FOUND.
BOOL SetupFindFirstLineW(HINF inf, LPCWSTR section, LPCWSTR key, PINFCONTEXT context);
// The line after the context's in its section (`out` may be `in`); ERROR_LINE_NOT_FOUND at the end.
BOOL SetupFindNextLine(const INFCONTEXT* in, PINFCONTEXT out);
// The lines of a section; -1 when there is no such section.
LONG SetupGetLineCountW(HINF inf, LPCWSTR section);
BOOL SetupGetLineByIndexW(HINF inf, LPCWSTR section, DWORD index, PINFCONTEXT context);
// The fields of the context's line, its key not counted.
DWORD SetupGetFieldCount(const INFCONTEXT* context);
// Field `index` of the line (0: its key, empty when it has none). Sizes count
// characters with the terminator; a null buffer of size 0 asks only for the
// size; a buffer too small fails with ERROR_INSUFFICIENT_BUFFER;
// ERROR_INVALID_PARAMETER past the last field.
BOOL SetupGetStringFieldW(const INFCONTEXT* context, DWORD index, LPWSTR buffer, DWORD bufferSize,
                          LPDWORD requiredSize);
// The line's fields joined by ','. The line is the context's, or (null
// context) the first with `key` in `section` of `inf`. Sizes as above.
BOOL SetupGetLineTextW(const INFCONTEXT* context, HINF inf, LPCWSTR section, LPCWSTR key, LPWSTR buffer,
                       DWORD bufferSize, LPDWORD requiredSize);

// --- The driver store ----------------------------------------------------------------

constexpr DWORD SUOI_FORCEDELETE = 0x1;

// Removes a package ("oem3.inf") from the store; one that a device uses is
// removed only with SUOI_FORCEDELETE (ERROR_INF_IN_USE_BY_DEVICES). A name
// with a folder, or not of the form oem<N>.inf, fails with
// ERROR_INVALID_PARAMETER; a package that is not there with ERROR_FILE_NOT_FOUND.
BOOL SetupUninstallOEMInfW(LPCWSTR infFileName, DWORD flags, PVOID reserved);

// Runs an install section of an INF, as "rundll32 setupapi.dll,InstallHinfSection"
// does: `commandLine` is "<section> <mode> <INF path>" (the path the rest of
// the text, blanks included, or one entry in double quotes). Of the section's directives, DelFiles (the
// files of the sections it names, each in the folder [DestinationDirs] gives
// it or DefaultDestDir) is carried out; the others are passed over.
void InstallHinfSectionW(HWND window, HINSTANCE instance, LPCWSTR commandLine, INT show);
