// The layer's own side of the spooler: what the store holds, and installing
// queues, drivers and ports as a user's machine would have them.
#include "store.h"

#include "../files/nocase.h"
#include "../files/record_fields.h"

#include <platform/registry.h>
#include <win/registry.h>

#include <algorithm>
#include <limits>

namespace platform::spooler {
namespace {

using platform::detail::equalsNoCase;

constexpr std::wstring_view kMonitorsKey = L"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\";
constexpr std::wstring_view kInternetPortsKey =
    L"SYSTEM\\CurrentControlSet\\Control\\Print\\Providers\\Internet Print Provider\\Ports\\";

// Adds `item` to `list`, or replaces the entry that `same` finds, keeping the
// fields it had that this version does not know.
template <class T, class Same>
void upsert(std::vector<T>& list, const T& item, Same same) {
  const auto found = std::ranges::find_if(list, [&](const T& existing) { return same(existing, item); });
  if (found == list.end())
    list.push_back(item);
  else
    platform::detail::replaceRecord(*found, item);
}

bool sameName(const auto& a, const auto& b) { return equalsNoCase(a.name, b.name); }

bool sameDriver(const Driver& a, const Driver& b) {
  return sameName(a, b) && equalsNoCase(a.environment, b.environment);
}

// The values a port monitor keeps under a port's key (see monitorKeyPath).
constexpr const wchar_t* kMonitorValueNames[] = {L"IPAddress",  L"HostName",       L"PortNumber",
                                                 L"Protocol",   L"SNMP Community", L"SNMP Enabled",
                                                 L"SNMP Index", L"Server Name",    L"Printer Name"};

// Writes the port's values under its monitor key, then removes those of a
// replaced port that it does not have: a write refused on the way leaves the
// port the values it had (its address above all), never a key without them.
// Called in the store's change that lists the port (see installPort).
DWORD writeMonitorKey(const Port& port) {
  const std::wstring path = monitorKeyPath(port);
  if (path.empty()) return ERROR_SUCCESS;
  HKEY key = nullptr;
  LSTATUS result = RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                   KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (result != ERROR_SUCCESS) return static_cast<DWORD>(result);
  for (const auto& [name, value] : port.monitorValues) {
    const auto size = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    result = RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), size);
    if (result != ERROR_SUCCESS) break;
  }
  for (const wchar_t* name : kMonitorValueNames) {
    if (result != ERROR_SUCCESS) break;
    if (std::ranges::any_of(port.monitorValues, [&](const auto& value) { return equalsNoCase(value.first, name); }))
      continue;
    if (const LSTATUS removed = RegDeleteValueW(key, name); removed != ERROR_FILE_NOT_FOUND) result = removed;
  }
  RegCloseKey(key);
  return static_cast<DWORD>(result);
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

namespace {

// True for ERROR_SUCCESS; otherwise false with the error in the last error.
bool succeeded(DWORD error) {
  if (error != ERROR_SUCCESS) SetLastError(error);
  return error == ERROR_SUCCESS;
}

// The id of a new job: past the last one given, or once ids have run out,
// the lowest that no job holds (an id is never 0).
DWORD takeJobId(Contents& contents) {
  if (contents.lastJobId < std::numeric_limits<DWORD>::max()) return ++contents.lastJobId;
  std::vector<DWORD> held;
  for (const auto& job : contents.jobs) held.push_back(job.id);
  std::ranges::sort(held);
  DWORD free = 1;
  for (const DWORD id : held) free += id == free ? 1 : 0;
  return free;
}

}  // namespace

// A port's monitor values are written in the store's change that names the
// port, under the store's lock (taken before the registry's, never after):
// no other process's add, install or deletion of the port comes between, so
// a port keeps the values of the call that listed it, and an add refused
// because the port exists changes nothing. They are written first: a write
// refused or a kill between the two leaves at most values that no port of
// the store names (written again by the port's next add or install), never
// a network port without its address that a second add finds there.
bool installPort(const Port& port) {
  if (port.name.empty()) return false;
  return succeeded(detail::update([&](Contents& contents) {
    if (const DWORD written = writeMonitorKey(port)) return written;
    upsert(contents.ports, withoutMonitorValues(port), sameName<Port, Port>);
    return ERROR_SUCCESS;
  }));
}

bool addPort(const Port& port) {
  if (port.name.empty()) return false;
  if (contents().port(port.name)) return succeeded(ERROR_ALREADY_EXISTS);
  return succeeded(detail::update([&](Contents& contents) {
    if (contents.port(port.name)) return ERROR_ALREADY_EXISTS;
    if (const DWORD written = writeMonitorKey(port)) return written;
    contents.ports.push_back(withoutMonitorValues(port));
    return ERROR_SUCCESS;
  }));
}

bool installDriver(const Driver& driver) {
  if (driver.name.empty()) return false;
  return succeeded(detail::update([&](Contents& contents) {
    upsert(contents.drivers, driver, sameDriver);
    return ERROR_SUCCESS;
  }));
}

bool installQueue(Printer printer, const Driver& driver, const Port& port) {
  if (printer.name.empty() || driver.name.empty() || port.name.empty()) return false;
  printer.driverName = driver.name;
  printer.portName = port.name;
  // One change of the store, so that no process sees a queue without its
  // driver or port; the port's values in it, first (installPort).
  return succeeded(detail::update([&](Contents& contents) {
    if (const DWORD written = writeMonitorKey(port)) return written;
    upsert(contents.drivers, driver, sameDriver);
    upsert(contents.ports, withoutMonitorValues(port), sameName<Port, Port>);
    upsert(contents.printers, printer, sameName<Printer, Printer>);
    return ERROR_SUCCESS;
  }));
}

bool removeQueue(const std::wstring& name) {
  return succeeded(detail::update(
      [&](Contents& contents) { return contents.removePrinter(name) ? ERROR_SUCCESS : ERROR_INVALID_PRINTER_NAME; }));
}

bool addQueue(const Printer& printer) {
  return succeeded(detail::update([&](Contents& contents) {
    if (printer.name.empty() || contents.printer(printer.name)) return ERROR_PRINTER_ALREADY_EXISTS;
    if (!contents.port(printer.portName)) return ERROR_UNKNOWN_PORT;
    if (!contents.driver(printer.driverName, kEnvironment)) return ERROR_UNKNOWN_PRINTER_DRIVER;
    contents.printers.push_back(printer);
    return ERROR_SUCCESS;
  }));
}

DWORD addJob(const std::wstring& printer, const std::wstring& document) {
  DWORD id = 0;
  const bool added = succeeded(detail::update([&](Contents& contents) {
    const Printer* queue = contents.printer(printer);
    if (!queue) return ERROR_INVALID_PRINTER_NAME;
    Job job;
    job.id = id = takeJobId(contents);
    job.printer = queue->name;
    job.document = document;
    contents.jobs.push_back(job);
    return ERROR_SUCCESS;
  }));
  return added ? id : 0;
}

std::map<std::wstring, std::wstring> monitorValues(const Port& port, DWORD* status) {
  std::map<std::wstring, std::wstring> values;
  LSTATUS read = ERROR_SUCCESS;
  const std::wstring path = monitorKeyPath(port);
  HKEY key = nullptr;
  if (!path.empty() && (read = RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key)) == ERROR_SUCCESS) {
    for (const wchar_t* name : kMonitorValueNames) {
      wchar_t value[256] = {};
      DWORD size = sizeof value - sizeof(wchar_t);
      DWORD type = 0;
      const LSTATUS queried = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(value), &size);
      if (queried == ERROR_SUCCESS && type == REG_SZ) values[name] = value;
      // A value missing, too long or of another type is none; any other
      // failure is the key's.
      if (queried != ERROR_SUCCESS && queried != ERROR_FILE_NOT_FOUND && queried != ERROR_MORE_DATA) read = queried;
    }
    RegCloseKey(key);
  }
  if (read == ERROR_FILE_NOT_FOUND) read = ERROR_SUCCESS;  // a port without values
  if (read != ERROR_SUCCESS) values.clear();
  if (status) *status = static_cast<DWORD>(read);
  return values;
}

bool Contents::removePrinter(const std::wstring& name) {
  const auto removed = std::erase_if(printers, [&](const Printer& p) { return equalsNoCase(p.name, name); });
  std::erase_if(jobs, [&](const Job& job) { return equalsNoCase(job.printer, name); });
  if (equalsNoCase(defaultPrinter, name)) defaultPrinter.clear();
  return removed > 0;
}

const Port* Contents::port(const std::wstring& name) const {
  const auto found = std::ranges::find_if(ports, [&](const Port& p) { return equalsNoCase(p.name, name); });
  return found == ports.end() ? nullptr : &*found;
}

DWORD Contents::jobCount(const std::wstring& printer) const {
  return static_cast<DWORD>(
      std::ranges::count_if(jobs, [&](const Job& job) { return equalsNoCase(job.printer, printer); }));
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

DWORD readContents(Contents& contents) {
  std::string bytes;
  platform::detail::StoreText text;
  const int error = platform::detail::readStore(detail::storeFile(), detail::kStoreFormat, bytes, text);
  contents = detail::parse(text);
  return errorFromErrno(error);
}

Contents contents() {
  Contents now;
  readContents(now);
  return now;
}

}  // namespace platform::spooler
