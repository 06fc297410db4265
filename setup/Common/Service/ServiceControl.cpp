/*
 * Stops or starts a named Windows service and waits for its change of state. ServiceHandles opens
 * the service control manager and the service together and closes both when the call ends. The
 * stop polls at fixed steps up to a total limit; the start follows the service's own check point
 * and wait hint.
 */
#include "Common/Service/ServiceControl.h"

#include "Common/CommonFunc.h"

#include <win/winsvc.h>

#include <algorithm>

namespace {

// The manager and one service, closed together.
class ServiceHandles {
 public:
  // The manager is opened with full access whatever `access` is; when it cannot be opened the
  // service is not tried, so service() is null in either failure.
  ServiceHandles(const wchar_t* name, DWORD access) {
    m_manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (!m_manager) {
      TraceLine(L"OpenSCManager error %u", GetLastError());
      return;
    }
    m_service = OpenServiceW(m_manager, name, access);
    if (!m_service) TraceLine(L"OpenService error %u", GetLastError());
  }
  // The service handle is closed before the manager it came from.
  ~ServiceHandles() {
    if (m_service) CloseServiceHandle(m_service);
    if (m_manager) CloseServiceHandle(m_manager);
  }
  ServiceHandles(const ServiceHandles&) = delete;
  ServiceHandles& operator=(const ServiceHandles&) = delete;

  SC_HANDLE service() const { return m_service; }

 private:
  SC_HANDLE m_manager = nullptr;
  SC_HANDLE m_service = nullptr;
};

bool QueryStatus(SC_HANDLE service, SERVICE_STATUS_PROCESS& status) {
  DWORD needed = 0;
  return QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(&status), sizeof status,
                              &needed) != FALSE;
}

}  // namespace

int StopSCM(const wchar_t* serviceName) {
  TraceScope scope(L"PScanner::StopSCM");
  ServiceHandles handles(serviceName, SERVICE_STOP | SERVICE_ENUMERATE_DEPENDENTS | SERVICE_QUERY_STATUS);
  if (!handles.service()) return 0;
  SERVICE_STATUS status{};
  // The wait runs only when the stop was accepted and the service is not already stopped; a
  // refused stop goes straight to returning 1.
  if (ControlService(handles.service(), SERVICE_CONTROL_STOP, &status) && status.dwCurrentState != SERVICE_STOPPED) {
    const ULONGLONG start = GetTickCount64();
    while (QueryServiceStatus(handles.service(), &status) && status.dwCurrentState != SERVICE_STOPPED) {
      // With 250 ms polls and a 30000 ms limit, about 120 queries before giving up.
      if (GetTickCount64() - start >= kStopWaitLimitMs) {
        TraceLine(L"Service not stopped within %u ms", kStopWaitLimitMs);
        break;
      }
      Sleep(kStopPollMs);
    }
  }
  return 1;
}

int StartSCM(const wchar_t* serviceName) {
  TraceScope scope(L"PScanner::StartSCM");
  ServiceHandles handles(serviceName, SERVICE_ALL_ACCESS);
  if (!handles.service()) return 0;
  if (!StartServiceW(handles.service(), 0, nullptr)) {
    TraceLine(L"StartService error %u", GetLastError());
    return 0;
  }
  TraceLine(L"Service start pending...");
  SERVICE_STATUS_PROCESS status{};
  if (!QueryStatus(handles.service(), status)) {
    TraceLine(L"QueryServiceStatusEx error %u", GetLastError());
    return 0;
  }
  ULONGLONG clockStart = GetTickCount64();
  DWORD checkPoint = status.dwCheckPoint;
  while (status.dwCurrentState == SERVICE_START_PENDING) {
    // Sleeps a tenth of the wait hint, kept between 1 and 10 seconds: a hint of 30000 ms sleeps
    // 3000 ms, a hint of 0 sleeps 1000 ms.
    Sleep(std::clamp<DWORD>(status.dwWaitHint / 10, 1000, 10000));
    if (!QueryStatus(handles.service(), status)) break;
    // A moving check point shows progress and restarts the timer; with no progress for longer than
    // the wait hint the wait ends.
    if (status.dwCheckPoint > checkPoint) {
      clockStart = GetTickCount64();
      checkPoint = status.dwCheckPoint;
    } else if (GetTickCount64() - clockStart > status.dwWaitHint) {
      break;
    }
  }
  if (status.dwCurrentState == SERVICE_RUNNING) {
    TraceLine(L"Service started successfully.");
  } else {
    TraceLine(L"Service not started. ");
    TraceLine(L"Current State: %d", status.dwCurrentState);
    TraceLine(L"Exit Code: %d", status.dwWin32ExitCode);
    TraceLine(L"Check Point: %d", status.dwCheckPoint);
    TraceLine(L"Wait Hint: %d", status.dwWaitHint);
  }
  // 1 even when the service did not reach the running state; that outcome is only traced.
  return 1;
}
