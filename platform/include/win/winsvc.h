// The service control manager: the machine's services (the print spooler
// "Spooler", the still-image service "stisvc"), stopped, started and queried.
//
// Services live in the machine-state folder (platform/services.h), so every
// process of the machine sees one state. Access rights are accepted and not
// enforced (one user). A stop or a start may stay pending for some status
// queries, as the service's description in the machine says, and a service
// counts its stops and starts.
#pragma once

#include <win/base.h>

ORVAN_DECLARE_HANDLE(SC_HANDLE);

constexpr DWORD SC_MANAGER_CONNECT = 0x0001;
constexpr DWORD SC_MANAGER_ALL_ACCESS = 0xF003F;
constexpr DWORD SERVICE_QUERY_STATUS = 0x0004;
constexpr DWORD SERVICE_ENUMERATE_DEPENDENTS = 0x0008;
constexpr DWORD SERVICE_START = 0x0010;
constexpr DWORD SERVICE_STOP = 0x0020;
constexpr DWORD SERVICE_ALL_ACCESS = 0xF01FF;

constexpr DWORD SERVICE_STOPPED = 1;
constexpr DWORD SERVICE_START_PENDING = 2;
constexpr DWORD SERVICE_STOP_PENDING = 3;
constexpr DWORD SERVICE_RUNNING = 4;

constexpr DWORD SERVICE_CONTROL_STOP = 1;
constexpr DWORD SERVICE_WIN32_OWN_PROCESS = 0x10;
constexpr DWORD SERVICE_ACCEPT_STOP = 0x1;

constexpr DWORD ERROR_DEPENDENT_SERVICES_RUNNING = 1051;
constexpr DWORD ERROR_SERVICE_ALREADY_RUNNING = 1056;
constexpr DWORD ERROR_SERVICE_DOES_NOT_EXIST = 1060;
constexpr DWORD ERROR_SERVICE_CANNOT_ACCEPT_CTRL = 1061;
constexpr DWORD ERROR_SERVICE_NOT_ACTIVE = 1062;

struct SERVICE_STATUS {
  DWORD dwServiceType;
  DWORD dwCurrentState;
  DWORD dwControlsAccepted;
  DWORD dwWin32ExitCode;
  DWORD dwServiceSpecificExitCode;
  DWORD dwCheckPoint;
  DWORD dwWaitHint;
};
using LPSERVICE_STATUS = SERVICE_STATUS*;

struct SERVICE_STATUS_PROCESS {
  DWORD dwServiceType;
  DWORD dwCurrentState;
  DWORD dwControlsAccepted;
  DWORD dwWin32ExitCode;
  DWORD dwServiceSpecificExitCode;
  DWORD dwCheckPoint;
  DWORD dwWaitHint;
  DWORD dwProcessId;
  DWORD dwServiceFlags;
};

enum SC_STATUS_TYPE { SC_STATUS_PROCESS_INFO = 0 };

// The manager of this machine: `machine` must be null or empty
// (RPC_S_SERVER_UNAVAILABLE otherwise).
constexpr DWORD RPC_S_SERVER_UNAVAILABLE = 1722;
SC_HANDLE OpenSCManagerW(LPCWSTR machine, LPCWSTR database, DWORD access);
// A service by its name, without regard to case; ERROR_SERVICE_DOES_NOT_EXIST.
SC_HANDLE OpenServiceW(SC_HANDLE manager, LPCWSTR name, DWORD access);
BOOL CloseServiceHandle(SC_HANDLE handle);

// SERVICE_CONTROL_STOP only (ERROR_INVALID_PARAMETER for others): a running
// service goes to SERVICE_STOP_PENDING or at once to SERVICE_STOPPED; a
// stopped one refuses with ERROR_SERVICE_NOT_ACTIVE. *status receives the
// state after the request.
BOOL ControlService(SC_HANDLE service, DWORD control, LPSERVICE_STATUS status);
// A stopped service goes to SERVICE_START_PENDING; a running or pending one
// refuses with ERROR_SERVICE_ALREADY_RUNNING. Arguments are not supported.
BOOL StartServiceW(SC_HANDLE service, DWORD argc, LPCWSTR* argv);
// Each query of a pending service is one step of its transition.
BOOL QueryServiceStatus(SC_HANDLE service, LPSERVICE_STATUS status);
// SC_STATUS_PROCESS_INFO into a SERVICE_STATUS_PROCESS (ERROR_INSUFFICIENT_BUFFER
// when `size` is smaller; *needed receives its size).
BOOL QueryServiceStatusEx(SC_HANDLE service, SC_STATUS_TYPE level, LPBYTE buffer, DWORD size, LPDWORD needed);
