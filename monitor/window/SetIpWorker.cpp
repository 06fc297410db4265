#include "SetIpWorker.h"

#include "IPAddressRules.h"

#include <Data/LinkState.h>
#include <Src/AddressSetting.h>
#include <Src/Boundary.h>

#include <win/kernel.h>
#include <win/user.h>

namespace {
constexpr DWORD kRetryPauseMs = 1000;
}  // namespace

bool SetIpWorker::Start(HWND window, SetIpRequest request) {
  if (m_thread) {
    // A worker that has posted its result and ended is joined here.
    if (WaitForSingleObject(m_thread, 0) != WAIT_OBJECT_0) return false;
    CloseHandle(m_thread);
    m_thread = nullptr;
  }
  m_window = window;
  m_request = std::move(request);
  m_timeUp = false;
  m_stopped = false;
  DataPending = 1;
  m_thread = CreateThread(nullptr, 0, &SetIpWorker::Run, this, 0, nullptr);
  if (!m_thread) DataPending = 0;
  return m_thread != nullptr;
}

void SetIpWorker::Stop() {
  if (!m_thread) return;
  m_stopped = true;
  m_timeUp = true;
  WaitForSingleObject(m_thread, INFINITE);
  CloseHandle(m_thread);
  m_thread = nullptr;
}

DWORD WINAPI SetIpWorker::Run(LPVOID self) {
  auto& worker = *static_cast<SetIpWorker*>(self);
  const SetIpRequest& request = worker.m_request;
  // An attempt that fails inside ends the attempts with the failed result.
  const int result = Guarded(L"IP address setting worker", 0, [&] {
    int attempt = 0;
    if (!IsWellFormedMacText(CString(request.mac.c_str()))) return attempt;
    do {
      attempt = SetDeviceIpAddress(request.address.c_str(), request.mac.c_str(), request.mask.c_str(),
                                   request.gateway.c_str());
      // An attempt that fails at once (no interface to set the address on)
      // is not repeated at full speed.
      if (attempt == 0 && !worker.m_timeUp) Sleep(kRetryPauseMs);
    } while (attempt != 1 && attempt != 3 && !worker.m_timeUp);
    return attempt;
  });
  if (!worker.m_stopped) PostMessageW(worker.m_window, WM_SETIP_RESULT, static_cast<WPARAM>(result), 0);
  DataPending = 0;
  return 0;
}
