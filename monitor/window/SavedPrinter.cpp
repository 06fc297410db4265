#include "SavedPrinter.h"

#include <Src/LinkTrace.h>
#include <win/registry.h>
#include <win/user.h>

#include <array>

const CString NetworkPrinterMarker(L"\x0001\x0002");
const CString SelectionCancelledMarker(L"\x0003\x0004");

namespace {

CString readStoredName(HKEY key, const wchar_t* value) {
  std::array<wchar_t, kStoredNameChars + 1> data{};
  DWORD size = sizeof(data);
  DWORD type = 0;
  if (RegQueryValueExW(key, value, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS ||
      type != REG_SZ) {
    TraceLine((CString(L"Reading the stored printer's ") + value + L" failed.\r\n").GetString());
    return {};
  }
  data.back() = 0;
  return CString(data.data());
}

bool storeName(HKEY key, const wchar_t* value, const CString& text) {
  const auto bytes = static_cast<DWORD>((text.GetLength() + 1) * sizeof(wchar_t));
  if (RegSetValueExW(key, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.GetString()), bytes) == ERROR_SUCCESS) {
    return true;
  }
  TraceLine((CString(L"Storing the printer's ") + value + L" failed.\r\n").GetString());
  return false;
}

}  // namespace

std::optional<PrinterChoice> ReadSavedPrinter() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kPrinterChoiceKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
  PrinterChoice choice{readStoredName(key, L"PortName"), readStoredName(key, L"PrinterName")};
  RegCloseKey(key);
  return choice;
}

bool StorePrinterChoice(const PrinterChoice& choice) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kPrinterChoiceKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                      &key, nullptr) != ERROR_SUCCESS) {
    TraceLine(L"Creating the printer choice's key failed.\r\n");
    return false;
  }
  const bool stored =
      storeName(key, L"PortName", choice.portName) && storeName(key, L"PrinterName", choice.printerName);
  RegCloseKey(key);
  return stored;
}

bool SplitPrinterEntry(const CString& entry, PrinterChoice& choice) {
  const int at = entry.Find(L'@');
  if (at < 0) return false;
  choice = {entry.Left(at), entry.Mid(at + 1)};
  return true;
}
