// The print spooler, read side: printer queues, their drivers and the ports.
//
// The spooler's state lives in the machine-state folder (platform/spooler.h),
// so that every process of the machine sees one spooler. The records are
// exchanged in memory and keep Windows' field order; their layout is ours for
// 64-bit Linux.
//
// The calls that fill a caller's buffer (EnumPrintersW, GetPrinterW,
// GetPrinterDriverW, EnumPortsW) follow Windows' two-call rule: with no buffer,
// or one too small, they fail with ERROR_INSUFFICIENT_BUFFER and give the size
// needed in *pcbNeeded; with a large enough buffer the records come first and
// the texts they point to follow them in the same buffer. A text the record
// has no value for is an empty text, never a null pointer, except
// pServerName, which is null for a printer of this machine.
#pragma once

#include <win/base.h>

constexpr DWORD ERROR_INVALID_LEVEL = 124;
constexpr DWORD ERROR_UNKNOWN_PRINTER_DRIVER = 1797;
constexpr DWORD ERROR_INVALID_PRINTER_NAME = 1801;

// ---- Printers ---------------------------------------------------------------
constexpr DWORD PRINTER_ENUM_DEFAULT = 0x00000001;
constexpr DWORD PRINTER_ENUM_LOCAL = 0x00000002;
constexpr DWORD PRINTER_ENUM_CONNECTIONS = 0x00000004;
constexpr DWORD PRINTER_ENUM_NAME = 0x00000008;
constexpr DWORD PRINTER_ENUM_REMOTE = 0x00000010;
constexpr DWORD PRINTER_ENUM_SHARED = 0x00000020;
constexpr DWORD PRINTER_ENUM_NETWORK = 0x00000040;

constexpr DWORD PRINTER_ATTRIBUTE_QUEUED = 0x00000001;
constexpr DWORD PRINTER_ATTRIBUTE_DIRECT = 0x00000002;
constexpr DWORD PRINTER_ATTRIBUTE_DEFAULT = 0x00000004;
constexpr DWORD PRINTER_ATTRIBUTE_SHARED = 0x00000008;
constexpr DWORD PRINTER_ATTRIBUTE_NETWORK = 0x00000010;
constexpr DWORD PRINTER_ATTRIBUTE_HIDDEN = 0x00000020;
constexpr DWORD PRINTER_ATTRIBUTE_LOCAL = 0x00000040;
constexpr DWORD PRINTER_ATTRIBUTE_ENABLE_BIDI = 0x00000800;

constexpr DWORD SERVER_ACCESS_ADMINISTER = 0x00000001;
constexpr DWORD SERVER_ACCESS_ENUMERATE = 0x00000002;
constexpr DWORD PRINTER_ACCESS_ADMINISTER = 0x00000004;
constexpr DWORD PRINTER_ACCESS_USE = 0x00000008;
constexpr DWORD PRINTER_ALL_ACCESS = 0x000F000C;

// Not used by this layer's callers beyond passing the pointer along.
struct DEVMODEW;
using LPDEVMODEW = DEVMODEW*;
using PSECURITY_DESCRIPTOR = void*;

struct PRINTER_INFO_2W {
  LPWSTR pServerName;
  LPWSTR pPrinterName;
  LPWSTR pShareName;
  LPWSTR pPortName;
  LPWSTR pDriverName;
  LPWSTR pComment;
  LPWSTR pLocation;
  LPDEVMODEW pDevMode;  // always null
  LPWSTR pSepFile;
  LPWSTR pPrintProcessor;
  LPWSTR pDatatype;
  LPWSTR pParameters;
  PSECURITY_DESCRIPTOR pSecurityDescriptor;  // always null
  DWORD Attributes;
  DWORD Priority;
  DWORD DefaultPriority;
  DWORD StartTime;
  DWORD UntilTime;
  DWORD Status;
  DWORD cJobs;
  DWORD AveragePPM;
};
using PPRINTER_INFO_2W = PRINTER_INFO_2W*;
using LPPRINTER_INFO_2W = PRINTER_INFO_2W*;

struct PRINTER_DEFAULTSW {
  LPWSTR pDatatype;
  LPDEVMODEW pDevMode;
  DWORD DesiredAccess;
};
using LPPRINTER_DEFAULTSW = PRINTER_DEFAULTSW*;

// PRINTER_ENUM_LOCAL lists the printers of this machine, PRINTER_ENUM_CONNECTIONS
// the connections to printers of other machines; with both, the local ones
// come first. Each list is in the order of installation. `name` must be null
// or empty (this machine). Level 2 only (ERROR_INVALID_LEVEL otherwise).
BOOL EnumPrintersW(DWORD flags, LPWSTR name, DWORD level, LPBYTE pPrinterEnum, DWORD cbBuf, LPDWORD pcbNeeded,
                   LPDWORD pcReturned);

// Opens a printer by its name, without regard to case; ERROR_INVALID_PRINTER_NAME
// when there is none. The handle is a kernel handle that ClosePrinter closes.
BOOL OpenPrinterW(LPWSTR pPrinterName, HANDLE* phPrinter, LPPRINTER_DEFAULTSW pDefault);
BOOL ClosePrinter(HANDLE hPrinter);

// The printer as it is now (level 2); ERROR_INVALID_PRINTER_NAME when it was
// deleted since it was opened.
BOOL GetPrinterW(HANDLE hPrinter, DWORD level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded);

// ---- Drivers ----------------------------------------------------------------
struct DRIVER_INFO_2W {
  DWORD cVersion;
  LPWSTR pName;
  LPWSTR pEnvironment;
  LPWSTR pDriverPath;
  LPWSTR pDataFile;
  LPWSTR pConfigFile;
};
using PDRIVER_INFO_2W = DRIVER_INFO_2W*;
using LPDRIVER_INFO_2W = DRIVER_INFO_2W*;

// The printer's driver for `pEnvironment` (null: this machine's, "Windows x64"),
// level 2; ERROR_UNKNOWN_PRINTER_DRIVER when that driver is not installed.
BOOL GetPrinterDriverW(HANDLE hPrinter, LPWSTR pEnvironment, DWORD level, LPBYTE pDriverInfo, DWORD cbBuf,
                       LPDWORD pcbNeeded);

// ---- Ports ------------------------------------------------------------------
constexpr DWORD PORT_TYPE_WRITE = 0x0001;
constexpr DWORD PORT_TYPE_READ = 0x0002;
constexpr DWORD PORT_TYPE_REDIRECTED = 0x0004;
constexpr DWORD PORT_TYPE_NET_ATTACHED = 0x0008;

struct PORT_INFO_2W {
  LPWSTR pPortName;
  LPWSTR pMonitorName;
  LPWSTR pDescription;
  DWORD fPortType;
  DWORD Reserved;
};
using PPORT_INFO_2W = PORT_INFO_2W*;
using LPPORT_INFO_2W = PORT_INFO_2W*;

// The ports of this machine in the order of installation; level 2 only.
BOOL EnumPortsW(LPWSTR pName, DWORD level, LPBYTE pPorts, DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned);
