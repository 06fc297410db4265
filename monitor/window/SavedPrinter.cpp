#include "SavedPrinter.h"

#include "SaveFailure.h"

#include <Src/LinkTrace.h>
#include <win/registry.h>
#include <win/user.h>

#include <array>
#include <optional>
#include <vector>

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

LSTATUS storeName(HKEY key, const wchar_t* value, const CString& text) {
  const auto bytes = static_cast<DWORD>((text.GetLength() + 1) * sizeof(wchar_t));
  return RegSetValueExW(key, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.GetString()), bytes);
}

// A value as it is stored, whatever its type and length, to be put back; none
// when it is missing.
struct StoredValue {
  std::optional<DWORD> type;
  std::vector<BYTE> bytes;
};

// ERROR_SUCCESS with the value (or none), else why it could not be read.
LSTATUS readStoredValue(HKEY key, const wchar_t* name, StoredValue& value) {
  DWORD type = 0, size = 0;
  LSTATUS status = RegQueryValueExW(key, name, nullptr, &type, nullptr, &size);
  if (status == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
  if (status != ERROR_SUCCESS) return status;
  value.bytes.resize(size);
  status = RegQueryValueExW(key, name, nullptr, &type, value.bytes.data(), &size);
  if (status != ERROR_SUCCESS) return status;
  value.bytes.resize(size);
  value.type = type;
  return ERROR_SUCCESS;
}

LSTATUS putBack(HKEY key, const wchar_t* name, const StoredValue& value) {
  if (!value.type) return RegDeleteValueW(key, name);
  return RegSetValueExW(key, name, 0, *value.type, value.bytes.data(), static_cast<DWORD>(value.bytes.size()));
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
  LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, kPrinterChoiceKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                   KEY_READ | KEY_WRITE, nullptr, &key, nullptr);
  if (status == ERROR_SUCCESS) {
    // The port as it is stored, put back as it was (or removed) should the
    // printer not be stored; one that cannot be read is not written over.
    StoredValue storedPort;
    status = readStoredValue(key, L"PortName", storedPort);
    if (status == ERROR_SUCCESS) status = storeName(key, L"PortName", choice.portName);
    if (status == ERROR_SUCCESS) {
      status = storeName(key, L"PrinterName", choice.printerName);
      // The two values are one choice: a port left beside another choice's
      // printer would pair them as the user never did.
      if (status != ERROR_SUCCESS) putBack(key, L"PortName", storedPort);
    }
    RegCloseKey(key);
  }
  SetLastError(static_cast<DWORD>(status));
  return status == ERROR_SUCCESS;
}

void StoreUserPrinterChoice(HWND owner, const PrinterChoice& choice) {
  if (!StorePrinterChoice(choice)) ReportFailedSave(owner, L"the printer choice", GetLastError());
}

bool SplitPrinterEntry(const CString& entry, PrinterChoice& choice) {
  const int at = entry.Find(L'@');
  if (at < 0) return false;
  choice = {entry.Left(at), entry.Mid(at + 1)};
  return true;
}
