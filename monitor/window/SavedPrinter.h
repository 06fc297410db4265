// The printer choice kept in the current user's registry: the port and queue
// of a chosen printer queue, or the address of a device chosen by address.
#pragma once

#include <win/cstring.h>
#include <win/user.h>

#include <optional>

constexpr const wchar_t* kPrinterChoiceKey = L"Software\\ORVAN\\MIRDTYVInformation\\";

// Reserved printer names: a device chosen by its address, and a selection
// after which the main window closes at once.
extern const CString NetworkPrinterMarker;
extern const CString SelectionCancelledMarker;

// Stored values are read up to this many characters; a longer one counts as
// empty.
constexpr int kStoredNameChars = 39;

struct PrinterChoice {
  CString portName;
  CString printerName;
};

// The stored choice; nullopt when nothing has been stored (the key is
// missing). A value that cannot be read is traced and comes back empty.
std::optional<PrinterChoice> ReadSavedPrinter();

// Creates the key when missing and sets both values; false with the
// registry's error as the last error when that failed, the stored port then
// as it was (one that could not be read is not written).
bool StorePrinterChoice(const PrinterChoice& choice);
// Stores a choice the user made, and tells the user when it was not stored.
void StoreUserPrinterChoice(HWND owner, const PrinterChoice& choice);

// Splits a selection entry "port@printer" at its first '@'; false (and
// nothing set) for an entry without one.
bool SplitPrinterEntry(const CString& entry, PrinterChoice& choice);
