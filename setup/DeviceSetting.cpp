/*
 * Reads and writes a maker device's settings over USB or the network. A read fetches fixed-size
 * numbered blocks, by UDP through each local address of the device's family or by the USB block
 * exchange, and takes addresses, MAC and state from fixed byte offsets. A write builds a set
 * command text of keyword and value pairs and sends it by TCP, or in vendor SET pieces to the USB
 * interfaces of a port. USB ports are matched by the spooler port name from EnumUsbPrinterPorts.
 * Most public methods return the codes of ResultCodes.h, and the lower-level ones return 0 or 1.
 */
#include "DeviceSetting.h"
#include "ResultCodes.h"

#include "Common/CommonFunc.h"
#include "Common/Network/SocketLayer.h"
#include "Common/USB/USBHandle.h"
#include "DeviceHandle.h"
#include "Formats/DeviceFormats.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace {

// Rounds of each UDP block request through one local address.
constexpr int kNetworkTries = 2;
constexpr int kUsbBlockTries = 3;
// Block numbers. Block 4 holds the IP address, mask, MAC and mode; block 5 holds the gateway and
// the Wi-Fi state; block 86 holds the Wi-Fi MAC.
constexpr int kNetworkBlock = 4;
constexpr int kGatewayBlock = 5;
constexpr int kWifiMacBlock = 86;
// Offset of the Wi-Fi state byte within block 5.
constexpr int kWifiStateByte = 58;
// MacText's text for six zero bytes, which GetNetworkInfo and GetWirelessParam answer with
// kMacAllZero.
constexpr const wchar_t* kZeroMac = L"00-00-00-00-00-00";
// The "@TYV_SET" text's buffer holds 4,095 bytes and its terminator.
constexpr std::size_t kSetTextCapacity = 4095;

CString DottedText(const BYTE* bytes) {
  CString text;
  // Each BYTE is printed with %d, so each part reads 0 to 255.
  text.Format(L"%d.%d.%d.%d", bytes[0], bytes[1], bytes[2], bytes[3]);
  return text;
}

CString MacText(const BYTE* bytes) {
  CString text;
  // Upper-case hex pairs with dashes. This is the form compared with kZeroMac and with a caller's
  // MAC text.
  text.Format(L"%.2X-%.2X-%.2X-%.2X-%.2X-%.2X", bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5]);
  return text;
}

// The family of an address text; AF_UNSPEC for neither.
int FamilyOf(const CString& address) {
  if (IsIPv4AddressText(address)) return AF_INET;
  if (IsIPv6AddressText(address)) return AF_INET6;
  return AF_UNSPEC;
}

// Any family but AF_INET lists the IPv6 link-local addresses.
std::vector<CString> LocalAddresses(int family) {
  std::vector<CString> locals;
  if (family == AF_INET)
    ListLocalIPv4Addresses(locals);
  else
    ListLocalIPv6LinkLocal(locals);
  return locals;
}

// One of a device's blocks.
using DeviceBlock = std::array<BYTE, kDeviceBlockSize>;

// The block of each of `devices` (of the first one's family) over UDP, all
// asked at once from one socket bound to `localAddress`, so that devices that
// never answer cost one exchange however many they are: empty for a device
// that did not answer.
std::vector<std::optional<DeviceBlock>> RequestBlockFromEach(const CString& localAddress, int block,
                                                             std::span<const CString> devices) {
  // One slot per device, in the caller's order, so the indexes line up with `devices`.
  std::vector<std::optional<DeviceBlock>> blocks(devices.size());
  if (devices.empty()) return blocks;
  // The first device sets the family, and a device of another family is skipped with its slot left
  // empty.
  const int family = FamilyOf(devices[0]);
  // The devices asked, each with its address text as a reply's sender shows it.
  std::vector<sockets::Address> asked;
  std::vector<std::pair<CString, std::size_t>> senders;
  for (std::size_t i = 0; i < devices.size(); ++i) {
    TraceLine(L"IP Address %s", devices[i]);
    if (family == AF_UNSPEC || FamilyOf(devices[i]) != family) {
      TraceLine(L"Did not support IP address");
      continue;
    }
    // The broadcast and the unspecified address name no one device.
    const std::optional<ULONG> number = ParseIPv4AddressText(devices[i]);
    // number holds a value here, because the family check above has passed the text as IPv4.
    if (family == AF_INET && (*number == INADDR_NONE || *number == INADDR_ANY)) continue;
    sockets::Address device;
    if (!ResolveAddress(CanonicalAddressText(devices[i]), std::to_wstring(kDevicePort).c_str(), family, device))
      continue;
    asked.push_back(device);
    // senders pairs the resolved address's text with its slot, so a reply is matched by its
    // sender's text in the same form.
    senders.emplace_back(AddressToText(device), i);
  }
  if (asked.empty()) return blocks;
  sockets::Socket socket;
  if (!OpenUdpSocket(localAddress, family, socket)) {
    TraceLine(L"Cannot create socket connection, Host name:%s, Dest name:%s", localAddress, devices[0]);
    return blocks;
  }
  std::size_t answered = 0;
  // The request is a single byte, the block number.
  const char request = static_cast<char>(block);
  AskInRounds(socket, asked, std::span(&request, 1), kNetworkTries, kDeviceBlockSize,
              [&](std::span<const char> reply, const sockets::Address& sender) {
                // Only an asked device's own block counts, once.
                if (reply.size() <= 4 || static_cast<BYTE>(reply[4]) != static_cast<BYTE>(block)) return false;
                const CString from = AddressToText(sender);
                for (const auto& [address, index] : senders) {
                  // A caller that lists one address twice gets both slots filled from the first
                  // reply, each counted as answered.
                  if (address != from || blocks[index]) continue;
                  // A short block reads as zeros past its end.
                  blocks[index].emplace();
                  std::memcpy(blocks[index]->data(), reply.data(), reply.size());
                  ++answered;
                }
                // Asking ends once every asked slot is filled. senders counts the asked devices,
                // not all of `devices`.
                return answered == senders.size();
              });
  return blocks;
}

// One block of the device, over USB (up to three tries) or through the
// local addresses of its family in turn. False when it did not arrive, also
// when there was no local address to ask through.
bool ReadBlock(bool network, const CString& pathOrAddress, int block, BYTE* buffer) {
  // The buffer is zeroed first, so a block that did not arrive reads as zeros and its byte 4 never
  // echoes a block number.
  std::memset(buffer, 0, kDeviceBlockSize);
  if (!network) {
    for (int attempt = 0; attempt < kUsbBlockTries; ++attempt)
      if (PDeviceSetting::GetDeviceInfoFromUSB(pathOrAddress, buffer, kDeviceBlockSize, block)) return true;
    return false;
  }
  // Any text that is not IPv4 is taken as IPv6 here.
  const int family = IsIPv4AddressText(pathOrAddress) ? AF_INET : AF_INET6;
  // The first local address through which the device answers wins.
  for (const CString& local : LocalAddresses(family))
    if (PDeviceSetting::RequestDeviceInfoFromNetwork(local, block, pathOrAddress, buffer, kDeviceBlockSize))
      return true;
  return false;
}

// Sends the text in vendor SET requests of at most kVendorSetPiece bytes each.
bool SendInPieces(PUSBHandle& handle, const SetCommandText& text) {
  // offset == 0 makes an empty text still go out as one piece of zero bytes. A text two and a half
  // pieces long goes as two full pieces and one half piece.
  for (int offset = 0; offset == 0 || offset < text.Length(); offset += kVendorSetPiece) {
    const int piece = std::min(kVendorSetPiece, text.Length() - offset);
    // The first piece that fails stops the sending; the pieces sent before it stay sent.
    if (!SendVendorSetPiece(handle.Handle(), text.Data() + offset, piece)) return false;
  }
  return true;
}

// The interfaces of the maker that carry the port name, in enumeration order;
// nothing, with the trace text `whenNone`, when there is no interface of the
// maker at all.
std::optional<USBDeviceList> InterfacesOfPort(const CString& port, const wchar_t* whenNone) {
  USBDeviceList all;
  EnumUsbPrinterPorts(all);
  if (all.empty()) {
    TraceLine(L"%s", whenNone);
    return std::nullopt;
  }
  USBDeviceList matching;
  // Port names compare with case. An interface without a registry key has an empty name and
  // matches only an empty port.
  std::copy_if(all.begin(), all.end(), std::back_inserter(matching),
               [&port](const tagUSBDevice& device) { return device.strPortName == port; });
  // An empty list here means the maker has interfaces but none for this port, which callers can
  // tell apart from nullopt.
  return matching;
}

// Sends the Wi-Fi text to every interface of the port: 0, or 60 when none
// could be opened and take it.
int SendToPort(const USBDeviceList& interfaces, const SetCommandText& text) {
  bool reached = false;
  for (const tagUSBDevice& device : interfaces) {
    PUSBHandle handle;
    // Every interface is tried, even after one has taken the text.
    if (handle.Open(device.strDevicePath) && SendInPieces(handle, text)) reached = true;
  }
  return reached ? kSuccess : kNoUsbInterface;
}

constexpr const wchar_t* kNoMakerUsbDevice = L"Cannot find USB device";
constexpr const wchar_t* kNoMakerUsbDeviceForWifi = L"Get USB device failed!";

// The decimal value at the text's start as the C runtime reads it: blanks,
// an optional sign, digits; 0 without digits.
long LeadingNumber(const CString& text) {
  // Reads from the CString's buffer, which ends in a zero and so stops every loop below.
  const wchar_t* p = text;
  while (std::iswspace(static_cast<wint_t>(*p))) ++p;
  bool negative = false;
  if (*p == L'+' || *p == L'-') negative = *p++ == L'-';
  long value = 0;
  while (*p >= L'0' && *p <= L'9' && value < 100000) value = value * 10 + (*p++ - L'0');
  return negative ? -value : value;
}

// Given tells whether a field was passed at all; GivenNotEmpty also needs at least one character.
bool Given(const wchar_t* text) { return text != nullptr; }
bool GivenNotEmpty(const wchar_t* text) { return text != nullptr && *text != L'\0'; }

}  // namespace

bool FormatSetCommand(SetCommandText& text, const CString& keyword, const CString& value) {
  // Both parts go through ToAnsi. The result is Append's, and the callers turn false into
  // kBadParameter.
  return text.Append(ToAnsi(keyword), ToAnsi(value));
}

bool PDeviceSetting::GetDeviceInfoFromUSB(const CString& devicePath, BYTE* buffer, int size, int block) {
  TraceScope scope(L"GetDeviceInfoFromUSB");
  PUSBHandle handle;
  if (!handle.Open(devicePath)) return false;
  BYTE answer[kDeviceBlockSize] = {};
  DWORD error = 0;
  BYTE wrong = 0;
  // Each outcome other than Read fails the call. Some trace the error code or the wrong index
  // reported.
  switch (ReadDeviceBlockUsb(handle.Handle(), block, answer, &error, &wrong)) {
    case UsbBlockOutcome::FirstRequestFailed:
      TraceLine(L"Get device info failed, %u", error);
      return false;
    case UsbBlockOutcome::FirstAnswerWrong:
      TraceLine(L"FW issue2, Get the index is %d", static_cast<int>(wrong));
      return false;
    case UsbBlockOutcome::SecondRequestFailed:
      return false;
    case UsbBlockOutcome::SecondAnswerWrong:
      TraceLine(L"FW issue1, Get the index is %d", static_cast<int>(wrong));
      return false;
    case UsbBlockOutcome::Read:
      break;
  }
  // A null buffer still makes the whole exchange but answers false.
  if (buffer == nullptr) return false;
  // Copies at most one block, and a negative size copies nothing.
  std::memcpy(buffer, answer, static_cast<std::size_t>(std::clamp(size, 0, static_cast<int>(kDeviceBlockSize))));
  return true;
}

int PDeviceSetting::RequestDeviceInfoFromNetwork(const CString& localAddress, int block, const CString& deviceAddress,
                                                 BYTE* buffer, int size) {
  TraceScope scope(L"PDeviceSetting::RequestDeviceInfoFromNetwork");
  // Asks one device through the batch helper, whose only slot tells whether the block came.
  const std::optional<DeviceBlock> read = RequestBlockFromEach(localAddress, block, std::span(&deviceAddress, 1))[0];
  if (!read) return 0;
  if (buffer != nullptr)
    std::memcpy(buffer, read->data(), static_cast<std::size_t>(std::clamp(size, 0, static_cast<int>(read->size()))));
  return 1;
}

int PDeviceSetting::SetDeviceInfoFromUSB(const CString& devicePath, const SetCommandText& text) {
  TraceScope scope(L"PDeviceSetting::SetDeviceInfoFromUSB");
  PUSBHandle handle;
  if (!handle.Open(devicePath)) {
    TraceLine(L"Cannot open USB device");
    return 0;
  }
  // Returns 1 only when every piece went out.
  return SendInPieces(handle, text) ? 1 : 0;
}

int PDeviceSetting::SetDeviceInfoFromNetwork(const CString& deviceAddress, const SetCommandText& text) {
  TraceScope scope(L"PDeviceSetting::SetDeviceInfoFromNetwork");
  TraceLine(L"IP Address %s", deviceAddress);
  const int family = FamilyOf(deviceAddress);
  if (family == AF_UNSPEC) {
    TraceLine(L"Did not support IP address");
    return 0;
  }
  const std::vector<CString> locals = LocalAddresses(family);
  auto sendFrom = [&](const CString& local) {
    sockets::Socket socket;
    if (!ConnectTcpSocket(family, local, socket, CanonicalAddressText(deviceAddress))) return false;
    // The text counts as sent only when SendWhole reports the full length.
    const bool sent = sockets::SendWhole(socket.Get(), text.Data(), text.Length()) == text.Length();
    socket.ShutdownAndClose(SD_BOTH);
    return sent;
  };
  // IPv4 first tries the local addresses in the device's subnet. Then every local address is tried
  // in turn, those in the subnet again among them.
  if (family == AF_INET) {
    const ULONG device = HostToIPv4Number(CanonicalAddressText(deviceAddress));
    for (const CString& local : locals)
      if (InSameSubnet(HostToIPv4Number(local), device, GetAdapterMask(local)) && sendFrom(local)) return 1;
  }
  for (const CString& local : locals)
    if (sendFrom(local)) return 1;
  return 0;
}

int PDeviceSetting::FindDevicePathByPort(const CString& port, CString& devicePath) {
  const std::optional<USBDeviceList> interfaces = InterfacesOfPort(port, kNoMakerUsbDevice);
  // No maker interface at all and no interface for the port both give 0. Otherwise the first
  // interface in enumeration order is used.
  if (!interfaces || interfaces->empty()) return 0;
  devicePath = interfaces->front().strDevicePath;
  return 1;
}

int PDeviceSetting::CheckAddressTexts(const CString& ipAddress, const CString& subnetMask, const CString& gateway) {
  for (const CString* text : {&ipAddress, &subnetMask, &gateway})
    if (!text->IsEmpty() && FamilyOf(*text) == AF_UNSPEC) return 0;
  return 1;
}

int PDeviceSetting::GetNetworkInfo(bool network, const CString& portOrAddress, CString& text) {
  TraceScope scope(L"GetNetworkInfo");
  CString target = portOrAddress;
  // For USB the port name is replaced by the first interface's path, and a port without an
  // interface empties the target.
  if (!network && !FindDevicePathByPort(portOrAddress, target)) target.Empty();
  if (target.IsEmpty()) {
    TraceLine(L"Cannot find device port");
    return kNoUsbInterface;
  }
  BYTE block[kDeviceBlockSize];
  // A missing block ends the call with kNoAnswer before anything is parsed.
  if (!ReadBlock(network, target, kNetworkBlock, block)) return kNoAnswer;
  CString ip, mac, mask, gateway;
  int mode = 0;
  // Byte 4 echoes the block number. A block that echoes another number leaves the fields empty and
  // the mode at 0.
  if (block[4] == kNetworkBlock) {
    // Block 4 has the IP at offset 48, the mask at 52, the MAC at 56 to 61 and the mode byte at
    // 63.
    ip = DottedText(block + 48);
    TraceLine(L"IP Address: %s", ip);
    mac = MacText(block + 56);
    TraceLine(L"MAC Address: %s", mac);
    mask = DottedText(block + 52);
    TraceLine(L"Subnet Mask: %s", mask);
    mode = block[63];
  }
  if (!ReadBlock(network, target, kGatewayBlock, block)) return kNoAnswer;
  if (block[4] == kGatewayBlock) {
    // The gateway sits at offset 10 of block 5.
    gateway = DottedText(block + 10);
    TraceLine(L"Gateway Address: %s", gateway);
  }
  // Checked only after both blocks arrived. An empty MAC, from a block 4 with another echo, is not
  // the zero text and passes.
  if (mac == kZeroMac) {
    TraceLine(L"MAC address error %s", mac);
    return kMacAllZero;
  }
  text.Format(L"%s,%s,%s,%s,%d", ip, mac, mask, gateway, mode);
  return kSuccess;
}

int PDeviceSetting::BuildNetworkText(const CString& ipAddress, const CString& subnetMask, const CString& gateway,
                                     bool dhcp, SetCommandText& text) {
  // With DHCP on only that pair is written, and the address texts are neither checked nor sent.
  if (dhcp) return FormatSetCommand(text, L"DHCP", L"ON") ? kSuccess : kBadParameter;
  if (!CheckAddressTexts(ipAddress, subnetMask, gateway)) return kBadParameter;
  // The && chain stops at the first FormatSetCommand that answers false.
  const bool built = FormatSetCommand(text, L"DHCP", L"OFF") && FormatSetCommand(text, L"IPADDR", ipAddress) &&
                     FormatSetCommand(text, L"SUBNETMASK", subnetMask) &&
                     FormatSetCommand(text, L"GATEWAYADDR", gateway);
  return built ? kSuccess : kBadParameter;
}

int PDeviceSetting::SetNetworkInfo(bool network, const CString& portOrAddress, const CString& ipAddress,
                                   const CString& subnetMask, const CString& gateway, bool dhcp) {
  // Each call builds a fresh text, which BuildNetworkText appends to.
  SetCommandText text(kSetTextCapacity);
  if (BuildNetworkText(ipAddress, subnetMask, gateway, dhcp, text) != kSuccess) return kBadParameter;
  // Network writes go by TCP, and a refused connection or a short send gives kNoAnswer.
  if (network) return SetDeviceInfoFromNetwork(portOrAddress, text) ? kSuccess : kNoAnswer;
  const std::optional<USBDeviceList> interfaces = InterfacesOfPort(portOrAddress, kNoMakerUsbDevice);
  // nullopt means the maker has no interface at all. An empty match list also ends in
  // kNoUsbInterface, because reached stays false.
  if (!interfaces) return kNoUsbInterface;
  bool reached = false;
  for (const tagUSBDevice& device : *interfaces)
    if (SetDeviceInfoFromUSB(device.strDevicePath, text)) reached = true;
  return reached ? kSuccess : kNoUsbInterface;
}

int PDeviceSetting::SearchIPAddressForMacAddress(bool wireless, const CString& deviceAddress, const CString& macAddress,
                                                 CString& ipAddress) {
  TraceScope scope(L"PDeviceSetting::SearchIPAddressForMacAddress");
  DeviceInfoList candidates;
  // A given address becomes one candidate per local IPv4 address. Without an address, the devices
  // the NETD search found are the candidates.
  if (!deviceAddress.IsEmpty()) {
    for (const CString& local : LocalAddresses(AF_INET)) candidates.push_back({deviceAddress, local, L"", L""});
  } else {
    PDeviceHandle::SearchIPv4Devices(candidates);
  }
  if (candidates.empty()) {
    TraceLine(L"Cannot find IP address");
    return kNoDeviceToAsk;
  }
  // The candidates found through each local address are asked all at once:
  // devices that never answer cost that address one exchange, however many
  // they are. A device that did not answer has no MAC address.
  std::vector<CString> macs(candidates.size());
  std::vector<bool> asked(candidates.size());
  // Groups the candidates by local address. Each pass takes the first candidate not yet asked and
  // gathers every later one heard through the same local address.
  for (std::size_t first = 0; first < candidates.size(); ++first) {
    if (asked[first]) continue;
    std::vector<CString> addresses;
    std::vector<std::size_t> indexes;
    for (std::size_t i = first; i < candidates.size(); ++i) {
      if (asked[i] || candidates[i].strLocalAddress != candidates[first].strLocalAddress) continue;
      asked[i] = true;
      addresses.push_back(candidates[i].strAddress);
      indexes.push_back(i);
    }
    // Wireless reads the MAC at offset 5 of block 86, and wired reads it at offset 56 of block 4.
    const auto blocks =
        RequestBlockFromEach(candidates[first].strLocalAddress, wireless ? kWifiMacBlock : kNetworkBlock, addresses);
    // blocks line up with addresses, and indexes maps each one back to its candidate.
    for (std::size_t j = 0; j < blocks.size(); ++j)
      if (blocks[j]) macs[indexes[j]] = MacText(blocks[j]->data() + (wireless ? 5 : 56));
  }
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    TraceLine(L"MAC Address: %s", macs[i]);
    // macAddress must be in MacText's form, upper-case hex with dashes, to match.
    if (!macs[i].IsEmpty() && macs[i] == macAddress) {
      // The first matching candidate in list order wins.
      ipAddress = candidates[i].strAddress;
      return kSuccess;
    }
  }
  return kNoAnswer;
}

int PDeviceSetting::CheckWirelessParams(const WirelessParams& params) {
  // Lengths count wide characters, and a field not given passes.
  auto longerThan = [](const wchar_t* text, std::size_t limit) { return Given(text) && std::wcslen(text) > limit; };
  if (longerThan(params.ssid, 32) || longerThan(params.wpaPassphrase, 64)) return kBadParameter;
  if (Given(params.wepKeyId)) {
    // Only the leading number counts, so "3abc" reads as 3 and "12345678" reads as 123456 and is
    // refused.
    const long id = LeadingNumber(params.wepKeyId);
    if (id < 0 || id > 4) return kBadParameter;
  }
  if (longerThan(params.wepKey, 26)) return kBadParameter;
  return kSuccess;
}

int PDeviceSetting::BuildWirelessText(const WirelessParams& params, SetCommandText& text) {
  if (CheckWirelessParams(params) != kSuccess) return kBadParameter;
  CString keyId;
  // A key id gets a leading '#' unless it already has one, so "2" becomes "#2".
  if (GivenNotEmpty(params.wepKeyId))
    keyId = params.wepKeyId[0] == L'#' ? CString(params.wepKeyId) : L"#" + CString(params.wepKeyId);
  // The pairs are written in this order, and one whose value is empty is left out. The last two
  // always have a value.
  const std::pair<const wchar_t*, CString> elements[] = {
      {L"SSIDSET", params.ssid},
      {L"COMMUNIMODESET", params.communicationMode},
      {L"AUTHENTICATION", params.authentication},
      {L"ENCRYPTION", params.encryption},
      {L"WPAPASS", params.wpaPassphrase},
      {L"WEPKEYLEN", params.wepKeyLength},
      {L"WEPKEYID", keyId},
      {L"WEPFORMAT", params.wepFormat},
      {L"WEPKEY", params.wepKey},
      {L"CONFIGMETHOD", L"MANUAL"},
      {L"NWCONNECTMODE", L"WIFI"},
  };
  for (const auto& [keyword, value] : elements)
    if (!value.IsEmpty() && !FormatSetCommand(text, keyword, value)) return kBadParameter;
  return kSuccess;
}

int PDeviceSetting::SetWirelessParam(const CString& port, const WirelessParams& params) {
  TraceScope scope(L"SetWirelessParam");
  // The port is looked up before the text is built. A port without a maker interface therefore
  // answers kNoUsbInterface even when the parameters are bad.
  const std::optional<USBDeviceList> interfaces = InterfacesOfPort(port, kNoMakerUsbDeviceForWifi);
  if (!interfaces) return kNoUsbInterface;
  SetCommandText text(kSetTextCapacity);
  if (BuildWirelessText(params, text) != kSuccess) return kBadParameter;
  return SendToPort(*interfaces, text);
}

int PDeviceSetting::SetWirelessEnable(const CString& port, bool enable) {
  TraceScope scope(L"SetWirelessEnable");
  const std::optional<USBDeviceList> interfaces = InterfacesOfPort(port, kNoMakerUsbDeviceForWifi);
  if (!interfaces) return kNoUsbInterface;
  SetCommandText text(kSetTextCapacity);
  // DHCP ON is sent whether the Wi-Fi is being switched on or off.
  FormatSetCommand(text, L"WIFIACTIVATED", enable ? L"ON" : L"OFF");
  FormatSetCommand(text, L"DHCP", L"ON");
  return SendToPort(*interfaces, text);
}

int PDeviceSetting::GetWirelessEnable(const CString& port, int* state) {
  TraceScope scope(L"GetWirelessEnable");
  CString path;
  if (!FindDevicePathByPort(port, path)) {
    TraceLine(L"Cannot find device port");
    return kNoUsbInterface;
  }
  BYTE block[kDeviceBlockSize] = {};
  // The block was zeroed, so a read that fails leaves byte 4 at 0, and the check below gives
  // kNoAnswer.
  GetDeviceInfoFromUSB(path, block, kDeviceBlockSize, kGatewayBlock);
  if (block[4] != kGatewayBlock) {
    TraceLine(L"Get device error");
    return kNoAnswer;
  }
  TraceLine(L"Get Wifi state: %d", static_cast<int>(block[kWifiStateByte]));
  // The state is the raw byte at offset 58 of block 5. A null state pointer still gives kSuccess.
  if (state != nullptr) *state = block[kWifiStateByte];
  return kSuccess;
}

int PDeviceSetting::GetWirelessParam(const CString& port, CString& macAddress) {
  CString path;
  if (!FindDevicePathByPort(port, path)) {
    TraceLine(L"Cannot find device port");
    return kNoUsbInterface;
  }
  BYTE block[kDeviceBlockSize] = {};
  // One try only, unlike the three that ReadBlock makes over USB.
  const bool read = GetDeviceInfoFromUSB(path, block, kDeviceBlockSize, kWifiMacBlock);
  // macAddress is written only for a block that echoes 86; otherwise the caller's text stays as it
  // was.
  if (read && block[4] == kWifiMacBlock) {
    macAddress = MacText(block + 5);
    TraceLine(L"MAC Address: %s", macAddress);
  }
  if (!read) return kNoAnswer;
  // Only the all-zero text is refused; any other text, empty included, gives kSuccess.
  if (macAddress == kZeroMac) {
    TraceLine(L"MAC Address error %s", macAddress);
    return kMacAllZero;
  }
  return kSuccess;
}
