// The IP Address Setting dialog's worker: repeats the address setting until
// the device has taken the address, the address turns out to be taken, or
// the dialog's time limit has passed, then posts the last result to the
// dialog. It never outlives its dialog: closing the dialog stops it.
#pragma once

#include <win/base.h>

#include <atomic>
#include <string>

constexpr UINT WM_SETIP_RESULT = 0x873;  // wParam: 1 set, 3 address in use, 0 failed

struct SetIpRequest {
  std::string address, mac, mask, gateway;  // 8-bit texts
};

class SetIpWorker {
 public:
  SetIpWorker() = default;
  ~SetIpWorker() { Stop(); }
  SetIpWorker(const SetIpWorker&) = delete;
  SetIpWorker& operator=(const SetIpWorker&) = delete;

  // Starts the attempts; false while a worker runs. A MAC text that is not
  // six dash-separated pairs fails at once, with one result, instead of
  // failing attempt after attempt.
  bool Start(HWND window, SetIpRequest request);
  // The time limit has passed: the attempt under way is the last.
  void TimeUp() { m_timeUp = true; }
  // The dialog is closing: the attempt under way is the last, its result is
  // not posted, and the call returns when the worker has ended.
  void Stop();
  bool Running() const { return m_thread != nullptr; }

 private:
  static DWORD WINAPI Run(LPVOID self);

  HANDLE m_thread = nullptr;
  HWND m_window = nullptr;
  SetIpRequest m_request;
  std::atomic<bool> m_timeUp{false};
  std::atomic<bool> m_stopped{false};
};
