/*
 * Checks for the IP address setting, with addresses as host-order DWORDs. They cover the text
 * forms of MAC addresses, reserved and incomplete entries, and the class mask and gateway
 * defaults.
 */
#include "IPAddressRules.h"

namespace {

bool isHexDigit(wchar_t c) { return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F'); }

}  // namespace

DWORD GetDefaultSubnetMask(DWORD address) {
  const DWORD first = address >> 24;
  if (first >= 1 && first <= 126) return 0xFF000000;
  if (first >= 128 && first <= 191) return 0xFFFF0000;
  if (first >= 192 && first <= 223) return 0xFFFFFF00;
  return 0;
}

CString DottedAddress(DWORD address) {
  CString text;
  text.Format(L"%d.%d.%d.%d", (address >> 24) & 0xFF, (address >> 16) & 0xFF, (address >> 8) & 0xFF, address & 0xFF);
  return text;
}

CString FormatMacText(const CString& text, bool& invalid) {
  invalid = false;
  CString digits;
  for (int i = 0; i < text.GetLength(); ++i) {
    // Dashes count for nothing wherever they are, and digits after the twelfth are dropped: "1a2b"
    // shows as 1a-2b-00-00-00-00.
    if (text[i] == L'-') continue;
    if (!isHexDigit(text[i])) {
      invalid = true;
      return L"00-00-00-00-00-00";
    }
    if (digits.GetLength() < 12) digits += text[i];
  }
  while (digits.GetLength() < 12) digits += L'0';
  CString shown;
  for (int pair = 0; pair < 6; ++pair) {
    if (pair > 0) shown += L'-';
    shown += digits.Mid(pair * 2, 2);
  }
  return shown;
}

bool IsWellFormedMacText(const CString& text) {
  if (text.GetLength() != kMacTextChars) return false;
  for (int i = 0; i < kMacTextChars; ++i) {
    // Dashes belong at indexes 2, 5, 8, 11 and 14.
    const bool dashPlace = i % 3 == 2;
    if (dashPlace ? text[i] != L'-' : !isHexDigit(text[i])) return false;
  }
  return true;
}

CString MacAddressOf(const CString& typed) {
  // Twelve bare digits and the dashed form both hold exactly twelve digits, so FormatMacText adds
  // no padding here.
  bool plainDigits = typed.GetLength() == 12;
  for (int i = 0; plainDigits && i < 12; ++i) plainDigits = isHexDigit(typed[i]);
  if (!plainDigits && !IsWellFormedMacText(typed)) return L"";
  bool invalid = false;
  const CString address = FormatMacText(typed, invalid);
  return address == L"00-00-00-00-00-00" ? CString() : address;
}

bool SetIpEntriesComplete(const CString& macText, const CString& addressText) {
  return !macText.IsEmpty() && macText != L"00-00-00-00-00-00" && addressText != L"0.0.0.0";
}

bool IsReservedDeviceAddress(const CString& addressText) {
  return addressText == L"0.0.0.0" || addressText == L"127.0.0.1" || addressText == L"255.255.255.255";
}

bool CompleteSetIpEntries(SetIpEntries& entries) {
  if (entries.mask == 0) entries.mask = GetDefaultSubnetMask(entries.address);
  if (entries.gateway == 0) entries.gateway = entries.address;
  return (entries.mask & entries.address) == (entries.mask & entries.gateway);
}
