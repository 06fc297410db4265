// The machine's Wi-Fi as the layer's Native Wi-Fi stand-in (win/wlanapi.h)
// serves it: wireless interfaces with the networks each sees and the network
// each is connected to, described by a test and kept in the machine state, so
// that every process sees the same air.
#pragma once

#include <win/guid.h>

#include <optional>
#include <string>
#include <vector>

namespace platform::wifi {

struct Network {
  std::string ssid;           // bytes, at most 32
  int bssType = 1;            // 1 infrastructure, 2 independent
  DWORD authAlgorithm = 7;    // RSNA_PSK
  DWORD cipherAlgorithm = 4;  // CCMP
  bool connectable = true;
  ULONG signalQuality = 80;
  std::wstring profileName;
  bool securityEnabled = true;
};

struct Interface {
  GUID guid{};
  std::wstring description;
  std::vector<Network> networks;
  std::optional<std::string> connectedSsid;  // connected to this network
  bool scanCompletes = true;                 // a scan sends its scan-complete notification
};

// Replaces the machine's wireless interfaces (none is the default); false
// when the state cannot be written.
bool setInterfaces(const std::vector<Interface>& interfaces);
std::vector<Interface> interfaces();

}  // namespace platform::wifi
