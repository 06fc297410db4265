// Finding the maker's devices: the NETD search over IPv4 (a broadcast from
// every local address) and IPv6 (a multicast from every link-local address),
// the check of one address, the address syntax checks, and the list of the
// maker's USB printers with what each reports in its device ID.
#pragma once

#include <win/cstring.h>

#include <optional>
#include <vector>

struct tagDeviceInfo {
  CString strAddress;       // the sender's numeric address (no IPv6 scope); a USB device's port name
  CString strLocalAddress;  // the PC's address that heard it (IPv6 with "%" and its interface); empty for USB
  CString strModel;
  CString strBrand;
};
using DeviceInfoList = std::vector<tagDeviceInfo>;

// The setup library's NETD request.
inline constexpr char kNetdRequest[8] = {'N', 'E', 'T', 'D', 0x20, 0, 0, 0};
// A reply holds at most this many bytes.
constexpr int kNetdReplySize = 1024;

bool IsIPv4AddressText(const CString& text);
bool IsIPv6AddressText(const CString& text);
// An IPv4 address text with its parts read as decimal numbers ("10.0.0.05"
// is 10.0.0.5: a leading zero never makes a part octal), as a number in host
// byte order; nothing for a text IsIPv4AddressText refuses.
std::optional<ULONG> ParseIPv4AddressText(const CString& text);
// The text of such an address as the resolver reads it ("10.0.0.5"); any
// other text unchanged.
CString CanonicalAddressText(const CString& text);

// The value of one "KEY:value" field: the part behind the first ':' up to
// the next ':' or the field's end, trimmed; empty without ':'.
CString FieldValue(const CString& field);

class PDeviceHandle {
 public:
  // Appends every device that answers, each address once.
  static void SearchIPv4Devices(DeviceInfoList& list);
  static void SearchIPv6Devices(DeviceInfoList& list);
  // "brand model,address;" per device, the IPv4 ones first. Returns 0.
  static int SearchNetworkDevices(CString& text);
  // The brand and model of a NETD reply.
  static void ParseDeviceReply(const CString& reply, CString& brand, CString& model);
  // Asks one address: 0 with "BRAND MODEL", 50, 51 or 52.
  static int VerifyIPAddress(const CString& address, CString& modelText);
  // The maker's USB printers: "manufacturer model,port;" per interface. Returns 0.
  static int SearchPrinterFromUSB(CString& text);

  // The driver installer's operations: its exit code, or 5 when it cannot be
  // started. Mode 0 installs the scanner driver, any other removes it.
  static int DoInstallUninstallScannerDriver(const CString& infPath, int mode);
  static int DoUpdatePrinterAirPrintDriver(const CString& infPath);
  static int DoUpdatePrinterDriver(const CString& infPath, const CString& model);
};
