// Scanner discovery: who answers the status request on the local networks,
// and probes of one address.
#pragma once

#include "scan_session.h"

#include <string>
#include <vector>

namespace pellam {

struct tagDeviceInfo {
  uint8_t kind = 0;   // 0 USB, 1 network
  uint8_t flags = 0;  // the reply's capability byte
  int familyId = 0;
  std::wstring address;  // device path, or numeric text ("%scope" for IPv6 link-local)
  std::wstring name;
};

// The list text: "kind,flags,familyId,address,name;" per device. Characters
// that would break the list (',' and ';') are replaced in the name.
std::wstring DeviceListText(const std::vector<tagDeviceInfo>& devices);
// The caller's buffer: null gives 0; text that fits is copied and its length
// returned; text that does not fit leaves the buffer empty and gives cch.
int CopyDeviceList(const std::wstring& text, wchar_t* buffer, int cch);

// The still-image interfaces whose family answers the status request.
std::vector<tagDeviceInfo> DiscoverUsbScanners(const std::vector<tagProjectInfo>& projects);
std::vector<tagDeviceInfo> BroadcastIPv4(const std::vector<tagProjectInfo>& projects);
std::vector<tagDeviceInfo> MulticastIPv6(const std::vector<tagProjectInfo>& projects);
// 1 when the scanner at `address` answered (its status into status80 when
// given). For a network address without a family (*familyId 0) every family
// is tried and the one that answered is written back; an unknown family gives
// 0. Any other text is a still-image device path, listed exactly so.
int ProbeScanner(const std::vector<tagProjectInfo>& projects, int* familyId, const wchar_t* address, uint8_t* status80);

}  // namespace pellam
