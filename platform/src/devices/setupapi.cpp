// Device-information sets: a snapshot of the present interfaces of one
// class, and of the device tree's devices that the set asks for.
#include "interfaces.h"

#include "../core/guid_text.h"
#include "../core/live_objects.h"
#include "../pnp/tree.h"

#include <platform/files.h>
#include <win/setupapi.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <cwctype>
#include <map>

namespace {

using platform::usb::InterfaceClass;

// One set per HDEVINFO, taken once by SetupDiGetClassDevsW and never refreshed. An
// SP_DEVICE_INTERFACE_DATA names an entry of `interfaces` by its index in Reserved. An
// SP_DEVINFO_DATA from SetupDiEnumDeviceInfo names an entry of `devices` by its index with
// kDeviceMark added.
struct InterfaceSet {
  GUID classGuid;  // zero for a set of every class
  std::vector<platform::usb::PresentInterface> interfaces;
  std::vector<platform::pnp::detail::Node> devices;
  // The class-install parameters set for each device, by its place in the set.
  std::map<std::size_t, SP_REMOVEDEVICE_PARAMS> removeParams;
};

// A device's SP_DEVINFO_DATA from SetupDiEnumDeviceInfo carries its place in
// the set in Reserved, marked, so that it is not taken for an interface's.
constexpr ULONG_PTR kDeviceMark = ULONG_PTR{1} << 31;

// The live sets, so that a stale or foreign HDEVINFO fails cleanly: each call
// on a set runs under the sets' lock (sets().call), FALSE with
// ERROR_INVALID_HANDLE when the handle is none of them.
platform::LiveObjects<InterfaceSet>& sets() {
  // Allocated once and never freed, so the registry of sets outlives the destruction of other
  // static objects.
  static auto* live = new platform::LiveObjects<InterfaceSet>;
  return *live;
}

// Only these two classes have interfaces listed; any other GUID gives nothing, and
// SetupDiGetClassDevsW then lists no interfaces for it.
std::optional<InterfaceClass> classOf(const GUID& guid) {
  if (guid == GUID_DEVINTERFACE_USBPRINT) return InterfaceClass::Printer;
  if (guid == GUID_DEVINTERFACE_IMAGE) return InterfaceClass::StillImage;
  return std::nullopt;
}

// The interface an SP_DEVICE_INTERFACE_DATA of this set names (its Reserved
// field holds the index), or null with the last error set.
const platform::usb::PresentInterface* interfaceOf(const InterfaceSet& set, const SP_DEVICE_INTERFACE_DATA* data) {
  // cbSize is checked before Reserved is read, so a caller's struct of another layout is refused
  // rather than misread.
  if (!data || data->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA)) {
    SetLastError(ERROR_INVALID_USER_BUFFER);
    return nullptr;
  }
  // An all-classes set holds no interfaces, so every interface data fails here for it. A device's
  // marked Reserved is always beyond the list and fails too.
  if (data->Reserved >= set.interfaces.size() || !(data->InterfaceClassGuid == set.classGuid)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return &set.interfaces[data->Reserved];
}

}  // namespace

HDEVINFO SetupDiGetClassDevsW(const GUID* classGuid, LPCWSTR, HWND, DWORD flags) {
  const bool allClasses = flags & DIGCF_ALLCLASSES;
  // Without DIGCF_ALLCLASSES the GUID is dereferenced below, so it must be given.
  if (!allClasses && !classGuid) {
    SetLastError(ERROR_INVALID_FLAGS);
    return INVALID_HANDLE_VALUE;
  }
  // Both listing failures report the errno of the failed read as a Windows error and create no
  // set.
  const auto unreadable = [] {
    SetLastError(platform::errorFromErrno(errno));
    return INVALID_HANDLE_VALUE;
  };
  const bool interfaces = flags & DIGCF_DEVICEINTERFACE;
  std::vector<platform::usb::PresentInterface> present;
  // A class no driver of ours publishes has no interfaces: an empty list.
  if (interfaces && !allClasses)
    if (auto kind = classOf(*classGuid)) {
      // Interfaces are listed only for a single class asked for with DIGCF_DEVICEINTERFACE; an
      // all-classes set gets devices only.
      auto listed = platform::usb::presentInterfaces(*kind);
      if (!listed) return unreadable();
      present = std::move(*listed);
    }
  // The device tree is read even for an interface set, and a failure to read it fails the whole
  // call.
  auto nodes = platform::pnp::detail::nodes();
  if (!nodes) return unreadable();
  // The set is owned by the live registry once added below; SetupDiDestroyDeviceInfoList frees it.
  auto* set = new InterfaceSet{allClasses ? GUID{} : *classGuid, std::move(present), {}, {}};
  for (auto& node : *nodes) {
    const auto& device = node.device;
    if ((flags & DIGCF_PRESENT) && !device.present) continue;
    // `allClasses` is tested first, so `*classGuid` is never read when it may be null. With
    // DIGCF_DEVICEINTERFACE a device counts when it lists the class among its interface classes;
    // otherwise its own setup class must equal it.
    const bool inClass = allClasses || (interfaces ? std::ranges::find(device.interfaceClasses, *classGuid) !=
                                                         device.interfaceClasses.end()
                                                   : device.classGuid == *classGuid);
    // Nodes are moved out, since the snapshot in `nodes` is not used again.
    if (inClass) set->devices.push_back(std::move(node));
  }
  return sets().add(set);
}

// Only the local machine and a fresh set are supported. `enumerator` and `parent` are passed on
// but not used by SetupDiGetClassDevsW.
HDEVINFO SetupDiGetClassDevsExW(const GUID* classGuid, LPCWSTR enumerator, HWND parent, DWORD flags,
                                HDEVINFO existingSet, LPCWSTR machineName, PVOID) {
  if (machineName && *machineName) {
    SetLastError(ERROR_INVALID_MACHINENAME);
    return INVALID_HANDLE_VALUE;
  }
  if (existingSet) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  return SetupDiGetClassDevsW(classGuid, enumerator, parent, flags);
}

// Fails for a handle never made or already destroyed.
BOOL SetupDiDestroyDeviceInfoList(HDEVINFO handle) {
  if (sets().destroy(handle)) return TRUE;
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

// Only the whole set is enumerated; filtering by device is refused. Callers step `index` from 0
// until ERROR_NO_MORE_ITEMS. A GUID other than the set's gives that error at once.
BOOL SetupDiEnumDeviceInterfaces(HDEVINFO handle, PSP_DEVINFO_DATA deviceInfo, const GUID* classGuid, DWORD index,
                                 PSP_DEVICE_INTERFACE_DATA data) {
  return sets().call(handle, [&](InterfaceSet& set) -> BOOL {
    if (deviceInfo || !classGuid || !data) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    if (data->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA)) {
      SetLastError(ERROR_INVALID_USER_BUFFER);
      return FALSE;
    }
    if (!(*classGuid == set.classGuid) || index >= set.interfaces.size()) {
      SetLastError(ERROR_NO_MORE_ITEMS);
      return FALSE;
    }
    data->InterfaceClassGuid = set.classGuid;
    data->Flags = SPINT_ACTIVE;
    // interfaceOf reads this index back in the detail and registry-key calls.
    data->Reserved = index;
    return TRUE;
  });
}

// Callers usually call twice: once with no buffer to learn the size, then with a buffer of that
// size.
BOOL SetupDiGetDeviceInterfaceDetailW(HDEVINFO handle, PSP_DEVICE_INTERFACE_DATA data,
                                      PSP_DEVICE_INTERFACE_DETAIL_DATA_W detail, DWORD detailSize, LPDWORD requiredSize,
                                      PSP_DEVINFO_DATA deviceInfo) {
  return sets().call(handle, [&](InterfaceSet& set) -> BOOL {
    const auto* interface = interfaceOf(set, data);
    if (!interface) return FALSE;
    const std::wstring& path = interface->devicePath;
    // For a 40-character path this is the offset of DevicePath plus 41 × sizeof(WCHAR) bytes,
    // since the terminator is counted.
    const std::size_t needed =
        offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath) + (path.size() + 1) * sizeof(WCHAR);
    // The size is reported before any buffer check, so the sizing call with a null buffer and zero
    // size learns it.
    if (requiredSize) *requiredSize = static_cast<DWORD>(needed);
    if (!detail && detailSize != 0) {
      SetLastError(ERROR_INVALID_USER_BUFFER);
      return FALSE;
    }
    if (detail && detail->cbSize != sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) {
      SetLastError(ERROR_INVALID_USER_BUFFER);
      return FALSE;
    }
    if (!detail || detailSize < needed) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    // The SP_DEVINFO_DATA is filled only once the detail itself fits.
    if (deviceInfo) {
      if (deviceInfo->cbSize != sizeof(SP_DEVINFO_DATA)) {
        SetLastError(ERROR_INVALID_USER_BUFFER);
        return FALSE;
      }
      deviceInfo->ClassGuid = set.classGuid;
      // The interface's index plus one, so DevInst is never 0.
      deviceInfo->DevInst = static_cast<DWORD>(data->Reserved + 1);
      // The index is stored without kDeviceMark, so deviceOf refuses this data;
      // SetupDiGetDeviceInstanceIdW accepts it.
      deviceInfo->Reserved = data->Reserved;
    }
    std::memcpy(detail->DevicePath, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
    return TRUE;
  });
}

// Expects an SP_DEVINFO_DATA filled by SetupDiGetDeviceInterfaceDetailW, whose Reserved is an
// interface's index.
BOOL SetupDiGetDeviceInstanceIdW(HDEVINFO handle, PSP_DEVINFO_DATA deviceInfo, LPWSTR id, DWORD idSize,
                                 LPDWORD requiredSize) {
  return sets().call(handle, [&](InterfaceSet& set) -> BOOL {
    if (!deviceInfo || deviceInfo->cbSize != sizeof(SP_DEVINFO_DATA) || deviceInfo->Reserved >= set.interfaces.size()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    // \\?\usb#vid_..&pid_..&mi_01#instance#{class} names USB\VID_..&PID_..&MI_01\INSTANCE.
    std::wstring path = set.interfaces[deviceInfo->Reserved].devicePath;
    if (path.rfind(L"\\\\?\\", 0) == 0) path.erase(0, 4);
    // Everything from the last "#{" on is cut, which drops the class GUID. For example,
    // usb#vid_1234&pid_5678#abc#{…} becomes USB\VID_1234&PID_5678\ABC after the next line.
    if (const std::size_t classPart = path.rfind(L"#{"); classPart != std::wstring::npos) path.resize(classPart);
    for (wchar_t& c : path) c = c == L'#' ? L'\\' : static_cast<wchar_t>(std::towupper(c));
    // Counted in characters, terminator included, unlike the byte counts of the other calls.
    if (requiredSize) *requiredSize = static_cast<DWORD>(path.size() + 1);
    if (!id || idSize < path.size() + 1) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    std::memcpy(id, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
    return TRUE;
  });
}

// Returns INVALID_HANDLE_VALUE as an HKEY on any failure. The last error comes from the registry
// call, from interfaceOf, or, for an unknown set, from sets().call.
HKEY SetupDiOpenDeviceInterfaceRegKey(HDEVINFO handle, PSP_DEVICE_INTERFACE_DATA data, DWORD, REGSAM access) {
  HKEY key = reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE);
  sets().call(handle, [&](InterfaceSet& set) -> BOOL {
    const auto* interface = interfaceOf(set, data);
    if (!interface) return FALSE;
    const std::wstring path = platform::usb::detail::parametersKey(interface->kind, interface->devicePath);
    HKEY opened = nullptr;
    const LSTATUS status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, access, &opened);
    if (status != ERROR_SUCCESS) {
      SetLastError(static_cast<DWORD>(status));
      return FALSE;
    }
    key = opened;
    return TRUE;
  });
  return key;
}

namespace {

// The device an SP_DEVINFO_DATA of SetupDiEnumDeviceInfo names in this set,
// with its place, or nothing with the last error set.
std::optional<std::size_t> deviceOf(const InterfaceSet& set, const SP_DEVINFO_DATA* data) {
  // Only data whose Reserved carries kDeviceMark names a device.
  if (!data || data->cbSize != sizeof(SP_DEVINFO_DATA)) {
    SetLastError(ERROR_INVALID_USER_BUFFER);
    return std::nullopt;
  }
  // For example, Reserved of kDeviceMark | 3 gives place 3.
  const ULONG_PTR place = data->Reserved & ~kDeviceMark;
  if (!(data->Reserved & kDeviceMark) || place >= set.devices.size()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return std::nullopt;
  }
  return place;
}

// An empty result means the property is unsupported or has no value; the caller reports
// ERROR_INVALID_DATA. A device with no hardware ids gets that result too.
std::vector<std::wstring> propertyStrings(const platform::pnp::Device& device, DWORD property, bool& multi) {
  multi = false;
  switch (property) {
    case SPDRP_DEVICEDESC:
      return {device.description};
    case SPDRP_HARDWAREID:
      multi = true;
      return device.hardwareIds;
    case SPDRP_CLASS:
      if (device.className.empty()) return {};
      return {device.className};
    case SPDRP_CLASSGUID:
      if (device.className.empty()) return {};
      return {platform::detail::guidText(device.classGuid)};
    default:
      return {};
  }
}

}  // namespace

// Each index in 0..devices.size()-1 names one device; ERROR_NO_MORE_ITEMS ends the walk.
BOOL SetupDiEnumDeviceInfo(HDEVINFO handle, DWORD index, PSP_DEVINFO_DATA deviceInfo) {
  return sets().call(handle, [&](InterfaceSet& set) -> BOOL {
    if (!deviceInfo || deviceInfo->cbSize != sizeof(SP_DEVINFO_DATA)) {
      SetLastError(ERROR_INVALID_USER_BUFFER);
      return FALSE;
    }
    if (index >= set.devices.size()) {
      SetLastError(ERROR_NO_MORE_ITEMS);
      return FALSE;
    }
    deviceInfo->ClassGuid = set.devices[index].device.classGuid;
    deviceInfo->DevInst = static_cast<DWORD>(set.devices[index].node);
    // The mark keeps this data apart from an interface's index in interfaceOf and deviceOf.
    deviceInfo->Reserved = kDeviceMark | index;
    return TRUE;
  });
}

// Sets are always local, so no remote machine is reported.
BOOL SetupDiGetDeviceInfoListDetailW(HDEVINFO handle, PSP_DEVINFO_LIST_DETAIL_DATA_W detail) {
  return sets().call(handle, [&](InterfaceSet& set) -> BOOL {
    if (!detail || detail->cbSize != sizeof(SP_DEVINFO_LIST_DETAIL_DATA_W)) {
      SetLastError(ERROR_INVALID_USER_BUFFER);
      return FALSE;
    }
    detail->ClassGuid = set.classGuid;
    detail->RemoteMachineHandle = nullptr;
    detail->RemoteMachineName[0] = L'\0';
    return TRUE;
  });
}

BOOL SetupDiGetDeviceRegistryPropertyW(HDEVINFO handle, PSP_DEVINFO_DATA deviceInfo, DWORD property,
                                       LPDWORD propertyRegDataType, LPBYTE buffer, DWORD bufferSize,
                                       LPDWORD requiredSize) {
  return sets().call(handle, [&](InterfaceSet& set) -> BOOL {
    const auto place = deviceOf(set, deviceInfo);
    if (!place) return FALSE;
    bool multi = false;
    const auto strings = propertyStrings(set.devices[*place].device, property, multi);
    if (strings.empty()) {
      SetLastError(ERROR_INVALID_DATA);
      return FALSE;
    }
    std::wstring data;
    // Each string ends with its own NUL; a multi-string gets one more. Hardware ids {"A","BC"}
    // give "A\0BC\0\0": six characters, or 12 bytes.
    for (const auto& text : strings) data += text + L'\0';
    if (multi) data += L'\0';
    const DWORD needed = static_cast<DWORD>(data.size() * sizeof(WCHAR));
    if (requiredSize) *requiredSize = needed;
    if (propertyRegDataType) *propertyRegDataType = multi ? REG_MULTI_SZ : REG_SZ;
    if (!buffer || bufferSize < needed) {
      // A null buffer with a nonzero size is a caller error; otherwise the buffer is too small,
      // and `requiredSize` already holds the size.
      SetLastError(!buffer && bufferSize ? ERROR_INVALID_USER_BUFFER : ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    std::memcpy(buffer, data.data(), needed);
    return TRUE;
  });
}

// Only DIF_REMOVE parameters are kept, one per device place; a later call replaces them, and null
// params clear them.
BOOL SetupDiSetClassInstallParamsW(HDEVINFO handle, PSP_DEVINFO_DATA deviceInfo, PSP_CLASSINSTALL_HEADER params,
                                   DWORD paramsSize) {
  return sets().call(handle, [&](InterfaceSet& set) -> BOOL {
    const auto place = deviceOf(set, deviceInfo);
    if (!place) return FALSE;
    if (!params) {
      set.removeParams.erase(*place);
      return TRUE;
    }
    if (params->cbSize != sizeof(SP_CLASSINSTALL_HEADER) || params->InstallFunction != DIF_REMOVE ||
        paramsSize != sizeof(SP_REMOVEDEVICE_PARAMS)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    // The header is the first member of SP_REMOVEDEVICE_PARAMS, and `paramsSize` was checked to be
    // the whole struct, so all of it is copied.
    set.removeParams[*place] = *reinterpret_cast<const SP_REMOVEDEVICE_PARAMS*>(params);
    return TRUE;
  });
}

// The removal needs parameters stored earlier by SetupDiSetClassInstallParamsW for the same device
// place in this set.
BOOL SetupDiCallClassInstaller(DI_FUNCTION function, HDEVINFO handle, PSP_DEVINFO_DATA deviceInfo) {
  return sets().call(handle, [&](InterfaceSet& set) -> BOOL {
    const auto place = deviceOf(set, deviceInfo);
    if (!place) return FALSE;
    if (function != DIF_REMOVE) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    const auto params = set.removeParams.find(*place);
    if (params == set.removeParams.end()) {
      SetLastError(ERROR_NO_CLASSINSTALL_PARAMS);
      return FALSE;
    }
    // A configuration-specific removal of hardware profile 0 removes the device as a global one does.
    if (params->second.Scope != DI_REMOVEDEVICE_GLOBAL && params->second.Scope != DI_REMOVEDEVICE_CONFIGSPECIFIC) {
      // Any other scope value is refused without touching the device.
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    // The device is removed by its instance id; the set's snapshot still holds its node
    // afterwards.
    return platform::pnp::removeDevice(set.devices[*place].device.instanceId) ? TRUE : FALSE;
  });
}
