// The setup library's list of Wi-Fi networks (`SearchWifiRouterInfo`,
// setup/Common/Network/WiFiHandle.cpp) made from what the air reports: each
// network's SSID (any 32 bytes at most), type, authentication and cipher,
// through the layer's Native Wi-Fi stand-in. However the SSIDs read, the list
// holds one record ("ssid,type,auth,cipher;") per network, and the connected
// SSID fits its 33 characters. Inputs: records of 4 bytes (SSID length,
// type, authentication, cipher) then the SSID; -max_len 4096 reaches the 64
// networks kept here.
#include "fuzz_support.h"

#include <Common/Network/WiFiHandle.h>

#include <platform/wifi.h>
#include <win/loader.h>

#include <algorithm>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::FastClock();
  // Held for the process: the search loads and frees the stand-in each time,
  // and an unloaded module's coverage counters would be gone under libFuzzer.
  LoadLibraryW(L"WLanApi.dll");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Workspace();
  platform::wifi::Interface air;
  air.guid = {0x0A1B2C3D, 0x4E5F, 0x6071, {0x82, 0x93, 0xA4, 0xB5, 0xC6, 0xD7, 0xE8, 0xF9}};
  air.description = L"Wireless";
  for (size_t at = 0; at + 4 <= size && air.networks.size() < 64;) {
    platform::wifi::Network network;
    const size_t length = std::min<size_t>(data[at] % 33, size - at - 4);
    network.bssType = 1 + data[at + 1] % 2;
    network.authAlgorithm = data[at + 2];
    network.cipherAlgorithm = data[at + 3];
    network.ssid.assign(reinterpret_cast<const char*>(data + at + 4), length);
    air.networks.push_back(network);
    at += 4 + length;
  }
  if (!air.networks.empty()) air.connectedSsid = air.networks.front().ssid;
  platform::wifi::setInterfaces({air});

  wchar_t connected[33];
  std::fill(std::begin(connected), std::end(connected), L'#');
  CString text;
  SearchWifiRouterInfo(connected, text);
  const std::wstring list = text.GetString();
  if (std::ranges::count(list, L';') != static_cast<long>(air.networks.size()) ||
      std::ranges::count(list, L',') != 3 * static_cast<long>(air.networks.size()))
    __builtin_trap();
  if (!air.networks.empty() && std::find(std::begin(connected), std::end(connected), L'\0') == std::end(connected))
    __builtin_trap();
  return 0;
}
