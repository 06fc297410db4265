/*
 * Installs and removes printer queues, Standard TCP/IP ports and printer drivers through the
 * Windows spooler API. InstallPrinterDriver checks the model against the INF and the queue name
 * against existing printers. DoAllInstall then resolves a port with DoInstallOrFindPort (FindPort,
 * CheckNetworkPort, CreatePort), runs printui through rundll32, and shares the queue or makes it
 * the default when asked. UninstallPrinterDriver restarts the spooler, then for each driver of the
 * model deletes its printers with their jobs, the driver, an unused port and the OEM INF copies
 * naming it, and finally ensures a default printer. Every spooler list is read by ReadSpoolerList
 * into a SpoolerList that owns its block.
 */
#include "Printer.h"

#include "Common/CommonFunc.h"
#include "Common/Service/Devices.h"
#include "Common/Service/Process.h"
#include "Common/Service/ServiceControl.h"
#include "Common/inf/OemInf.h"
#include "DeviceHandle.h"

#include <platform/ext.h>
#include <win/fileio.h>
#include <win/files.h>
#include <win/setupapi.h>
#include <win/text.h>

#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr DWORD kPrinterListFlags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
// With 998 the names tried are the address itself, then address_1 through address_998, 999 names
// in all.
constexpr int kLastPortNumber = 998;  // "address_998" is the last name tried
constexpr DWORD kStandardPortNumber = 9100;
constexpr const wchar_t* kSpooler = L"spooler";

// Reads a spooler list by the two-call rule: the size first, then the block.
template <class Info, class Call>
std::optional<SpoolerList<Info>> ReadSpoolerList(Call call) {
  DWORD needed = 0, count = 0;
  // The first call, with no buffer, only reports the size needed; its failure is expected and
  // ignored, and its count is discarded.
  call(nullptr, 0, &needed, &count);
  SpoolerList<Info> list;
  // At least one byte is allocated so an empty list still has a block, and nothrow turns an
  // allocation failure into nullopt instead of an exception.
  list.block.reset(new (std::nothrow) BYTE[needed > 0 ? needed : 1]);
  // The count kept is the one the second call reports for the block it filled.
  if (!list.block || !call(list.block.get(), needed, &needed, &list.count)) return std::nullopt;
  return list;
}

// Whether an INF's text names `name` as a whole value: in double quotes, or
// as all that stands behind a line's '='.
bool InfNames(const CString& text, const CString& name) {
  // An empty name would match any line ending in '=' or any empty quoted pair, so it never
  // matches.
  if (name.IsEmpty()) return false;
  if (text.Find(L"\"" + name + L"\"") >= 0) return true;
  int start = 0;
  while (start < text.GetLength()) {
    // Lines are split at '\n' only; the '\r' of a CRLF file stays at the line's end and Trim drops
    // it, so 'DriverName = Model X\r' gives 'Model X'. The value is all text after the first '=',
    // and the last line needs no newline.
    int end = text.Find(L'\n', start);
    if (end < 0) end = text.GetLength();
    const CString line = text.Mid(start, end - start);
    const int equals = line.Find(L'=');
    if (equals >= 0) {
      CString value = line.Mid(equals + 1);
      value.Trim();
      if (value == name) return true;
    }
    start = end + 1;
  }
  return false;
}

CString PrintUiProgram() { return SystemProgramPath(L"rundll32.exe"); }

}  // namespace

// Level 2 list of local and connected printers on the local machine, as the null server asks.
std::optional<SpoolerList<PRINTER_INFO_2W>> EnumInstalledPrinters() {
  return ReadSpoolerList<PRINTER_INFO_2W>([](LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD count) {
    return EnumPrintersW(kPrinterListFlags, nullptr, 2, buffer, size, needed, count);
  });
}

// Level 3 driver list of the local machine for the current environment, as the two nulls ask.
std::optional<SpoolerList<DRIVER_INFO_3W>> EnumInstalledDrivers() {
  return ReadSpoolerList<DRIVER_INFO_3W>([](LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD count) {
    return EnumPrinterDriversW(nullptr, nullptr, 3, buffer, size, needed, count);
  });
}

std::optional<SpoolerList<JOB_INFO_1W>> EnumPrinterJobs(HANDLE printer, DWORD jobs) {
  return ReadSpoolerList<JOB_INFO_1W>([&](LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD count) {
    // Jobs from position 0, as many as `jobs`, at level 1; the printer handle is captured by
    // reference and must stay open.
    return EnumJobsW(printer, 0, jobs, 1, buffer, size, needed, count);
  });
}

bool IsModelInInf(const CString& infPath, const CString& model) {
  // The search is a plain case-sensitive substring test, so a model that is part of a longer name
  // in the INF also passes; an unreadable INF fails.
  const auto bytes = ReadInfBytes(infPath);
  // The bytes as zero-terminated ANSI text: an INF stored as UTF-16 holds no model.
  return bytes && FromAnsi(bytes->c_str()).Find(model) >= 0;
}

bool PrinterExists(const CString& printerName) {
  if (printerName.IsEmpty()) return false;
  HANDLE printer = nullptr;
  CString name = printerName;
  // OpenPrinterW wants a writable name, hence the copy; any open failure, whatever its reason,
  // counts as no such printer.
  if (!OpenPrinterW(name.GetBuffer(), &printer, nullptr)) return false;
  ClosePrinter(printer);
  return true;
}

// Answers false only when the port list cannot be read; found tells whether a port's name matches
// case-insensitively, and kind is written only on a match, so the caller's value stays otherwise.
bool FindPort(bool& found, PortKind& kind, const CString& portName) {
  const auto ports = ReadSpoolerList<PORT_INFO_2W>([](LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD count) {
    return EnumPortsW(nullptr, 2, buffer, size, needed, count);
  });
  if (!ports) return false;
  found = false;
  for (const PORT_INFO_2W& port : *ports) {
    if (lstrcmpiW(port.pPortName, portName) != 0) continue;
    found = true;
    kind = (port.fPortType & PORT_TYPE_NET_ATTACHED) ? PortKind::NetworkAttached : PortKind::Local;
    break;
  }
  return true;
}

bool CheckNetworkPort(const CString& portName, const CString& address, PortCheckResult& result) {
  TraceScope scope(L"CheckNetworkPort");
  CString xcvName = L",XcvPort " + portName;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, SERVER_ACCESS_ADMINISTER};
  HANDLE xcv = nullptr;
  // The transceive handle of the local server for this port; when it cannot be opened the port is
  // taken to be absent and the check still succeeds.
  if (!OpenPrinterW(xcvName.GetBuffer(), &xcv, &defaults)) {
    result = kNoSuchPort;
    return true;
  }
  CONFIG_INFO_DATA_1 query{};
  query.dwVersion = 1;
  PORT_DATA_1 config{};
  DWORD needed = 0, status = 0;
  // This is the only path that answers false: the port opened but its configuration could not be
  // read.
  if (!XcvDataW(xcv, L"GetConfigInfo", reinterpret_cast<LPBYTE>(&query), sizeof query,
                reinterpret_cast<LPBYTE>(&config), sizeof config, &needed, &status)) {
    TraceLine(L"XcvData error code: %u", GetLastError());
    ClosePrinter(xcv);
    return false;
  }
  const CString host = platform::ext::fromUtf16Field(config.sztHostAddress).c_str();
  // The host text must equal the address exactly, so an address written differently counts as
  // another host.
  result = host == address ? kSameHost : kOtherHost;
  ClosePrinter(xcv);
  return true;
}

bool PPrinter::CreatePort(const CString& portName, const CString& address) {
  TraceScope scope(L"PPrinter::CreatePort");
  CString monitorName = L",XcvMonitor Standard TCP/IP Port";
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, SERVER_ACCESS_ADMINISTER};
  HANDLE monitor = nullptr;
  if (!OpenPrinterW(monitorName.GetBuffer(), &monitor, &defaults)) {
    TraceLine(L"OpenPrinter error: %u", GetLastError());
    return false;
  }
  PORT_DATA_1 v4{};
  PORT_DATA_2 v6{};
  LPBYTE record = nullptr;
  DWORD size = 0;
  // One generic lambda fills either record; record and size then point at whichever was filled,
  // and the SNMP fields turn SNMP on with the 'public' community and device index 1.
  auto fill = [&](auto& data, DWORD version) {
    platform::ext::toUtf16Field(data.sztPortName, static_cast<const wchar_t*>(portName));
    data.dwVersion = version;
    data.dwProtocol = PROTOCOL_RAWTCP_TYPE;
    data.cbSize = sizeof data;
    platform::ext::toUtf16Field(data.sztHostAddress, static_cast<const wchar_t*>(address));
    platform::ext::toUtf16Field(data.sztSNMPCommunity, L"public");
    data.dwPortNumber = kStandardPortNumber;
    data.dwSNMPEnabled = 1;
    data.dwSNMPDevIndex = 1;
    record = reinterpret_cast<LPBYTE>(&data);
    size = sizeof data;
  };
  // An IPv4 address uses the version 1 record and also fills its IP field; an IPv6 address uses
  // the version 2 record; any other text leaves record null, so no port is added and false is
  // answered.
  if (IsIPv4AddressText(address)) {
    fill(v4, 1);
    platform::ext::toUtf16Field(v4.sztIPAddress, static_cast<const wchar_t*>(address));
  } else if (IsIPv6AddressText(address)) {
    fill(v6, 2);
  }
  bool created = false;
  if (record) {
    DWORD needed = 0, status = 0;
    created = XcvDataW(monitor, L"AddPort", record, size, nullptr, 0, &needed, &status) != FALSE;
    if (!created) TraceLine(L"XcvData error: %u", GetLastError());
  }
  // The monitor handle is closed on every path after it opened; a close failure is only traced.
  if (!ClosePrinter(monitor)) TraceLine(L"ClosePrinter error: %u", GetLastError());
  return created;
}

bool PPrinter::DoInstallOrFindPort(CString& portName, const CString& address) {
  TraceScope scope(L"PPrinter::DoInstallOrFindPort");
  // The port name starts as the address itself and stays so when a local port of that name already
  // exists.
  portName = address;
  bool found = false;
  PortKind kind = PortKind::Local;
  if (!FindPort(found, kind, address)) {
    TraceLine(L"Cannot check if the port was installed successfully");
    return false;
  }
  if (!found || kind != PortKind::Local) {
    TraceLine(L"Proceding with installation of the printer port");
    bool chosen = false;
    for (int number = 0; number <= kLastPortNumber && !chosen; ++number) {
      CString name = address;
      if (number > 0) name.Format(L"%s_%d", static_cast<const wchar_t*>(address), number);
      PortCheckResult result = kNoSuchPort;
      if (!CheckNetworkPort(name, address, result)) {
        // A port of another monitor under this name is not ours to take.
        TraceLine(L"Call CheckNetworkPort failed");
        continue;
      }
      // A port pointing at this address is reused as it is; an absent one is created, and a failed
      // creation ends the whole search with failure.
      if (result == kOtherHost) continue;
      if (result == kNoSuchPort && !CreatePort(name, address)) break;
      portName = name;
      chosen = true;
    }
    if (!chosen) {
      TraceLine(L"Couldn't install the '%s' port", static_cast<const wchar_t*>(address));
      return false;
    }
    // The chosen name is looked up again, so success needs it in the spooler's port list.
    if (!FindPort(found, kind, portName)) {
      TraceLine(L"Cannot check if the port was installed successfully");
      return false;
    }
  }
  if (!found) {
    TraceLine(L"Couldn't install the '%s' port", static_cast<const wchar_t*>(address));
    return false;
  }
  TraceLine(L"Printer port is installed");
  return true;
}

namespace {

void InstallWithPrintUI(const CString& infPath, const CString& printerName, const CString& model,
                        const CString& portName) {
  TraceLine(L"File path: %s; Driver name: %s; Port name: %s; Printer name: %s", static_cast<const wchar_t*>(infPath),
            static_cast<const wchar_t*>(model), static_cast<const wchar_t*>(portName),
            static_cast<const wchar_t*>(printerName));
  // With a port the line names the INF, model, port and printer name; without one only the INF and
  // model, so no queue name is given.
  CString line = L"rundll32 printui.dll,PrintUIEntry";
  if (!portName.IsEmpty())
    line += L" /if /f " + QuoteArgument(infPath) + L" /m " + QuoteArgument(model) + L" /r " + QuoteArgument(portName) +
            L" /b " + QuoteArgument(printerName);
  else
    line += L" /ia /f " + QuoteArgument(infPath) + L" /m " + QuoteArgument(model);
  RunProcess(PrintUiProgram(), line, TRUE);
}

}  // namespace

bool PPrinter::SharePrinterDriver(const CString& printerName, const CString& shareName) {
  TraceScope scope(L"PPrinter::SharePrinterDriver");
  CString name = printerName;
  wchar_t raw[] = L"RAW";
  PRINTER_DEFAULTSW defaults{raw, nullptr, PRINTER_ALL_ACCESS};
  HANDLE printer = nullptr;
  if (!OpenPrinterW(name.GetBuffer(), &printer, &defaults)) {
    TraceLine(L"OpenPrinter error %u", GetLastError());
    return false;
  }
  DWORD needed = 0;
  // The first call only asks for the size; the trace records its error whatever it is.
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  TraceLine(L"GetPrinter error code %u", GetLastError());
  // uint64 elements give the block 8-byte alignment for PRINTER_INFO_2W, and the extra element
  // keeps it nonempty when needed is 0.
  std::vector<std::uint64_t> block(needed / sizeof(std::uint64_t) + 1);
  auto* info = reinterpret_cast<PRINTER_INFO_2W*>(block.data());
  bool shared = false;
  if (needed > 0 && GetPrinterW(printer, 2, reinterpret_cast<LPBYTE>(info), needed, &needed)) {
    CString share = shareName;
    info->Attributes |= PRINTER_ATTRIBUTE_SHARED;
    // pShareName points into share's buffer, which lives until SetPrinterW has returned.
    info->pShareName = share.GetBuffer();
    shared = SetPrinterW(printer, 2, reinterpret_cast<LPBYTE>(info), 0) != FALSE;
  }
  if (!shared) TraceLine(L"Sharing the printer failed: %u", GetLastError());
  ClosePrinter(printer);
  return shared;
}

bool PPrinter::DoAllInstall(const CString& infPath, const CString& printerName, const CString& model,
                            const CString& shareName, const CString& port, int shareFlag, int defaultFlag) {
  TraceScope scope(L"PPrinter::DoAllInstall");
  CString portName = port;
  // A given port is resolved first and may become a numbered name such as address_1; without a
  // port no port work, sharing or default is done.
  if (!port.IsEmpty() && !DoInstallOrFindPort(portName, port)) return false;
  InstallWithPrintUI(infPath, printerName, model, portName);
  if (port.IsEmpty()) return true;
  // A queue that was asked to be shared or made the default and is not counts as not installed.
  const bool shared = shareFlag != 1 || SharePrinterDriver(printerName, shareName);
  // Both requests are attempted even when sharing failed, since each is computed before the
  // results are combined.
  const bool madeDefault = defaultFlag != 1 || SetDefaultPrinterW(printerName);
  if (!madeDefault) TraceLine(L"SetDefaultPrinter error: %u", GetLastError());
  return shared && madeDefault;
}

int PPrinter::InstallPrinterDriver(const CString& infPath, const CString& printerName, const CString& model,
                                   const CString& shareName, const CString& port, int shareFlag, int defaultFlag) {
  TraceScope scope(L"PPrinter::InstallPrinterDriver");
  // Answers 13 for a model not in the INF, 8 for a taken printer name, 5 when installing failed,
  // and 0 otherwise.
  if (!IsModelInInf(infPath, model)) {
    TraceLine(L"Model name error: %s", static_cast<const wchar_t*>(model));
    return 13;
  }
  if (PrinterExists(printerName)) {
    TraceLine(L"The printer name has exist: %s", static_cast<const wchar_t*>(printerName));
    return 8;
  }
  ReenumerateDevices();
  if (!DoAllInstall(infPath, printerName, model, shareName, port, shareFlag, defaultFlag)) return 5;
  // The driver update runs when the port text holds USB in any case, for example 'usb001'; its
  // exit code does not change the answer 0.
  CString upper = port;
  upper.MakeUpper();
  if (upper.Find(L"USB") >= 0) PDeviceHandle::DoUpdatePrinterDriver(infPath, model);
  return 0;
}

int PPrinter::GetPrinterNames(CString& text) {
  TraceScope scope(L"PPrinter::GetPrinterNames");
  text.Empty();
  const auto printers = EnumInstalledPrinters();
  if (!printers) {
    TraceLine(L"Cannot retrieve info about installed printers");
    return 0;
  }
  // Each name is followed by ';', as in 'A;B;'; with no printers, or an unreadable list, the text
  // is empty and 0 is still answered.
  for (const PRINTER_INFO_2W& printer : *printers) text += CString(printer.pPrinterName) + L";";
  return 0;
}

namespace {

// Opens a printer for deletion; traces and answers null when it cannot.
HANDLE OpenForDeletion(const wchar_t* printerName) {
  std::wstring name = printerName;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE printer = nullptr;
  if (!OpenPrinterW(name.data(), &printer, &defaults)) {
    TraceLine(L"Cannot uninstall printer '%s'", printerName);
    return nullptr;
  }
  return printer;
}

// Deletes the printer's pending jobs, as many as its information counts.
bool DeleteJobs(HANDLE printer, const PRINTER_INFO_2W& info) {
  // No jobs means no enumeration; otherwise the first failing deletion stops the rest.
  if (info.cJobs == 0) return true;
  const auto jobs = EnumPrinterJobs(printer, info.cJobs);
  if (!jobs) {
    TraceLine(L"Cannot query the pending jobs for printer '%s'", info.pPrinterName);
    return false;
  }
  for (const JOB_INFO_1W& job : *jobs) {
    // SetJobW takes a non-const pointer, so a copy of the entry is passed with the delete command.
    JOB_INFO_1W own = job;
    if (!SetJobW(printer, job.JobId, 1, reinterpret_cast<LPBYTE>(&own), JOB_CONTROL_DELETE)) {
      TraceLine(L"Cannot delete job %u of printer '%s'", job.JobId, info.pPrinterName);
      return false;
    }
  }
  return true;
}

// Deletes every printer that uses the driver named exactly `driverName`,
// with its pending jobs.
bool DeletePrintersOfDriver(const wchar_t* driverName) {
  const auto printers = EnumInstalledPrinters();
  if (!printers) {
    TraceLine(L"Cannot retrieve info about installed printers");
    return false;
  }
  for (const PRINTER_INFO_2W& info : *printers) {
    // Driver names match exactly and case-sensitively; the first printer that cannot be opened,
    // cleared or deleted ends the walk with false, its handle closed first.
    if (lstrcmpW(info.pDriverName, driverName) != 0) continue;
    TraceLine(L"Found a printer which uses '%s' driver", driverName);
    HANDLE printer = OpenForDeletion(info.pPrinterName);
    if (!printer) return false;
    TraceLine(L"Deleting jobs for '%s' printer", info.pPrinterName);
    bool deleted = DeleteJobs(printer, info);
    if (deleted && !DeletePrinter(printer)) {
      TraceLine(L"Cannot uninstall printer '%s'", info.pPrinterName);
      deleted = false;
    }
    ClosePrinter(printer);
    if (!deleted) return false;
    TraceLine(L"Deleted the '%s' printer", info.pPrinterName);
  }
  return true;
}

void RestartSpooler() {
  StopSCM(kSpooler);
  StartSCM(kSpooler);
}

// Deletes the driver with its unused files: two attempts, the spooler
// restarted after each failed one.
bool DeleteDriver(const wchar_t* driverName) {
  std::wstring name = driverName;
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Only version 3 of the driver is deleted, with its unused files; the spooler restart follows
    // each failed attempt, the last one included.
    if (DeletePrinterDriverExW(nullptr, nullptr, name.data(), DPD_DELETE_UNUSED_FILES | DPD_DELETE_SPECIFIC_VERSION, 3))
      return true;
    const DWORD error = GetLastError();
    RestartSpooler();
    TraceLine(L"Cannot delete '%s' printer driver, GetLastError %d", driverName, error);
  }
  return false;
}

bool DoUninstallPrinterAndDriver(const CString& model, const CString& port) {
  TraceScope scope(L"DoUninstallPrinterAndDriver");
  TraceLine(L"Uninstall driver name: %s, Port name: %s", static_cast<const wchar_t*>(model),
            static_cast<const wchar_t*>(port));
  const auto drivers = EnumInstalledDrivers();
  if (!drivers) {
    TraceLine(L"Cannot enumerate installed printer drivers");
    return false;
  }
  for (const DRIVER_INFO_3W& driver : *drivers) {
    // Each listed driver of exactly this name goes through the same steps, and a failure deleting
    // its printers or itself, or setting a default, answers false.
    if (lstrcmpW(driver.pName, model) != 0) continue;
    TraceLine(L"Found an instance of '%s' driver", driver.pName);
    if (!DeletePrintersOfDriver(driver.pName) || !DeleteDriver(driver.pName)) return false;
    // The port is removed only when given, and RemovePort keeps it while a printer still uses it.
    if (!port.IsEmpty()) PPrinter::RemovePort(port);
    RemoveOemInfOfDriver(driver.pName);
    if (!EnsureDefaultPrinter()) {
      TraceLine(L"Cannot set default printer driver");
      return false;
    }
  }
  return true;
}

}  // namespace

bool PPrinter::RemovePort(const CString& portName) {
  TraceScope scope(L"PPrinter::RemovePort");
  const auto printers = EnumInstalledPrinters();
  if (!printers) {
    TraceLine(L"Cannot retrieve info about installed printers");
    return false;
  }
  for (const PRINTER_INFO_2W& printer : *printers)
    if (lstrcmpW(printer.pPortName, portName) == 0) return true;
  CString name = portName;
  if (!DeletePortW(nullptr, nullptr, name.GetBuffer()))
    TraceLine(L"Cannot delete printer port '%s', error code: %u", static_cast<const wchar_t*>(portName),
              GetLastError());
  return true;
}

void RemoveOemInfOfDriver(const CString& driverName) {
  std::vector<CString> matching;
  // Matching file names are collected first and removed after the walk.
  ForEachOemInf([&](const CString& fileName, const CString& text) {
    if (InfNames(text, driverName)) matching.push_back(fileName);
  });
  // Windows XP removes a copy itself; from Vista on the Plug and Play utility does.
  const DWORD major = GetOSMajorVersion();
  for (const CString& name : matching) {
    // On major version 5 the file is force-deleted by SetupUninstallOEMInfW; from 6 on PnPutil
    // deletes it elevated; an older system removes nothing.
    if (major == 5 && !SetupUninstallOEMInfW(name, SUOI_FORCEDELETE, nullptr))
      TraceLine(L"SetupUninstallOEMInf error: %u", GetLastError());
    else if (major >= 6)
      RunElevated(SystemProgramPath(L"PnPutil.exe"), L"-d " + QuoteArgument(name));
  }
}

bool EnsureDefaultPrinter() {
  wchar_t name[MAX_PATH] = {};
  DWORD size = MAX_PATH;
  // A default already set, or any failure other than ERROR_FILE_NOT_FOUND, counts as nothing to
  // do; only a missing default makes the first listed printer the default, and no printers at all
  // answers true.
  if (GetDefaultPrinterW(name, &size) || GetLastError() != ERROR_FILE_NOT_FOUND) return true;
  const auto printers = EnumInstalledPrinters();
  if (!printers) {
    TraceLine(L"Cannot retrieve info about installed printers");
    return false;
  }
  if (printers->count > 0 && !SetDefaultPrinterW(printers->begin()->pPrinterName)) {
    TraceLine(L"SetDefaultPrinter error: %u", GetLastError());
    return false;
  }
  return true;
}

int PPrinter::UninstallPrinterDriver(const CString& model, const CString& port) {
  TraceScope scope(L"PPrinter::UninstallPrinterDriver");
  // The spooler is restarted before the uninstall walk; a failure anywhere in it answers 10.
  RestartSpooler();
  if (!DoUninstallPrinterAndDriver(model, port)) {
    TraceLine(L"DoUninstallPrinterAndDriver failed!");
    return 10;
  }
  return 0;
}

int PPrinter::PrintTestPage(int mode, const CString& printerName) {
  // Answers 12 for an empty name or an unreadable list, 81 when no printer's name matches exactly,
  // and otherwise 0, which does not depend on RunProcess.
  if (printerName.IsEmpty()) return 12;
  const auto printers = EnumInstalledPrinters();
  if (!printers) {
    TraceLine(L"Cannot retrieve info about installed printers");
    return 12;
  }
  bool found = false;
  // The || stops comparing after a match while the loop goes on through the list.
  for (const PRINTER_INFO_2W& printer : *printers) found = found || lstrcmpW(printer.pPrinterName, printerName) == 0;
  if (!found) {
    TraceLine(L"Cannot match printer name: %s", static_cast<const wchar_t*>(printerName));
    return 81;
  }
  const CString line = CString(mode == 1 ? L"rundll32 printui.dll,PrintUIEntry /k /n "
                                         : L"rundll32 printui.dll,PrintUIEntry /k /q /n ") +
                       QuoteArgument(printerName);
  RunProcess(PrintUiProgram(), line, TRUE);
  return 0;
}
