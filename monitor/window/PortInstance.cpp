/*
 * Holds the per-port mutex handle and sets or resets the port monitor's named event.
 */
#include "PortInstance.h"

#include <win/kernel.h>

bool PortMutex::Take(const CString& name) {
  // Any mutex held before is let go first, so a failed Take leaves nothing held.
  Release();
  HANDLE mutex = CreateMutexW(nullptr, TRUE, name);
  // Read at once, before CloseHandle can change it; an existing mutex still returns a handle, with
  // ERROR_ALREADY_EXISTS.
  const DWORD error = GetLastError();
  if (!mutex) return false;
  if (error == ERROR_ALREADY_EXISTS || error == ERROR_ACCESS_DENIED) {
    CloseHandle(mutex);
    return false;
  }
  m_hMutex = mutex;
  return true;
}

void PortMutex::Release() {
  if (!m_hMutex) return;
  ReleaseMutex(m_hMutex);
  CloseHandle(m_hMutex);
  m_hMutex = nullptr;
}

void SignalPortMonitor(const CString& execEventName, bool networkMode) {
  if (execEventName.IsEmpty()) return;
  HANDLE event = OpenEventW(EVENT_ALL_ACCESS, TRUE, execEventName);
  if (!event) return;
  // Network mode resets the event; USB mode sets it.
  if (networkMode) {
    ResetEvent(event);
  } else {
    SetEvent(event);
  }
  CloseHandle(event);
}
