// The rules of the IP Address Setting dialog: the MAC address text, the
// entries that are refused at once, and the class default subnet mask.
#pragma once

#include <win/cstring.h>

constexpr int kMacTextChars = 17;

// The class default mask of an address (host byte order in and out): first
// byte 1 to 126 255.0.0.0, 128 to 191 255.255.0.0, 192 to 223 255.255.255.0,
// otherwise 0.0.0.0.
DWORD GetDefaultSubnetMask(DWORD address);

// "a.b.c.d" of an address in host byte order.
CString DottedAddress(DWORD address);

// The MAC text as the edit shows it when the focus leaves it: the first 12
// hexadecimal digits (filled up with '0') as six dash-separated pairs, letters
// in the case typed. A text with other characters than hexadecimal digits and
// dashes becomes "00-00-00-00-00-00" and sets `invalid`.
CString FormatMacText(const CString& text, bool& invalid);

// Whether a MAC text is six dash-separated pairs of hexadecimal digits, the
// only form the device can take.
bool IsWellFormedMacText(const CString& text);

// The MAC address a typed text names, as six dash-separated pairs: exactly 12
// hexadecimal digits, alone or as six dash-separated pairs, and not all zeros.
// Any other text names no address (an empty text); the padding the field shows
// is never taken for digits the user gave.
CString MacAddressOf(const CString& typed);

// OK may be pressed once a MAC address and an IP address are given.
bool SetIpEntriesComplete(const CString& macText, const CString& addressText);

// An address that can never be given to a device.
bool IsReservedDeviceAddress(const CString& addressText);

// The entries after OK's defaults: a blank mask becomes the class default, a
// blank gateway the address itself. False when the gateway lies outside the
// address's subnet.
struct SetIpEntries {
  DWORD address;
  DWORD mask;
  DWORD gateway;
};
bool CompleteSetIpEntries(SetIpEntries& entries);
