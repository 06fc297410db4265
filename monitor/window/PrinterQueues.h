// The spooler's printer queues as the monitor window reads them: the queues
// with their ports, a queue's driver, and the queues the printer selection
// offers.
#pragma once

#include <win/cstring.h>

#include <optional>
#include <vector>

struct QueueEntry {
  CString printerName;
  CString portName;
};

// The printers the spooler lists for `flags` (PRINTER_ENUM_LOCAL and
// PRINTER_ENUM_CONNECTIONS), in its order; nullopt when the list cannot be
// had.
std::optional<std::vector<QueueEntry>> EnumeratePrinterQueues(DWORD flags);

struct DriverNames {
  CString driverName;
  CString driverFileName;  // the driver file's name without its folder
};
// Opens the printer for use and reads its driver; nullopt when the printer
// cannot be opened or its driver record does not fit the buffer the
// program gives it.
std::optional<DriverNames> ReadPrinterDriver(const CString& printerName);

// The port of the local queue named exactly so, among the queues that can be
// opened; nullopt when there is none.
std::optional<CString> FindQueuePort(const CString& printerName);

// The first five characters of the driver file of the queue named exactly so
// (local queues and connections); nullopt when none can be read.
std::optional<CString> FindDriverFilePrefix(const CString& printerName);

// The driver-file codes of the printer drivers that Tavrin monitors.
const std::vector<CString>& SupportedDriverCodes();

// Whether the printer selection lists a queue: its driver file begins with a
// supported code (for "PSCRIPT5" only when the driver's name begins with one
// of the PostScript driver names), and its port is a USB port.
bool IsListedQueue(const QueueEntry& queue, const DriverNames& driver);

// The selection's entries, "port@printer", in the spooler's order; nullopt
// when the printers cannot be enumerated.
std::optional<std::vector<CString>> SupportedUsbQueueEntries();
