// The spooler's read calls over the store: records laid out in the caller's
// buffer, printer handles in the kernel handle table.
#include "store.h"

#include "../files/nocase.h"

#include <platform/handles.h>
#include <win/kernel.h>

#include <cstdint>
#include <cstring>

namespace platform::spooler {
namespace {

class PrinterHandle : public KernelObject {
 public:
  PrinterHandle(std::wstring name, DWORD access) : name(std::move(name)), access(access) {}
  const std::wstring name;  // as the store spells it
  const DWORD access;
};

BOOL fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// Places texts after the records in a caller's buffer; without a buffer it
// only counts the bytes they take.
class TextArea {
 public:
  TextArea(LPBYTE buffer, std::size_t start) : buffer_(buffer), used_(start) {}

  LPWSTR put(const std::wstring& text) {
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    LPWSTR at = buffer_ ? reinterpret_cast<LPWSTR>(buffer_ + used_) : nullptr;
    if (at) std::memcpy(at, text.c_str(), bytes);
    used_ += bytes;
    return at;
  }
  std::size_t used() const { return used_; }

 private:
  LPBYTE buffer_;
  std::size_t used_;
};

// Windows' two-call rule: measures what `items` take as Records with their
// texts; when the buffer holds them, lays them out.
template <class Record, class Item, class Fill>
BOOL layOut(const std::vector<Item>& items, LPBYTE buffer, DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned,
            Fill fill) {
  if (!pcbNeeded) return fail(ERROR_INVALID_PARAMETER);
  if (pcReturned) *pcReturned = 0;
  const std::size_t recordBytes = items.size() * sizeof(Record);
  TextArea measure(nullptr, recordBytes);
  Record scratch{};
  for (const auto& item : items) fill(scratch, item, measure);
  if (measure.used() > 0xFFFFFFFFu) return fail(ERROR_NOT_ENOUGH_MEMORY);
  *pcbNeeded = static_cast<DWORD>(measure.used());
  if (measure.used() > cbBuf || (!buffer && measure.used() > 0)) return fail(ERROR_INSUFFICIENT_BUFFER);
  if (reinterpret_cast<std::uintptr_t>(buffer) % alignof(Record) != 0) return fail(ERROR_INVALID_PARAMETER);
  TextArea texts(buffer, recordBytes);
  auto* records = reinterpret_cast<Record*>(buffer);
  for (std::size_t i = 0; i < items.size(); ++i) {
    new (&records[i]) Record{};
    fill(records[i], items[i], texts);
  }
  if (pcReturned) *pcReturned = static_cast<DWORD>(items.size());
  return TRUE;
}

void fillPrinter(PRINTER_INFO_2W& record, const Printer& printer, TextArea& texts) {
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

void fillDriver(DRIVER_INFO_2W& record, const Driver& driver, TextArea& texts) {
  record.cVersion = driver.version;
  record.pName = texts.put(driver.name);
  record.pEnvironment = texts.put(driver.environment);
  record.pDriverPath = texts.put(driver.driverPath);
  record.pDataFile = texts.put(driver.dataFile);
  record.pConfigFile = texts.put(driver.configFile);
}

void fillPort(PORT_INFO_2W& record, const Port& port, TextArea& texts) {
  record.pPortName = texts.put(port.name);
  record.pMonitorName = texts.put(port.monitor);
  record.pDescription = texts.put(port.description);
  record.fPortType = port.type;
}

bool isThisMachine(LPCWSTR name) { return !name || !*name; }

// The printer behind an open handle, as the store holds it now.
BOOL withPrinter(HANDLE hPrinter, const auto& use) {
  const auto handle = handleObject<PrinterHandle>(hPrinter);
  if (!handle) return FALSE;
  const Contents now = contents();
  const Printer* printer = now.printer(handle->name);
  if (!printer) return fail(ERROR_INVALID_PRINTER_NAME);
  return use(now, *printer);
}

}  // namespace
}  // namespace platform::spooler

using namespace platform::spooler;

BOOL EnumPrintersW(DWORD flags, LPWSTR name, DWORD level, LPBYTE pPrinterEnum, DWORD cbBuf, LPDWORD pcbNeeded,
                   LPDWORD pcReturned) {
  if (!pcReturned) return fail(ERROR_INVALID_PARAMETER);
  if (!isThisMachine(name)) return fail(ERROR_INVALID_NAME);
  if (level != 2) return fail(ERROR_INVALID_LEVEL);
  const bool local = flags & (PRINTER_ENUM_LOCAL | PRINTER_ENUM_NAME);
  const bool connections = flags & PRINTER_ENUM_CONNECTIONS;
  const Contents now = contents();
  std::vector<Printer> listed;
  for (const auto& printer : now.printers)
    if (local && !printer.isConnection()) listed.push_back(printer);
  for (const auto& printer : now.printers)
    if (connections && printer.isConnection()) listed.push_back(printer);
  return layOut<PRINTER_INFO_2W>(listed, pPrinterEnum, cbBuf, pcbNeeded, pcReturned, fillPrinter);
}

BOOL OpenPrinterW(LPWSTR pPrinterName, HANDLE* phPrinter, LPPRINTER_DEFAULTSW pDefault) {
  if (!phPrinter) return fail(ERROR_INVALID_PARAMETER);
  *phPrinter = nullptr;
  if (!pPrinterName || !*pPrinterName) return fail(ERROR_INVALID_PRINTER_NAME);
  const Contents now = contents();
  const Printer* printer = now.printer(pPrinterName);
  if (!printer) return fail(ERROR_INVALID_PRINTER_NAME);
  const DWORD access = pDefault ? pDefault->DesiredAccess : PRINTER_ACCESS_USE;
  *phPrinter = platform::openHandle(std::make_shared<PrinterHandle>(printer->name, access));
  return TRUE;
}

BOOL ClosePrinter(HANDLE hPrinter) {
  if (!platform::handleObject<PrinterHandle>(hPrinter)) return FALSE;
  return CloseHandle(hPrinter);
}

BOOL GetPrinterW(HANDLE hPrinter, DWORD level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded) {
  return withPrinter(hPrinter, [&](const Contents&, const Printer& printer) {
    if (level != 2) return fail(ERROR_INVALID_LEVEL);
    return layOut<PRINTER_INFO_2W>(std::vector{printer}, pPrinter, cbBuf, pcbNeeded, nullptr, fillPrinter);
  });
}

BOOL GetPrinterDriverW(HANDLE hPrinter, LPWSTR pEnvironment, DWORD level, LPBYTE pDriverInfo, DWORD cbBuf,
                       LPDWORD pcbNeeded) {
  return withPrinter(hPrinter, [&](const Contents& now, const Printer& printer) {
    if (level != 2) return fail(ERROR_INVALID_LEVEL);
    const Driver* driver = now.driver(printer.driverName, pEnvironment ? pEnvironment : kEnvironment);
    if (!driver) return fail(ERROR_UNKNOWN_PRINTER_DRIVER);
    return layOut<DRIVER_INFO_2W>(std::vector{*driver}, pDriverInfo, cbBuf, pcbNeeded, nullptr, fillDriver);
  });
}

BOOL EnumPortsW(LPWSTR pName, DWORD level, LPBYTE pPorts, DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned) {
  if (!pcReturned) return fail(ERROR_INVALID_PARAMETER);
  if (!isThisMachine(pName)) return fail(ERROR_INVALID_NAME);
  if (level != 2) return fail(ERROR_INVALID_LEVEL);
  return layOut<PORT_INFO_2W>(contents().ports, pPorts, cbBuf, pcbNeeded, pcReturned, fillPort);
}
