#include "PrinterResolution.h"

#include <Src/UsbInterfaces.h>

#include <win/files.h>
#include <win/profile.h>
#include <win/registry.h>
#include <win/text.h>

#include <array>
#include <optional>

namespace {

constexpr const wchar_t* kInternetPortsKey =
    L"SYSTEM\\CurrentControlSet\\Control\\Print\\Providers\\Internet Print Provider\\Ports";
constexpr const wchar_t* kMonitorPortKeys[] = {
    L"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Standard TCP/IP Port\\Ports",
    L"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\LPR Port\\Ports",
};
// Subkey names are read up to this length; a value of a port up to this many
// characters with its terminator.
constexpr DWORD kKeyNameChars = 256;
constexpr DWORD kValueChars = 128;

class Key {
 public:
  Key(HKEY root, const wchar_t* path) {
    if (RegOpenKeyExW(root, path, 0, KEY_READ, &key_) != ERROR_SUCCESS) key_ = nullptr;
  }
  ~Key() {
    if (key_) RegCloseKey(key_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  explicit operator bool() const { return key_ != nullptr; }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

// Whether the key has a subkey named exactly like the port (the registry
// itself compares names without regard to case). A name longer than the
// buffer is no port's; any other failure (the key deleted since it was
// opened, the hive unreadable) ends the search, as it would answer the same
// for every index.
bool hasPortSubkey(const Key& ports, const CString& portName) {
  std::array<wchar_t, kKeyNameChars + 1> name{};
  for (DWORD index = 0;; ++index) {
    DWORD length = kKeyNameChars;
    const LSTATUS status = RegEnumKeyExW(ports.get(), index, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_MORE_DATA) continue;
    if (status != ERROR_SUCCESS) return false;
    if (portName == name.data()) return true;
  }
}

std::optional<CString> readText(const Key& key, const wchar_t* value) {
  std::array<wchar_t, kValueChars> data{};
  DWORD type = 0;
  DWORD size = sizeof(data) - sizeof(wchar_t);  // always leaves a terminator
  if (RegQueryValueExW(key.get(), value, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) !=
          ERROR_SUCCESS ||
      type != REG_SZ) {
    return std::nullopt;
  }
  return CString(data.data());
}

// A value that does not fit the device's address counts as unreadable.
void takeAddress(const std::optional<CString>& text, CString& address) {
  if (text && text->GetLength() <= kDeviceAddressChars) address = *text;
}

void readMonitorPortAddress(const Key& port, CString& address, int osCode) {
  if (osCode == 4) {
    takeAddress(readText(port, L"Server Name"), address);
  } else if (osCode == 8) {
    takeAddress(readText(port, L"HostName"), address);
  } else {
    takeAddress(readText(port, L"IPAddress"), address);
    if (address.IsEmpty()) takeAddress(readText(port, L"HostName"), address);
  }
}

// The host of a printer URL: after the first "//", up to the next '/'.
CString hostOfUrl(const CString& url) {
  const int slashes = url.Find(L"//");
  if (slashes < 0) return {};
  const CString rest = url.Mid(slashes + 2);
  const int end = rest.Find(L'/');
  const CString host = end < 0 ? rest : rest.Left(end);
  return host.GetLength() <= kDeviceAddressChars ? host : CString();
}

}  // namespace

int ResolvePortAddress(const CString& portName, CString& address, int osCode) {
  if (Key internetPorts(HKEY_LOCAL_MACHINE, kInternetPortsKey);
      internetPorts && hasPortSubkey(internetPorts, portName)) {
    address = hostOfUrl(portName);
    return 1;
  }
  for (const wchar_t* monitorPorts : kMonitorPortKeys) {
    Key ports(HKEY_LOCAL_MACHINE, monitorPorts);
    if (!ports || !hasPortSubkey(ports, portName)) continue;
    if (Key port(ports.get(), portName); port) readMonitorPortAddress(port, address, osCode);
    return 1;
  }
  return 0;
}

int ResolvePortAddress(const CString& portName, CString& address) {
  int osCode = 0;
  GetOSVersionCode(&osCode);
  return ResolvePortAddress(portName, address, osCode);
}

CString AddressWithoutZone(const CString& address) { return address.SpanExcluding(L"%"); }

CString BuildPrinterChannelName(const CString& driverFilePrefix, const CString& portName) {
  return driverFilePrefix + L"P" + portName.Left(kChannelPortChars);
}

PortObjectNames QueuePortObjects(const CString& driverFilePrefix, const CString& portName) {
  const CString channel = CString(L"Global\\") + BuildPrinterChannelName(driverFilePrefix, portName);
  return {channel, channel + L"MutexInstance", channel + L"ExecEvent"};
}

PortObjectNames AddressPortObjects(const CString& deviceAddress) {
  return {deviceAddress, CString(L"Global\\") + deviceAddress + L"MutexInstance", CString()};
}

CString DriverFilePrefixOf(const CString& driverPath) {
  return driverPath.Mid(driverPath.ReverseFind(L'\\') + 1).Left(5);
}

CString GetTmpIniPath(const CString& driverFilePrefix) {
  std::array<wchar_t, 1024> folder{};
  const DWORD length = GetTempPathW(static_cast<DWORD>(folder.size()), folder.data());
  if (length == 0 || length >= folder.size()) return {};
  return CString(folder.data()) + driverFilePrefix + L"TMP.ini";
}

HWND ReadInstanceWindow(const CString& iniPath, const CString& portName) {
  if (iniPath.IsEmpty() || portName.IsEmpty()) return nullptr;
  const INT value = static_cast<INT>(GetPrivateProfileIntW(L"TYVData", portName, 0, iniPath));
  // Handles are positive 31-bit values; anything else names no window.
  return value > 0 ? reinterpret_cast<HWND>(static_cast<LONG_PTR>(value)) : nullptr;
}

BOOL WriteInstanceWindow(const CString& iniPath, const CString& portName, HWND window) {
  if (iniPath.IsEmpty() || portName.IsEmpty()) return FALSE;
  CString value;
  value.Format(L"%d", static_cast<int>(reinterpret_cast<LONG_PTR>(window)));
  return WritePrivateProfileStringW(L"TYVData", portName, value, iniPath);
}
