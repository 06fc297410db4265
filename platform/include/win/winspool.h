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

#include <win/kernel.h>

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

// ---- The write side ------------------------------------------------------------
// Changes go to the machine's spooler store at once; a queue that is deleted
// takes its jobs with it.
constexpr DWORD ERROR_BUSY = 170;
constexpr DWORD ERROR_INVALID_PRINTER_COMMAND = 1803;
constexpr DWORD ERROR_PRINTER_ALREADY_EXISTS = 1802;
constexpr DWORD ERROR_UNKNOWN_PORT = 1796;
constexpr DWORD ERROR_PRINTER_DRIVER_IN_USE = 3001;

// Level 2 only, no command (ERROR_INVALID_PRINTER_COMMAND otherwise); the
// share name, comment, location, attributes and priorities change, the
// printer's name, driver and port do not.
BOOL SetPrinterW(HANDLE hPrinter, DWORD level, LPBYTE pPrinter, DWORD command);
// Deletes the printer with its jobs.
BOOL DeletePrinter(HANDLE hPrinter);

// The default printer's name with its NUL into *size characters (*size gets
// the size needed with ERROR_INSUFFICIENT_BUFFER); ERROR_FILE_NOT_FOUND when
// there is none. SetDefaultPrinterW takes an installed printer's name
// (ERROR_INVALID_PRINTER_NAME otherwise).
BOOL GetDefaultPrinterW(LPWSTR buffer, LPDWORD size);
BOOL SetDefaultPrinterW(LPCWSTR printer);

// ---- Jobs ---------------------------------------------------------------------------
constexpr DWORD JOB_CONTROL_DELETE = 5;

struct JOB_INFO_1W {
  DWORD JobId;
  LPWSTR pPrinterName;
  LPWSTR pMachineName;
  LPWSTR pUserName;
  LPWSTR pDocument;
  LPWSTR pDatatype;
  LPWSTR pStatus;
  DWORD Status;
  DWORD Priority;
  DWORD Position;
  DWORD TotalPages;
  DWORD PagesPrinted;
  SYSTEMTIME Submitted;
};
using PJOB_INFO_1W = JOB_INFO_1W*;

// Up to `noJobs` of the printer's jobs from index `firstJob`, level 1 only,
// by the two-call rule.
BOOL EnumJobsW(HANDLE hPrinter, DWORD firstJob, DWORD noJobs, DWORD level, LPBYTE pJob, DWORD cbBuf, LPDWORD pcbNeeded,
               LPDWORD pcReturned);
// JOB_CONTROL_DELETE only; ERROR_INVALID_PARAMETER for a job the printer
// does not have.
BOOL SetJobW(HANDLE hPrinter, DWORD jobId, DWORD level, LPBYTE pJob, DWORD command);

// ---- Drivers: list and delete ---------------------------------------------------------
struct DRIVER_INFO_3W {
  DWORD cVersion;
  LPWSTR pName;
  LPWSTR pEnvironment;
  LPWSTR pDriverPath;
  LPWSTR pDataFile;
  LPWSTR pConfigFile;
  LPWSTR pHelpFile;
  LPWSTR pDependentFiles;  // an empty list: two NULs
  LPWSTR pMonitorName;
  LPWSTR pDefaultDataType;
};
using PDRIVER_INFO_3W = DRIVER_INFO_3W*;

// The drivers of `pEnvironment` (null: this machine's), level 3 only.
BOOL EnumPrinterDriversW(LPWSTR pName, LPWSTR pEnvironment, DWORD level, LPBYTE pDriverInfo, DWORD cbBuf,
                         LPDWORD pcbNeeded, LPDWORD pcReturned);

constexpr DWORD DPD_DELETE_UNUSED_FILES = 0x1;
constexpr DWORD DPD_DELETE_SPECIFIC_VERSION = 0x2;
constexpr DWORD DPD_DELETE_ALL_FILES = 0x4;
// Deletes a driver that no printer uses (ERROR_PRINTER_DRIVER_IN_USE
// otherwise; ERROR_UNKNOWN_PRINTER_DRIVER when there is none, or none of
// `versionFlag` with DPD_DELETE_SPECIFIC_VERSION). With
// DPD_DELETE_UNUSED_FILES its files that no other driver names go too.
BOOL DeletePrinterDriverExW(LPWSTR pName, LPWSTR pEnvironment, LPWSTR pDriverName, DWORD deleteFlag, DWORD versionFlag);

// ---- Ports: delete, and the port monitor's data exchange ---------------------------
// Deletes a port that no printer uses (ERROR_BUSY otherwise, ERROR_UNKNOWN_PORT
// when there is none), with its monitor key. `hWnd` is not used.
BOOL DeletePortW(LPWSTR pName, HWND hWnd, LPWSTR pPortName);

// The Standard TCP/IP Port monitor's records. Their texts are UTF-16 fields,
// as the monitor exchanges them.
constexpr DWORD PROTOCOL_RAWTCP_TYPE = 1;
constexpr DWORD PROTOCOL_LPR_TYPE = 2;

struct PORT_DATA_1 {
  char16_t sztPortName[64];
  DWORD dwVersion;  // 1
  DWORD dwProtocol;
  DWORD cbSize;  // 964
  DWORD dwReserved;
  char16_t sztHostAddress[49];
  char16_t sztSNMPCommunity[33];
  DWORD dwDoubleSpool;
  char16_t sztQueue[33];
  char16_t sztIPAddress[16];
  BYTE Reserved[540];
  DWORD dwPortNumber;
  DWORD dwSNMPEnabled;
  DWORD dwSNMPDevIndex;
};
static_assert(sizeof(PORT_DATA_1) == 964);

struct PORT_DATA_2 {
  char16_t sztPortName[64];
  DWORD dwVersion;  // 2
  DWORD dwProtocol;
  DWORD cbSize;  // 1068
  DWORD dwReserved;
  char16_t sztHostAddress[128];
  char16_t sztSNMPCommunity[33];
  DWORD dwDoubleSpool;
  char16_t sztQueue[33];
  BYTE Reserved[514];
  DWORD dwPortNumber;
  DWORD dwSNMPEnabled;
  DWORD dwSNMPDevIndex;
  DWORD dwPortMonitorMibIndex;
};
static_assert(sizeof(PORT_DATA_2) == 1068);

struct CONFIG_INFO_DATA_1 {
  BYTE Reserved[128];
  DWORD dwVersion;  // 1
};
static_assert(sizeof(CONFIG_INFO_DATA_1) == 132);

// A handle for XcvDataW comes from OpenPrinterW with ",XcvMonitor <monitor>"
// (the Standard TCP/IP Port monitor only) or ",XcvPort <port>" (a port that
// exists). The data names:
//   "AddPort" on the monitor: a PORT_DATA_1 or PORT_DATA_2 in, nothing out;
//     a port whose name exists (of any monitor) is never replaced:
//     ERROR_ALREADY_EXISTS;
//   "GetConfigInfo" on a port of the monitor: a CONFIG_INFO_DATA_1 in, the
//     port's PORT_DATA_1 out (ERROR_INSUFFICIENT_BUFFER and *pcbOutputNeeded
//     when it does not fit); on a port of another monitor ERROR_NOT_SUPPORTED.
// *pdwStatus receives the monitor's answer; the result is TRUE when it is
// ERROR_SUCCESS, else FALSE with that error.
BOOL XcvDataW(HANDLE hXcv, LPCWSTR pszDataName, LPBYTE pInputData, DWORD cbInputData, LPBYTE pOutputData,
              DWORD cbOutputData, LPDWORD pcbOutputNeeded, LPDWORD pdwStatus);

// ---- printui.dll ----------------------------------------------------------------------
// The printer-installation entry point, as rundll32 runs it ("rundll32
// printui.dll,PrintUIEntry <switches>"); `commandLine` is split as a command
// line (win/process.h). The switches the system uses:
//   /if /b <printer> /f <inf> /r <port> /m <model>  a printer from an INF, with
//                                                    its driver, on an existing port;
//   /ia /f <inf> /m <model>                          the driver alone;
//   /k /n <printer> [/q]                             a test page (a job "Test Page").
// The INF must name the model (a quoted value equal to it) and the port must
// exist; a printer name already taken is refused. A driver's file is a copy of
// its INF in the spooler's driver folder. Nothing is shown; what fails changes
// nothing.
void PrintUIEntryW(HWND hwnd, HINSTANCE instance, LPCWSTR commandLine, int show);
