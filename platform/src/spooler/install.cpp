// The layer's own side of the spooler: what the store holds, and installing
// queues, drivers and ports as a user's machine would have them.
#include "store.h"

#include "../files/atomic.h"
#include "../files/nocase.h"

#include <platform/registry.h>
#include <win/registry.h>

#include <algorithm>

namespace platform::spooler {
namespace {

using platform::detail::equalsNoCase;

constexpr std::wstring_view kMonitorsKey = L"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\";
constexpr std::wstring_view kInternetPortsKey =
    L"SYSTEM\\CurrentControlSet\\Control\\Print\\Providers\\Internet Print Provider\\Ports\\";

// Adds `item` to `list`, or replaces the entry that `same` finds.
template <class T, class Same>
void upsert(std::vector<T>& list, const T& item, Same same) {
  const auto found = std::ranges::find_if(list, [&](const T& existing) { return same(existing, item); });
  if (found == list.end())
    list.push_back(item);
  else
    *found = item;
}

bool sameName(const auto& a, const auto& b) { return equalsNoCase(a.name, b.name); }

bool sameDriver(const Driver& a, const Driver& b) {
  return sameName(a, b) && equalsNoCase(a.environment, b.environment);
}

// Applies `change` to the store; false when it refuses or the store cannot
// be written.
template <class Change>
bool update(Change change) {
  bool accepted = false;
  const int error = platform::detail::editFile(detail::storeFile(), [&](std::string& bytes) {
    Contents contents = detail::parse(bytes);
    accepted = change(contents);
    if (accepted) bytes = detail::serialize(contents);
    return accepted;
  });
  return accepted && error == 0;
}

bool writeMonitorKey(const Port& port) {
  const std::wstring path = monitorKeyPath(port);
  if (path.empty()) return true;
  registry::deleteTree(HKEY_LOCAL_MACHINE, path);  // a replaced port keeps no stale values
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                      &key, nullptr) != ERROR_SUCCESS)
    return false;
  bool written = true;
  for (const auto& [name, value] : port.monitorValues) {
    const auto size = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    written &= RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), size) ==
               ERROR_SUCCESS;
  }
  RegCloseKey(key);
  return written;
}

Port withoutMonitorValues(Port port) {
  port.monitorValues.clear();
  return port;
}

}  // namespace

Port usbPort(const std::wstring& name) {
  return {name, kUsbMonitor, L"Virtual printer port for USB", PORT_TYPE_WRITE | PORT_TYPE_READ, {}};
}

Port tcpIpPort(const std::wstring& name, const std::wstring& ipAddress, const std::wstring& hostName) {
  return {name,
          kStandardTcpIpMonitor,
          L"Standard TCP/IP Port",
          PORT_TYPE_WRITE | PORT_TYPE_READ | PORT_TYPE_NET_ATTACHED,
          {{L"IPAddress", ipAddress}, {L"HostName", hostName}}};
}

Port lprPort(const std::wstring& name, const std::wstring& serverName, const std::wstring& queue) {
  return {name,
          kLprMonitor,
          L"LPR Port",
          PORT_TYPE_WRITE | PORT_TYPE_NET_ATTACHED,
          {{L"Server Name", serverName}, {L"Printer Name", queue}}};
}

Port internetPort(const std::wstring& url) {
  return {url, kInternetProvider, L"Internet Port", PORT_TYPE_WRITE | PORT_TYPE_NET_ATTACHED, {}};
}

std::wstring monitorKeyPath(const Port& port) {
  if (port.monitor == kInternetProvider) return std::wstring(kInternetPortsKey) + port.name;
  if (port.monitor == kStandardTcpIpMonitor || port.monitor == kLprMonitor)
    return std::wstring(kMonitorsKey) + port.monitor + L"\\Ports\\" + port.name;
  return {};
}

bool installPort(const Port& port) {
  if (port.name.empty()) return false;
  return update([&](Contents& contents) {
           upsert(contents.ports, withoutMonitorValues(port), sameName<Port, Port>);
           return true;
         }) &&
         writeMonitorKey(port);
}

bool installDriver(const Driver& driver) {
  if (driver.name.empty()) return false;
  return update([&](Contents& contents) {
    upsert(contents.drivers, driver, sameDriver);
    return true;
  });
}

bool installQueue(Printer printer, const Driver& driver, const Port& port) {
  if (printer.name.empty() || driver.name.empty() || port.name.empty()) return false;
  printer.driverName = driver.name;
  printer.portName = port.name;
  // One change of the store, so that no process sees a queue without its driver or port.
  return update([&](Contents& contents) {
           upsert(contents.drivers, driver, sameDriver);
           upsert(contents.ports, withoutMonitorValues(port), sameName<Port, Port>);
           upsert(contents.printers, printer, sameName<Printer, Printer>);
           return true;
         }) &&
         writeMonitorKey(port);
}

bool removeQueue(const std::wstring& name) {
  return update([&](Contents& contents) {
    return std::erase_if(contents.printers, [&](const Printer& p) { return equalsNoCase(p.name, name); }) > 0;
  });
}

const Printer* Contents::printer(const std::wstring& name) const {
  const auto found = std::ranges::find_if(printers, [&](const Printer& p) { return equalsNoCase(p.name, name); });
  return found == printers.end() ? nullptr : &*found;
}

const Driver* Contents::driver(const std::wstring& name, const std::wstring& environment) const {
  const auto found = std::ranges::find_if(
      drivers, [&](const Driver& d) { return equalsNoCase(d.name, name) && equalsNoCase(d.environment, environment); });
  return found == drivers.end() ? nullptr : &*found;
}

Contents contents() {
  std::string bytes;
  platform::detail::readWholeFile(detail::storeFile(), bytes);
  return detail::parse(bytes);
}

}  // namespace platform::spooler
