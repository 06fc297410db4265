// Interface sets: a snapshot of the present interfaces of one class.
#include "interfaces.h"

#include <win/setupapi.h>

#include <cstddef>
#include <cstring>
#include <cwctype>
#include <mutex>
#include <set>

namespace {

using platform::usb::InterfaceClass;

struct InterfaceSet {
  GUID classGuid;
  std::vector<platform::usb::PresentInterface> interfaces;
};

// The live sets, so that a stale or foreign HDEVINFO fails cleanly.
struct Sets {
  std::mutex mutex;
  std::set<InterfaceSet*> live;
};
Sets& sets() {
  static auto* s = new Sets;
  return *s;
}

// Runs `use` on the set behind `handle`, under the sets' lock; FALSE with
// ERROR_INVALID_HANDLE when there is none.
template <class Use>
BOOL withSet(HDEVINFO handle, Use use) {
  std::lock_guard lock(sets().mutex);
  auto found = sets().live.find(static_cast<InterfaceSet*>(handle));
  if (found == sets().live.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return use(**found);
}

std::optional<InterfaceClass> classOf(const GUID& guid) {
  if (guid == GUID_DEVINTERFACE_USBPRINT) return InterfaceClass::Printer;
  if (guid == GUID_DEVINTERFACE_IMAGE) return InterfaceClass::StillImage;
  return std::nullopt;
}

// The interface an SP_DEVICE_INTERFACE_DATA of this set names (its Reserved
// field holds the index), or null with the last error set.
const platform::usb::PresentInterface* interfaceOf(const InterfaceSet& set, const SP_DEVICE_INTERFACE_DATA* data) {
  if (!data || data->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA)) {
    SetLastError(ERROR_INVALID_USER_BUFFER);
    return nullptr;
  }
  if (data->Reserved >= set.interfaces.size() || !(data->InterfaceClassGuid == set.classGuid)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return &set.interfaces[data->Reserved];
}

}  // namespace

HDEVINFO SetupDiGetClassDevsW(const GUID* classGuid, LPCWSTR, HWND, DWORD flags) {
  if (!(flags & DIGCF_DEVICEINTERFACE) || (flags & DIGCF_ALLCLASSES) || !classGuid) {
    SetLastError(ERROR_INVALID_FLAGS);
    return INVALID_HANDLE_VALUE;
  }
  auto* set = new InterfaceSet{*classGuid, {}};
  // A class no driver of ours publishes has no interfaces: an empty set.
  if (auto kind = classOf(*classGuid)) set->interfaces = platform::usb::presentInterfaces(*kind);
  std::lock_guard lock(sets().mutex);
  sets().live.insert(set);
  return set;
}

BOOL SetupDiDestroyDeviceInfoList(HDEVINFO handle) {
  std::lock_guard lock(sets().mutex);
  auto* set = static_cast<InterfaceSet*>(handle);
  if (!sets().live.erase(set)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  delete set;
  return TRUE;
}

BOOL SetupDiEnumDeviceInterfaces(HDEVINFO handle, PSP_DEVINFO_DATA deviceInfo, const GUID* classGuid, DWORD index,
                                 PSP_DEVICE_INTERFACE_DATA data) {
  return withSet(handle, [&](InterfaceSet& set) -> BOOL {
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
    data->Reserved = index;
    return TRUE;
  });
}

BOOL SetupDiGetDeviceInterfaceDetailW(HDEVINFO handle, PSP_DEVICE_INTERFACE_DATA data,
                                      PSP_DEVICE_INTERFACE_DETAIL_DATA_W detail, DWORD detailSize, LPDWORD requiredSize,
                                      PSP_DEVINFO_DATA deviceInfo) {
  return withSet(handle, [&](InterfaceSet& set) -> BOOL {
    const auto* interface = interfaceOf(set, data);
    if (!interface) return FALSE;
    const std::wstring& path = interface->devicePath;
    const std::size_t needed =
        offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath) + (path.size() + 1) * sizeof(WCHAR);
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
    if (deviceInfo) {
      if (deviceInfo->cbSize != sizeof(SP_DEVINFO_DATA)) {
        SetLastError(ERROR_INVALID_USER_BUFFER);
        return FALSE;
      }
      deviceInfo->ClassGuid = set.classGuid;
      deviceInfo->DevInst = static_cast<DWORD>(data->Reserved + 1);
      deviceInfo->Reserved = data->Reserved;
    }
    std::memcpy(detail->DevicePath, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
    return TRUE;
  });
}

BOOL SetupDiGetDeviceInstanceIdW(HDEVINFO handle, PSP_DEVINFO_DATA deviceInfo, LPWSTR id, DWORD idSize,
                                 LPDWORD requiredSize) {
  return withSet(handle, [&](InterfaceSet& set) -> BOOL {
    if (!deviceInfo || deviceInfo->cbSize != sizeof(SP_DEVINFO_DATA) || deviceInfo->Reserved >= set.interfaces.size()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    // \\?\usb#vid_..&pid_..&mi_01#instance#{class} names USB\VID_..&PID_..&MI_01\INSTANCE.
    std::wstring path = set.interfaces[deviceInfo->Reserved].devicePath;
    if (path.rfind(L"\\\\?\\", 0) == 0) path.erase(0, 4);
    if (const std::size_t classPart = path.rfind(L"#{"); classPart != std::wstring::npos) path.resize(classPart);
    for (wchar_t& c : path) c = c == L'#' ? L'\\' : static_cast<wchar_t>(std::towupper(c));
    if (requiredSize) *requiredSize = static_cast<DWORD>(path.size() + 1);
    if (!id || idSize < path.size() + 1) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    std::memcpy(id, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
    return TRUE;
  });
}

HKEY SetupDiOpenDeviceInterfaceRegKey(HDEVINFO handle, PSP_DEVICE_INTERFACE_DATA data, DWORD, REGSAM access) {
  HKEY key = reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE);
  withSet(handle, [&](InterfaceSet& set) -> BOOL {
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
