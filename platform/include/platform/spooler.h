// The spooler's store in the machine-state folder, and the layer's own way to
// install what a user's machine would have: a printer queue with its driver
// and its port, and for a network port the values its port monitor keeps in
// the registry. Tests and the demo use it; the programs use win/winspool.h.
//
// The store is one file, machinePath("spooler")/"store", replaced whole under a
// lock file beside it, so that processes see each other's changes at once.
// What a newer version of the store holds that this one does not know (a
// record's `unknownFields`, the store's `unknownRecords`) is kept, as stored,
// through every change; a replaced record keeps the unknown fields it had.
#pragma once

#include <win/winspool.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform::spooler {

// The environment of this machine's drivers.
inline constexpr const wchar_t* kEnvironment = L"Windows x64";

// Port monitors whose ports keep their settings under a registry key that the
// system reads: HKLM "SYSTEM\CurrentControlSet\Control\Print\Monitors\<monitor>\Ports\<port>",
// and for the Internet Print Provider
// "SYSTEM\CurrentControlSet\Control\Print\Providers\Internet Print Provider\Ports\<port>".
inline constexpr const wchar_t* kStandardTcpIpMonitor = L"Standard TCP/IP Port";
inline constexpr const wchar_t* kLprMonitor = L"LPR Port";
inline constexpr const wchar_t* kInternetProvider = L"Internet Print Provider";
inline constexpr const wchar_t* kUsbMonitor = L"USB Monitor";

struct Printer {
  std::wstring name;
  std::wstring shareName;
  std::wstring portName;    // set by installQueue from its port
  std::wstring driverName;  // set by installQueue from its driver
  std::wstring comment;
  std::wstring location;
  std::wstring sepFile;
  std::wstring printProcessor = L"winprint";
  std::wstring datatype = L"RAW";
  std::wstring parameters;
  // PRINTER_ATTRIBUTE_LOCAL for a printer of this machine; a connection to a
  // printer of another machine has PRINTER_ATTRIBUTE_NETWORK without it.
  DWORD attributes = PRINTER_ATTRIBUTE_LOCAL;
  DWORD priority = 1;
  DWORD defaultPriority = 0;
  DWORD startTime = 0;
  DWORD untilTime = 0;
  DWORD status = 0;

  std::string unknownFields{};  // fields a newer store holds, as stored: kept through a rewrite

  bool isConnection() const {
    return (attributes & PRINTER_ATTRIBUTE_NETWORK) && !(attributes & PRINTER_ATTRIBUTE_LOCAL);
  }
};

struct Driver {
  std::wstring name;
  std::wstring environment = kEnvironment;
  DWORD version = 3;
  std::wstring driverPath;  // "C:\Windows\System32\spool\DRIVERS\x64\3\HZM4V.DLL"
  std::wstring dataFile;
  std::wstring configFile;
  std::string unknownFields{};  // fields a newer store holds, as stored: kept through a rewrite
};

struct Port {
  std::wstring name;
  std::wstring monitor;
  std::wstring description;
  DWORD type = PORT_TYPE_WRITE | PORT_TYPE_READ;
  // The values the port monitor keeps under the port's registry key (see
  // above); written there by installPort, not kept in the spooler's store.
  std::map<std::wstring, std::wstring> monitorValues;
  std::string unknownFields{};  // fields a newer store holds, as stored: kept through a rewrite
};

// A print job waiting in a queue.
struct Job {
  DWORD id = 0;
  std::wstring printer;
  std::wstring document;
  std::wstring user;
  std::wstring datatype = L"RAW";
  DWORD status = 0;
  DWORD totalPages = 1;
  std::string unknownFields{};  // fields a newer store holds, as stored: kept through a rewrite
};

// Ports as Windows' port monitors create them.
Port usbPort(const std::wstring& name);  // "USB001"
// "IPAddress" and "HostName" of the Standard TCP/IP Port monitor.
Port tcpIpPort(const std::wstring& name, const std::wstring& ipAddress, const std::wstring& hostName = {});
// "Server Name" and "Printer Name" of the LPR Port monitor.
Port lprPort(const std::wstring& name, const std::wstring& serverName, const std::wstring& queue);
// A port of the Internet Print Provider, named by the printer's URL.
Port internetPort(const std::wstring& url);

// The registry path under HKEY_LOCAL_MACHINE of a port's monitor key, or empty
// for a monitor that keeps none there.
std::wstring monitorKeyPath(const Port& port);

// Installs (or replaces, by name without regard to case) a port, with its
// monitor key (written first: a port is never stored without it); a driver
// (by name and environment); a queue with its driver and its port. False
// when a name is empty, or with the last error set when the store or the
// monitor key cannot be written.
bool installPort(const Port& port);
// Adds a port whose name no port has yet (of any monitor), with its monitor
// key; false when the name is empty, or with the last error set when it is
// taken (ERROR_ALREADY_EXISTS) or cannot be written.
bool addPort(const Port& port);
bool installDriver(const Driver& driver);
bool installQueue(Printer printer, const Driver& driver, const Port& port);
// Removes a queue and its jobs; its driver and port stay. False when there is none.
bool removeQueue(const std::wstring& name);
// Adds a queue on a driver and a port that are installed (their names in
// `printer`); false when either is missing or the name is taken.
bool addQueue(const Printer& printer);
// Adds a job to a queue; its id, or 0 when there is no such queue.
DWORD addJob(const std::wstring& printer, const std::wstring& document);
// The values of a port's monitor key (see monitorKeyPath): none when the key
// is missing, or when it cannot be read (`status`, when given, says why).
std::map<std::wstring, std::wstring> monitorValues(const Port& port, DWORD* status = nullptr);

// What the store holds now.
struct Contents {
  std::vector<Printer> printers;
  std::vector<Driver> drivers;
  std::vector<Port> ports;  // without their monitor values
  std::vector<Job> jobs;
  std::wstring defaultPrinter;  // empty: none
  DWORD lastJobId = 0;
  std::string unknownSettingsFields{};        // of the spooler's own record
  std::vector<std::string> unknownRecords{};  // records of kinds a newer store holds, as stored, in order

  const Printer* printer(const std::wstring& name) const;
  const Port* port(const std::wstring& name) const;
  DWORD jobCount(const std::wstring& printer) const;
  // Removes a printer with its jobs and its place as the default.
  bool removePrinter(const std::wstring& name);
  const Driver* driver(const std::wstring& name, const std::wstring& environment) const;
};
// Reads the store into `contents`: ERROR_SUCCESS, or why it could not be read
// (the machine state unavailable, the file unreadable).
DWORD readContents(Contents& contents);
// The store as far as readContents could read it.
Contents contents();

}  // namespace platform::spooler
