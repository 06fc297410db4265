/*
 * Reads the spooler's printer list and each queue's driver to find a queue's port, its driver-file
 * prefix and the USB queues the printer selection offers. Every lookup starts from
 * EnumeratePrinterQueues, which asks the spooler twice: once for the size, then for the level-2
 * records. ReadPrinterDriver opens a queue through PrinterHandle, which closes it when it goes out
 * of scope. IsListedQueue then filters the queues by port and by driver-file code.
 */
#include "PrinterQueues.h"

#include <Src/LinkTrace.h>
#include <win/user.h>
#include <win/winspool.h>

namespace {

// The driver record and its texts must fit in 512 characters' worth of
// buffer; a driver that needs more is not read.
constexpr DWORD kDriverInfoBytes = 512 * sizeof(wchar_t);

// Owns one opened printer handle. It cannot be copied, so the destructor is the only place that
// closes it.
class PrinterHandle {
 public:
  explicit PrinterHandle(const CString& name) {
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
    CString copy = name;
    // A failed open leaves the handle null, so operator bool reports false and the destructor
    // closes nothing.
    if (!OpenPrinterW(const_cast<LPWSTR>(copy.GetString()), &handle_, &defaults)) handle_ = nullptr;
  }
  ~PrinterHandle() {
    if (handle_) ClosePrinter(handle_);
  }
  PrinterHandle(const PrinterHandle&) = delete;
  PrinterHandle& operator=(const PrinterHandle&) = delete;
  explicit operator bool() const { return handle_ != nullptr; }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_ = nullptr;
};

// A driver file beginning with this code is too broad alone: such a queue is listed only when its
// driver name begins with one of the names below.
constexpr const wchar_t* kPostScriptCode = L"PSCRIPT5";
constexpr const wchar_t* kPostScriptDriverNames[] = {
    L"ORVAN VX 6200SF PS", L"ORVAN VX 520SN PS",  L"ORVAN VX 520SFN PS", L"ORVAN VX 6300SF PS",
    L"VX 520SN PS",        L"VX 520SFN PS",       L"VX 6300SF PS",       L"ORVAN VX 6200 PS",
    L"ORVAN VX 520DN PS",  L"ORVAN VX 6300DN PS", L"VX 520DN PS",        L"VX 6300DN PS",
};

// A case-sensitive prefix test.
bool beginsWith(const CString& text, const wchar_t* start) { return std::wstring_view(text).starts_with(start); }

}  // namespace

std::optional<std::vector<QueueEntry>> EnumeratePrinterQueues(DWORD flags) {
  DWORD needed = 0, count = 0;
  // The first call has no buffer and only asks for the size. If it succeeds, there is nothing to
  // list, so the result is an empty list rather than nullopt. Any error other than a short buffer
  // gives nullopt.
  if (EnumPrintersW(flags, nullptr, 2, nullptr, 0, &needed, &count)) return std::vector<QueueEntry>{};
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return std::nullopt;
  // Records hold pointers into the buffer, so it is aligned for them.
  std::vector<PRINTER_INFO_2W> storage(needed / sizeof(PRINTER_INFO_2W) + 1);
  auto* buffer = reinterpret_cast<BYTE*>(storage.data());
  // Printers added between the two calls can make this call fail; that gives nullopt, with no
  // retry.
  if (!EnumPrintersW(flags, nullptr, 2, buffer, needed, &needed, &count)) return std::nullopt;
  const auto* printers = storage.data();
  std::vector<QueueEntry> queues;
  // The names are copied into CString before the record storage is freed at return.
  for (DWORD i = 0; i < count; ++i) queues.push_back({printers[i].pPrinterName, printers[i].pPortName});
  return queues;
}

std::optional<DriverNames> ReadPrinterDriver(const CString& printerName) {
  PrinterHandle printer(printerName);
  if (!printer) return std::nullopt;
  alignas(DRIVER_INFO_2W) BYTE buffer[kDriverInfoBytes] = {};
  DWORD needed = 0;
  if (!GetPrinterDriverW(printer.get(), nullptr, 2, buffer, sizeof(buffer), &needed)) return std::nullopt;
  const auto* driver = reinterpret_cast<const DRIVER_INFO_2W*>(buffer);
  const CString path = driver->pDriverPath;
  // Keeps what follows the last backslash; with none, ReverseFind gives -1 and Mid(0) keeps the
  // whole path. For example, "C:\d\HZM4Vx.dll" gives "HZM4Vx.dll".
  return DriverNames{driver->pName, path.Mid(path.ReverseFind(L'\\') + 1)};
}

std::optional<CString> FindQueuePort(const CString& printerName) {
  const auto queues = EnumeratePrinterQueues(PRINTER_ENUM_LOCAL);
  if (!queues) return std::nullopt;
  for (const QueueEntry& queue : *queues) {
    // A same-named queue that cannot be opened for use is passed over; the first one that opens
    // wins.
    if (queue.printerName == printerName && PrinterHandle(queue.printerName)) return queue.portName;
  }
  return std::nullopt;
}

std::optional<CString> FindDriverFilePrefix(const CString& printerName) {
  // Unlike FindQueuePort, this also searches connections.
  const auto queues = EnumeratePrinterQueues(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS);
  if (!queues) {
    TraceLine(L"[WPSD] Not enough memory\n");
    return std::nullopt;
  }
  for (const QueueEntry& queue : *queues) {
    if (queue.printerName != printerName) continue;
    // An unreadable driver moves on to the next queue of the same name. A file name shorter than
    // five characters is returned whole.
    if (const auto driver = ReadPrinterDriver(queue.printerName)) return driver->driverFileName.Left(5);
  }
  return std::nullopt;
}

const std::vector<CString>& SupportedDriverCodes() {
  // Built once, on the first call.
  static const std::vector<CString> codes{L"HZM4V", L"OZK4V", L"HZM4U", L"OZK4U", kPostScriptCode};
  return codes;
}

bool IsListedQueue(const QueueEntry& queue, const DriverNames& driver) {
  // A case-sensitive search anywhere in the port name: "USB001" passes, "usb001" does not.
  if (queue.portName.Find(L"USB") < 0) return false;
  for (const CString& code : SupportedDriverCodes()) {
    if (!beginsWith(driver.driverFileName, code)) continue;
    // The first matching code decides. A PostScript file whose driver name matches none of the
    // names is refused without trying the other codes.
    if (code != kPostScriptCode) return true;
    for (const wchar_t* name : kPostScriptDriverNames) {
      if (beginsWith(driver.driverName, name)) return true;
    }
    return false;
  }
  return false;
}

std::optional<std::vector<CString>> SupportedUsbQueueEntries() {
  const auto queues = EnumeratePrinterQueues(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS);
  if (!queues) return std::nullopt;
  std::vector<CString> entries;
  for (const QueueEntry& queue : *queues) {
    const auto driver = ReadPrinterDriver(queue.printerName);
    // The selection later splits the entry at its first '@'. For example, "USB001@Office" gives
    // port "USB001" and printer "Office".
    if (driver && IsListedQueue(queue, *driver)) entries.push_back(queue.portName + L"@" + queue.printerName);
  }
  return entries;
}
