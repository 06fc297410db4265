// The installed printers: driver, queue and port installation, removal, the
// printer names and the test page.
#pragma once

#include <win/cstring.h>
#include <win/winspool.h>

#include <memory>
#include <optional>

// A spooler list read whole into one block: its entries and their count.
template <class Info>
struct SpoolerList {
  std::unique_ptr<BYTE[]> block;
  DWORD count = 0;

  const Info* begin() const { return reinterpret_cast<const Info*>(block.get()); }
  const Info* end() const { return begin() + count; }
};

// The local printers and printer connections at level 2, in the spooler's
// order; nothing when the spooler cannot list them.
std::optional<SpoolerList<PRINTER_INFO_2W>> EnumInstalledPrinters();
// The drivers of this machine's environment at level 3.
std::optional<SpoolerList<DRIVER_INFO_3W>> EnumInstalledDrivers();
// The printer's pending jobs at level 1, `count` of them from the first.
std::optional<SpoolerList<JOB_INFO_1W>> EnumPrinterJobs(HANDLE printer, DWORD count);

// What a port name holds in the spooler (FindPort).
enum class PortKind { Local = 1, NetworkAttached = 2 };
// What CheckNetworkPort found for a port name and a device address.
enum PortCheckResult { kSameHost = 1, kNoSuchPort = 2, kOtherHost = 3 };

// Whether the INF's text (ANSI) contains the model name, with regard to case;
// an INF that cannot be opened for reading and writing does not.
bool IsModelInInf(const CString& infPath, const CString& model);
// Whether a printer of that name can be opened (never for an empty name).
bool PrinterExists(const CString& printerName);
// Lists the ports: false when they cannot be listed; `found` and `kind` tell
// whether one has the name (without regard to case) and what it is.
bool FindPort(bool& found, PortKind& kind, const CString& portName);
// Asks the port's monitor for its host: true with `result` settled, false
// when the port exists but its configuration cannot be read (a port of
// another monitor).
bool CheckNetworkPort(const CString& portName, const CString& address, PortCheckResult& result);
// The OEM INF copies (C:\Windows\inf\oem*.inf) that name the driver as a
// whole value are removed through the Plug and Play utility.
void RemoveOemInfOfDriver(const CString& driverName);
// Makes the first printer the default when there is none; false only when
// the printers cannot be listed.
bool EnsureDefaultPrinter();

class PPrinter {
 public:
  // 0 done, 13 the model is not in the INF, 8 the printer name is taken, 5
  // the port or the installation failed.
  static int InstallPrinterDriver(const CString& infPath, const CString& printerName, const CString& model,
                                  const CString& shareName, const CString& port, int shareFlag, int defaultFlag);
  // Removes the driver named exactly `model` with its printers and their
  // jobs, the port when no printer uses it, and the driver's OEM INF
  // copies. 0 done (also when no such driver is installed), 10 failed.
  static int UninstallPrinterDriver(const CString& model, const CString& port);
  // "name;" per installed printer; empty when there is none or the list
  // cannot be read. Returns 0.
  static int GetPrinterNames(CString& text);
  // Requests printui's test page: 0 requested, 12 empty name or no printer
  // list, 81 no printer of exactly that name. Mode 1 shows printui's
  // messages, any other is quiet.
  static int PrintTestPage(int mode, const CString& printerName);

  static bool DoAllInstall(const CString& infPath, const CString& printerName, const CString& model,
                           const CString& shareName, const CString& port, int shareFlag, int defaultFlag);
  // The port to use for `address`: an existing local port of that name, a
  // Standard TCP/IP port for the same host, or a new one under the first
  // free name ("address", "address_1" ... "address_998"); never a port of
  // another host or monitor. False when there is none.
  static bool DoInstallOrFindPort(CString& portName, const CString& address);
  static bool CreatePort(const CString& portName, const CString& address);
  static bool SharePrinterDriver(const CString& printerName, const CString& shareName);
  static bool RemovePort(const CString& portName);
};
