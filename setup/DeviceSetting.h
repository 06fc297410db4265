// A device's TCP/IP and Wi-Fi settings: reading its 64-byte blocks over USB or
// the network, sending "@TYV_SET" text over USB or TCP, and the exports'
// work built on them.
#pragma once

#include <win/cstring.h>

#include <optional>
#include <string>

class SetCommandText;

// Appends one "@TYV_SET" element of a keyword and a value (their lengths
// counted in bytes); false when it does not fit.
bool FormatSetCommand(SetCommandText& text, const CString& keyword, const CString& value);

class PDeviceSetting {
 public:
  // One block over USB: true when it arrived and `size` bytes were copied.
  static bool GetDeviceInfoFromUSB(const CString& devicePath, BYTE* buffer, int size, int block);
  // One block over UDP from a socket bound to `localAddress`: 1 when it arrived.
  static int RequestDeviceInfoFromNetwork(const CString& localAddress, int block, const CString& deviceAddress,
                                          BYTE* buffer, int size);
  // The text in vendor SET requests: 1 when the interface opened and took it.
  static int SetDeviceInfoFromUSB(const CString& devicePath, const SetCommandText& text);
  // The text over one TCP connection: 1 when a connection took it.
  static int SetDeviceInfoFromNetwork(const CString& deviceAddress, const SetCommandText& text);
  // The device path of the first interface of the maker with that port name.
  static int FindDevicePathByPort(const CString& port, CString& devicePath);
  // Each text is empty or an IPv4 or IPv6 address text.
  static int CheckAddressTexts(const CString& ipAddress, const CString& subnetMask, const CString& gateway);

  // The "@TYV_SET" text of SetNetworkInfo: 0, or 12 when an address text is refused.
  static int BuildNetworkText(const CString& ipAddress, const CString& subnetMask, const CString& gateway, bool dhcp,
                              SetCommandText& text);
  static int GetNetworkInfo(bool network, const CString& portOrAddress, CString& text);
  static int SetNetworkInfo(bool network, const CString& portOrAddress, const CString& ipAddress,
                            const CString& subnetMask, const CString& gateway, bool dhcp);
  static int SearchIPAddressForMacAddress(bool wireless, const CString& deviceAddress, const CString& macAddress,
                                          CString& ipAddress);

  // The Wi-Fi values as the installer gives them; each may be null.
  struct WirelessParams {
    const wchar_t* ssid = nullptr;
    const wchar_t* communicationMode = nullptr;
    const wchar_t* authentication = nullptr;
    const wchar_t* encryption = nullptr;
    const wchar_t* wpaPassphrase = nullptr;
    const wchar_t* wepKeyLength = nullptr;
    const wchar_t* wepKeyId = nullptr;
    const wchar_t* wepFormat = nullptr;
    const wchar_t* wepKey = nullptr;
  };
  static int CheckWirelessParams(const WirelessParams& params);
  // The "@TYV_SET" text of SetWirelessParam: 0, or 12 when a value is refused.
  static int BuildWirelessText(const WirelessParams& params, SetCommandText& text);
  static int SetWirelessParam(const CString& port, const WirelessParams& params);
  static int SetWirelessEnable(const CString& port, bool enable);
  static int GetWirelessEnable(const CString& port, int* state);
  static int GetWirelessParam(const CString& port, CString& macAddress);
};
