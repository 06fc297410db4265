// The spooler's read calls over the store: records laid out in the caller's
// buffer, printer handles in the kernel handle table.
#include "layout.h"

#include "../files/nocase.h"

#include <functional>
#include <optional>
#include <unordered_map>
#include <utility>

namespace platform::spooler {
namespace {

using namespace detail;
using platform::detail::equalsNoCase;

// The string members are placed through texts.put, whose returned pointers are stored in the
// record. The numeric members are copied straight across. cJobs is left to printerFill.
void fillPrinter(PRINTER_INFO_2W& record, const Printer& printer, TextArea& texts) {
  // Left null because only the local machine is served; isThisMachine refuses any other name.
  record.pServerName = nullptr;
  record.pPrinterName = texts.put(printer.name);
  record.pShareName = texts.put(printer.shareName);
  record.pPortName = texts.put(printer.portName);
  record.pDriverName = texts.put(printer.driverName);
  record.pComment = texts.put(printer.comment);
  record.pLocation = texts.put(printer.location);
  record.pSepFile = texts.put(printer.sepFile);
  record.pPrintProcessor = texts.put(printer.printProcessor);
  record.pDatatype = texts.put(printer.datatype);
  record.pParameters = texts.put(printer.parameters);
  record.Attributes = printer.attributes;
  record.Priority = printer.priority;
  record.DefaultPriority = printer.defaultPriority;
  record.StartTime = printer.startTime;
  record.UntilTime = printer.untilTime;
  record.Status = printer.status;
}

// The fields that level 2 and level 3 share.
template <class Info>
void fillDriver(Info& record, const Driver& driver, TextArea& texts) {
  // Level 2 and level 3 start with these same members, so one template fills both.
  record.cVersion = driver.version;
  record.pName = texts.put(driver.name);
  record.pEnvironment = texts.put(driver.environment);
  record.pDriverPath = texts.put(driver.driverPath);
  record.pDataFile = texts.put(driver.dataFile);
  record.pConfigFile = texts.put(driver.configFile);
}

// fPortType is copied as stored; the store keeps the port's type as a number.
void fillPort(PORT_INFO_2W& record, const Port& port, TextArea& texts) {
  record.pPortName = texts.put(port.name);
  record.pMonitorName = texts.put(port.monitor);
  record.pDescription = texts.put(port.description);
  record.fPortType = port.type;
}

void fillDriver3(DRIVER_INFO_3W& record, const Driver& driver, TextArea& texts) {
  fillDriver(record, driver, texts);
  // The store has no help file, monitor or datatype per driver, so level 3 gets fixed values here.
  record.pHelpFile = texts.put({});
  // The dependent files are a NUL-separated list, and a string holding only one NUL stands for a
  // list with no files.
  record.pDependentFiles = texts.put(std::wstring(1, L'\0'));
  record.pMonitorName = texts.put({});
  record.pDefaultDataType = texts.put(L"RAW");
}

// Printer records with the count of their jobs.
// Fills a printer's record; the jobs of every printer are counted once, so
// that listing a store of many printers and jobs stays linear.
auto printerFill(const Contents& now) {
  // Keys are case-folded so that jobs for "Office" and "OFFICE" both count toward the printer
  // "office", matching equalsNoCase everywhere else.
  std::unordered_map<std::wstring, DWORD> jobs;  // by folded printer name
  for (const auto& job : now.jobs) ++jobs[platform::detail::foldCase(job.printer)];
  // The map is captured by move, so the returned filler carries its own counts. Each lookup then
  // costs one fold and one hash, instead of a scan of all jobs per printer.
  return [jobs = std::move(jobs)](PRINTER_INFO_2W& record, const Printer& printer, TextArea& texts) {
    fillPrinter(record, printer, texts);
    const auto found = jobs.find(platform::detail::foldCase(printer.name));
    // A printer with no queued job reports 0.
    record.cJobs = found == jobs.end() ? 0 : found->second;
  };
}

// ",XcvMonitor <monitor>" or ",XcvPort <port>": the handle's monitor and port.
std::optional<std::pair<std::wstring, std::wstring>> xcvTarget(std::wstring_view name, const Contents& now) {
  constexpr std::wstring_view kMonitor = L",XcvMonitor ", kPort = L",XcvPort ";
  if (name.starts_with(kMonitor)) {
    const std::wstring monitor(name.substr(kMonitor.size()));
    // Only the standard TCP/IP monitor is accepted, compared without case. The pair holds its
    // canonical spelling and an empty port, and XcvDataW reads that empty port as "monitor handle,
    // AddPort allowed".
    if (!equalsNoCase(monitor, kStandardTcpIpMonitor)) return std::nullopt;
    return std::pair{std::wstring(kStandardTcpIpMonitor), std::wstring()};
  }
  if (name.starts_with(kPort)) {
    // The port must be stored. The pair holds the monitor recorded for it and its stored name, and
    // the non-empty port later enables GetConfigInfo.
    const Port* port = now.port(std::wstring(name.substr(kPort.size())));
    if (!port) return std::nullopt;
    return std::pair{port->monitor, port->name};
  }
  return std::nullopt;
}

// Null or empty means this machine. Any other name is refused, even this machine's own name.
bool isThisMachine(LPCWSTR name) { return !name || !*name; }

}  // namespace
}  // namespace platform::spooler

using namespace platform::spooler;

BOOL EnumPrintersW(DWORD flags, LPWSTR name, DWORD level, LPBYTE pPrinterEnum, DWORD cbBuf, LPDWORD pcbNeeded,
                   LPDWORD pcReturned) {
  if (!pcReturned) return fail(ERROR_INVALID_PARAMETER);
  if (!isThisMachine(name)) return fail(ERROR_INVALID_NAME);
  if (level != 2) return fail(ERROR_INVALID_LEVEL);
  // PRINTER_ENUM_LOCAL and PRINTER_ENUM_NAME both list local printers. Flags with none of the
  // three bits list nothing, yet still go through layOut.
  const bool local = flags & (PRINTER_ENUM_LOCAL | PRINTER_ENUM_NAME);
  const bool connections = flags & PRINTER_ENUM_CONNECTIONS;
  Contents now;
  if (const DWORD error = readContents(now)) return fail(error);
  // References avoid copying the printers. The two passes put every local printer before every
  // connection, each group in store order.
  std::vector<std::reference_wrapper<const Printer>> listed;
  for (const auto& printer : now.printers)
    if (local && !printer.isConnection()) listed.push_back(printer);
  for (const auto& printer : now.printers)
    if (connections && printer.isConnection()) listed.push_back(printer);
  // printerFill(now) counts the jobs once for the whole listing.
  return layOut<PRINTER_INFO_2W>(listed, pPrinterEnum, cbBuf, pcbNeeded, pcReturned, printerFill(now));
}

BOOL OpenPrinterW(LPWSTR pPrinterName, HANDLE* phPrinter, LPPRINTER_DEFAULTSW pDefault) {
  if (!phPrinter) return fail(ERROR_INVALID_PARAMETER);
  *phPrinter = nullptr;
  if (!pPrinterName || !*pPrinterName) return fail(ERROR_INVALID_PRINTER_NAME);
  Contents now;
  if (const DWORD error = readContents(now)) return fail(error);
  // A leading comma marks an Xcv name such as ",XcvPort P1". Anything else must be the name of a
  // stored printer.
  if (pPrinterName[0] == L',') {
    const auto target = xcvTarget(pPrinterName, now);
    if (!target) return fail(ERROR_INVALID_PRINTER_NAME);
    *phPrinter = platform::openHandle(std::make_shared<XcvHandle>(target->first, target->second));
    return TRUE;
  }
  const Printer* printer = now.printer(pPrinterName);
  if (!printer) return fail(ERROR_INVALID_PRINTER_NAME);
  // Without defaults, the handle gets PRINTER_ACCESS_USE. The handle keeps the stored spelling of
  // the name, which later lookups compare without case.
  const DWORD access = pDefault ? pDefault->DesiredAccess : PRINTER_ACCESS_USE;
  *phPrinter = platform::openHandle(std::make_shared<PrinterHandle>(printer->name, access));
  return TRUE;
}

BOOL ClosePrinter(HANDLE hPrinter) {
  // Only printer and Xcv handles are closed. Any other handle returns FALSE, and no error is set
  // here.
  if (!platform::handleObject<PrinterHandle>(hPrinter) && !platform::handleObject<XcvHandle>(hPrinter)) return FALSE;
  return CloseHandle(hPrinter);
}

BOOL GetPrinterW(HANDLE hPrinter, DWORD level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded) {
  return withPrinter(hPrinter, [&](const Contents& now, const Printer& printer) {
    if (level != 2) return fail(ERROR_INVALID_LEVEL);
    // The printer is copied into a one-element vector. pcReturned is null because GetPrinterW
    // returns no count.
    return layOut<PRINTER_INFO_2W>(std::vector{printer}, pPrinter, cbBuf, pcbNeeded, nullptr, printerFill(now));
  });
}

BOOL GetPrinterDriverW(HANDLE hPrinter, LPWSTR pEnvironment, DWORD level, LPBYTE pDriverInfo, DWORD cbBuf,
                       LPDWORD pcbNeeded) {
  return withPrinter(hPrinter, [&](const Contents& now, const Printer& printer) {
    if (level != 2) return fail(ERROR_INVALID_LEVEL);
    // A null environment means kEnvironment. The driver is found by the printer's driver name
    // within that environment.
    const Driver* driver = now.driver(printer.driverName, pEnvironment ? pEnvironment : kEnvironment);
    if (!driver) return fail(ERROR_UNKNOWN_PRINTER_DRIVER);
    return layOut<DRIVER_INFO_2W>(std::vector{*driver}, pDriverInfo, cbBuf, pcbNeeded, nullptr,
                                  fillDriver<DRIVER_INFO_2W>);
  });
}

BOOL EnumPortsW(LPWSTR pName, DWORD level, LPBYTE pPorts, DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned) {
  if (!pcReturned) return fail(ERROR_INVALID_PARAMETER);
  if (!isThisMachine(pName)) return fail(ERROR_INVALID_NAME);
  if (level != 2) return fail(ERROR_INVALID_LEVEL);
  Contents now;
  if (const DWORD error = readContents(now)) return fail(error);
  // Every stored port is listed, in store order, with no filter.
  return layOut<PORT_INFO_2W>(now.ports, pPorts, cbBuf, pcbNeeded, pcReturned, fillPort);
}

BOOL EnumPrinterDriversW(LPWSTR pName, LPWSTR pEnvironment, DWORD level, LPBYTE pDriverInfo, DWORD cbBuf,
                         LPDWORD pcbNeeded, LPDWORD pcReturned) {
  if (!pcReturned) return fail(ERROR_INVALID_PARAMETER);
  if (!isThisMachine(pName)) return fail(ERROR_INVALID_NAME);
  if (level != 3) return fail(ERROR_INVALID_LEVEL);
  // Only null takes the default. An empty string stays empty and matches only drivers whose
  // environment is empty.
  const std::wstring environment = pEnvironment ? pEnvironment : kEnvironment;
  Contents now;
  if (const DWORD error = readContents(now)) return fail(error);
  std::vector<Driver> listed;
  for (const auto& driver : now.drivers)
    if (equalsNoCase(driver.environment, environment)) listed.push_back(driver);
  return layOut<DRIVER_INFO_3W>(listed, pDriverInfo, cbBuf, pcbNeeded, pcReturned, fillDriver3);
}
