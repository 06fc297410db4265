// One Tavrin per port: the per-port mutex that the monitoring instance owns,
// and the port monitor's "ExecEvent" that tells the printer driver whether
// the port is being monitored over USB.
#pragma once

#include <win/cstring.h>

class PortMutex {
 public:
  PortMutex() = default;
  ~PortMutex() { Release(); }
  PortMutex(const PortMutex&) = delete;
  PortMutex& operator=(const PortMutex&) = delete;

  // Creates the mutex `name`, owned. False when it already exists, that is,
  // another instance monitors the port; this instance then holds nothing.
  bool Take(const CString& name);
  // Releases and closes the mutex this instance holds, if any.
  void Release();
  bool Held() const { return m_hMutex != nullptr; }

 private:
  HANDLE m_hMutex = nullptr;
};

// Sets the event while the port is monitored over USB and resets it when the
// device is reached over the network. The port monitor owns the event; when
// it does not exist nothing happens.
void SignalPortMonitor(const CString& execEventName, bool networkMode);
