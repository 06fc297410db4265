/*
 * Finds the maker's network devices by sending the NETD request over UDP from each local address
 * and reading brand and model from the replies' "KEY:value;" text. It also checks one address the
 * same way, validates address texts, and lists USB printers with the manufacturer and model of
 * their device IDs. Search serves both families: it picks the local addresses and the destination,
 * and its reply callback filters by family, IPv4 subnet and already listed address before
 * appending. ListText turns the lists into the "name,address;" text the public methods hand back.
 */
#include "DeviceHandle.h"

#include "Common/CommonFunc.h"
#include "Common/Network/SocketLayer.h"
#include "Common/USB/USBHandle.h"
#include "Formats/DeviceFormats.h"

#include <win/usbprint.h>

#include <cwctype>
#include <span>
#include <string>
#include <string_view>

namespace {

// Passed to AskInRounds as its round count for every NETD ask.
constexpr int kRounds = 2;
// A search keeps at most this many devices of each family: a host that sends
// replies from ever new addresses cannot grow its list without end.
constexpr std::size_t kMaxDevices = 256;
// A text with very many ';' yields at most this many fields, and the rest of the text is ignored.
constexpr int kMaxFields = 512;
// Bytes the device ID query may fill. The buffer has one more byte that stays zero, so the ID read
// from it always ends.
constexpr int kDeviceIdSize = 512;

// Fields of a "KEY:value;..." text split at ';', at most kMaxFields.
std::vector<CString> Fields(const CString& text) {
  std::vector<CString> fields;
  int start = 0;
  // start may reach the length, so a text ending in ';' yields a final empty field and an empty
  // text yields one empty field.
  while (static_cast<int>(fields.size()) < kMaxFields && start <= text.GetLength()) {
    int end = text.Find(L';', start);
    if (end < 0) end = text.GetLength();
    fields.push_back(text.Mid(start, end - start));
    start = end + 1;
  }
  return fields;
}

// Reads two named values from such a text, the first keyword winning within a
// field: both from one field when it holds both keywords; stops after two.
void ReadTwoValues(const CString& text, const wchar_t* firstKey, CString& first, const wchar_t* secondKey,
                   CString& second) {
  first.Empty();
  second.Empty();
  int stored = 0;
  for (const CString& field : Fields(text)) {
    // Fields without ':' are skipped and never count toward the two values.
    if (field.Find(L':') < 0) continue;
    const CString value = FieldValue(field);
    // Keywords are matched as substrings of the whole field, value included, not only of its key.
    // The loop stops as soon as two stores have been counted.
    const bool hasFirst = field.Find(firstKey) >= 0;
    if (hasFirst) {
      first = value;
      ++stored;
    }
    if (field.Find(secondKey) >= 0) {
      second = value;
      ++stored;
    }
    if (stored >= 2) break;
  }
}

CString ListText(const DeviceInfoList& list) {
  CString text;
  // Each device becomes "brand model,address;", with both parts passed through ListValue.
  for (const tagDeviceInfo& device : list)
    text += ListValue(device.strBrand + L" " + device.strModel) + L"," + ListValue(device.strAddress) + L";";
  return text;
}

// A reply's text, up to its first zero byte.
CString ReplyText(std::span<const char> reply) {
  // Without a zero byte find gives npos, and substr then keeps the whole reply.
  std::string_view view(reply.data(), reply.size());
  return FromAnsi(view.substr(0, view.find('\0')));
}

ULONG IPv4Of(const sockets::Address& address) {
  // The sender's storage is read as a sockaddr_in. Search calls this only for IPv4, after the
  // callback has checked the sender's family.
  return ntohl(reinterpret_cast<const sockaddr_in&>(address.storage).sin_addr.s_addr);
}

void Search(int family, DeviceInfoList& list) {
  std::vector<CString> locals;
  if (family == AF_INET)
    ListLocalIPv4Addresses(locals);
  else
    ListLocalIPv6LinkLocal(locals);
  // IPv4 asks the limited broadcast address and IPv6 asks a fixed multicast group, both on
  // kSearchPort.
  const CString destination = family == AF_INET ? L"255.255.255.255" : L"FF12::fb88:1";
  for (const CString& local : locals) {
    // The cap is checked here and in the callback, so the list stops at kMaxDevices even across
    // local addresses.
    if (list.size() >= kMaxDevices) break;
    sockets::Socket socket;
    if (!OpenUdpSocket(local, family, socket)) continue;
    // Only IPv4 filters by subnet; the zeros for IPv6 are never read.
    const ULONG localNumber = family == AF_INET ? HostToIPv4Number(local) : 0;
    const ULONG mask = family == AF_INET ? GetAdapterMask(local) : 0;
    sockets::Address to;
    if (!ResolveAddress(destination, std::to_wstring(kSearchPort).c_str(), family, to)) continue;
    // The callback answers true only once the list is full. A reply without a model, of another
    // family, outside the IPv4 subnet of the local address, or from an address already listed
    // answers false.
    AskInRounds(socket, std::span(&to, 1), kNetdRequest, kRounds, kNetdReplySize,
                [&](std::span<const char> reply, const sockets::Address& sender) {
                  CString brand, model;
                  PDeviceHandle::ParseDeviceReply(ReplyText(reply), brand, model);
                  if (model.IsEmpty() || sender.Family() != family) return false;
                  if (family == AF_INET && !InSameSubnet(localNumber, IPv4Of(sender), mask)) return false;
                  const CString address = AddressToText(sender);
                  for (const tagDeviceInfo& known : list)
                    if (known.strAddress == address) return false;
                  // Fields in tagDeviceInfo order: address, local address, model, brand.
                  list.push_back({address, local, model, brand});
                  TraceLine(L"model name %s, IP address %s", model, address);
                  return list.size() >= kMaxDevices;
                });
  }
}

}  // namespace

CString FieldValue(const CString& field) {
  const int colon = field.Find(L':');
  // Only the text between the first and the second colon is kept, so "MDL: X:Y" gives "X".
  if (colon < 0) return L"";
  int end = field.Find(L':', colon + 1);
  if (end < 0) end = field.GetLength();
  CString value = field.Mid(colon + 1, end - colon - 1);
  value.Trim();
  return value;
}

std::optional<ULONG> ParseIPv4AddressText(const CString& text) {
  ULONG number = 0;
  int parts = 0, start = 0;
  // Up to five parts are read so that a fifth part is still seen and then refused by the count
  // check below.
  while (parts < 5) {
    int end = text.Find(L'.', start);
    const bool last = end < 0;
    if (last) end = text.GetLength();
    const CString part = text.Mid(start, end - start);
    // An empty part refuses the text, so "10..0.1", a leading dot and a trailing dot all fail.
    if (part.IsEmpty()) return std::nullopt;
    unsigned value = 0;
    for (int i = 0; i < part.GetLength(); ++i) {
      if (part[i] < L'0' || part[i] > L'9') return std::nullopt;
      value = value * 10 + static_cast<unsigned>(part[i] - L'0');
      // The check after every digit keeps the value at 255 or below and stops a long run of digits
      // before it can overflow; leading zeros stay decimal.
      if (value > 255) return std::nullopt;
    }
    number = (number << 8) | value;
    ++parts;
    if (last) break;
    start = end + 1;
  }
  if (parts != 4) return std::nullopt;
  return number;
}

bool IsIPv4AddressText(const CString& text) { return ParseIPv4AddressText(text).has_value(); }

bool IsIPv6AddressText(const CString& text) {
  const int length = text.GetLength();
  // A syntax check by counting. The length is bounded, and the loop counts hex digits per group,
  // colons overall and colons in a row; a '%' scope may follow only digits.
  if (length < 2 || length > 42) return false;
  auto isHex = [](wchar_t c) { return std::iswxdigit(static_cast<wint_t>(c)) && c < 0x80; };
  if (!isHex(text[0]) && text[0] != L':') return false;
  // group starts at 1 for the first character checked above, and run counts consecutive colons.
  int group = 1, colons = 0, run = 0;
  bool doubleColon = false, percent = false, digitAfterPercent = false;
  for (int i = 1; i < length; ++i) {
    const wchar_t c = text[i];
    if (percent) {
      if (c < L'0' || c > L'9') return false;
      digitAfterPercent = true;
      continue;
    }
    if (isHex(c)) {
      ++group;
      run = 0;
    } else if (c == L':') {
      // A third colon in a row refuses the text.
      if (run == 2) return false;
      group = 0;
      ++colons;
      // Two colons in a row mark the "::" that lets the text have fewer than seven colons.
      if (++run == 2) doubleColon = true;
    } else if (c == L'%') {
      // The scope '%' may not follow a single colon, and after it only decimal digits may come.
      if (run == 1) return false;
      percent = true;
    } else {
      return false;
    }
    if (group > 4 || colons > 8) return false;
  }
  if (colons < 7 && !doubleColon) return false;
  if (percent && !digitAfterPercent) return false;
  // A text may end in "::" but not in one colon: "fe80::" passes and "fe80::1:" fails.
  return run != 1;
}

CString CanonicalAddressText(const CString& text) {
  const std::optional<ULONG> number = ParseIPv4AddressText(text);
  // A text that is not IPv4, IPv6 included, is passed through unchanged.
  if (!number) return text;
  CString canonical;
  canonical.Format(L"%u.%u.%u.%u", (*number >> 24) & 0xFF, (*number >> 16) & 0xFF, (*number >> 8) & 0xFF,
                   *number & 0xFF);
  return canonical;
}

void PDeviceHandle::ParseDeviceReply(const CString& reply, CString& brand, CString& model) {
  ReadTwoValues(reply, L"BRAND", brand, L"MODEL", model);
}

void PDeviceHandle::SearchIPv4Devices(DeviceInfoList& list) { Search(AF_INET, list); }
void PDeviceHandle::SearchIPv6Devices(DeviceInfoList& list) { Search(AF_INET6, list); }

int PDeviceHandle::SearchNetworkDevices(CString& text) {
  DeviceInfoList ipv4, ipv6;
  SearchIPv4Devices(ipv4);
  SearchIPv6Devices(ipv6);
  text = ListText(ipv4) + ListText(ipv6);
  return 0;
}

int PDeviceHandle::VerifyIPAddress(const CString& address, CString& modelText) {
  TraceScope scope(L"PDeviceHandle::VerifyIPAddress");
  TraceLine(L"Verify IP address: %s", address);
  modelText.Empty();
  std::vector<CString> locals;
  int family;
  if (IsIPv4AddressText(address)) {
    family = AF_INET;
    ListLocalIPv4Addresses(locals);
  } else if (IsIPv6AddressText(address)) {
    family = AF_INET6;
    ListLocalIPv6LinkLocal(locals);
  } else {
    TraceLine(L"NOT support IP address");
    // 52: the text is neither IPv4 nor IPv6 syntax, and nobody is asked.
    return 52;
  }
  // No local address of the family asks nobody: the device did not answer.
  int result = 51;
  for (const CString& local : locals) {
    sockets::Socket socket;
    if (!OpenUdpSocket(local, family, socket)) {
      result = 50;
      continue;
    }
    // Each socket that opens resets the result. After the loop, 50 tells that the last local
    // address could not open a socket and 51 that no answer came through it.
    result = 51;
    sockets::Address device;
    if (!ResolveAddress(CanonicalAddressText(address), std::to_wstring(kSearchPort).c_str(), family, device)) continue;
    // The resolved address's text is compared with each sender's text, so both are in the same
    // form.
    const CString asked = AddressToText(device);
    const auto answer = [&](std::span<const char> reply, const sockets::Address& sender) {
      // Only the device that was asked may answer for itself.
      if (sender.Family() != family || AddressToText(sender) != asked) return false;
      CString brand, model;
      ParseDeviceReply(ReplyText(reply), brand, model);
      if (model.IsEmpty()) return false;
      modelText = brand + L" " + model;
      return true;
    };
    // Returns 0 through the first local address whose ask gets the model. Otherwise the loop goes
    // on to the next local address.
    if (AskInRounds(socket, std::span(&device, 1), kNetdRequest, kRounds, kNetdReplySize, answer)) return 0;
  }
  return result;
}

int PDeviceHandle::SearchPrinterFromUSB(CString& text) {
  TraceScope scope(L"SearchPrinterFromUSB");
  USBDeviceList interfaces;
  EnumUsbPrinterPorts(interfaces);
  TraceLine(L"Get USB device count: %d", static_cast<int>(interfaces.size()));
  DeviceInfoList list;
  for (const tagUSBDevice& usb : interfaces) {
    // Every interface is listed, opened or not. One that cannot be opened keeps its port name with
    // an empty brand and model.
    tagDeviceInfo device{usb.strPortName, L"", L"", L""};
    PUSBHandle handle;
    if (!handle.Open(usb.strDevicePath)) {
      TraceLine(L"Open error %s", usb.strDevicePath);
    } else {
      char id[kDeviceIdSize + 1] = {};
      DWORD returned = 0;
      // A failed query leaves the zeroed buffer, which gives an empty ID and so an empty brand and
      // model.
      handle.Control(IOCTL_PAR_QUERY_DEVICE_ID, nullptr, 0, id, kDeviceIdSize, &returned);
      // The length runs to the first zero, which the extra byte guarantees is inside the buffer.
      const CString deviceId = FromAnsi(std::string_view(id, std::char_traits<char>::length(id)));
      TraceLine(L"Get device ID: %s", deviceId);
      // MFG and MDL are the device ID keys whose values become the brand and the model.
      ReadTwoValues(deviceId, L"MFG", device.strBrand, L"MDL", device.strModel);
    }
    list.push_back(device);
  }
  text = ListText(list);
  return 0;
}
