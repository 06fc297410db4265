// What the spooler's calls share: their handles and the two-call layout of
// records in a caller's buffer.
#pragma once

#include "store.h"

#include <platform/handles.h>
#include <win/kernel.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace platform::spooler::detail {

class PrinterHandle : public KernelObject {
 public:
  PrinterHandle(std::wstring name, DWORD access) : name(std::move(name)), access(access) {}
  const std::wstring name;  // as the store spells it
  const DWORD access;
};

inline BOOL fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// Places texts after the records in a caller's buffer; without a buffer it
// only counts the bytes they take.
class TextArea {
 public:
  TextArea(LPBYTE buffer, std::size_t start) : buffer_(buffer), used_(start) {}

  LPWSTR put(const std::wstring& text) {
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    LPWSTR at = buffer_ ? reinterpret_cast<LPWSTR>(buffer_ + used_) : nullptr;
    if (at) std::memcpy(at, text.c_str(), bytes);
    used_ += bytes;
    return at;
  }
  std::size_t used() const { return used_; }

 private:
  LPBYTE buffer_;
  std::size_t used_;
};

// Windows' two-call rule: measures what `items` take as Records with their
// texts; when the buffer holds them, lays them out.
template <class Record, class Item, class Fill>
BOOL layOut(const std::vector<Item>& items, LPBYTE buffer, DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned,
            Fill fill) {
  if (!pcbNeeded) return fail(ERROR_INVALID_PARAMETER);
  if (pcReturned) *pcReturned = 0;
  const std::size_t recordBytes = items.size() * sizeof(Record);
  TextArea measure(nullptr, recordBytes);
  Record scratch{};
  for (const auto& item : items) fill(scratch, item, measure);
  if (measure.used() > 0xFFFFFFFFu) return fail(ERROR_NOT_ENOUGH_MEMORY);
  *pcbNeeded = static_cast<DWORD>(measure.used());
  if (measure.used() > cbBuf || (!buffer && measure.used() > 0)) return fail(ERROR_INSUFFICIENT_BUFFER);
  if (reinterpret_cast<std::uintptr_t>(buffer) % alignof(Record) != 0) return fail(ERROR_INVALID_PARAMETER);
  TextArea texts(buffer, recordBytes);
  auto* records = reinterpret_cast<Record*>(buffer);
  for (std::size_t i = 0; i < items.size(); ++i) {
    new (&records[i]) Record{};
    fill(records[i], items[i], texts);
  }
  if (pcReturned) *pcReturned = static_cast<DWORD>(items.size());
  return TRUE;
}

// The printer behind an open handle, as the store holds it now.
inline BOOL withPrinter(HANDLE hPrinter, const auto& use) {
  const auto handle = handleObject<PrinterHandle>(hPrinter);
  if (!handle) return FALSE;
  Contents now;
  if (const DWORD error = readContents(now)) return fail(error);
  const Printer* printer = now.printer(handle->name);
  if (!printer) return fail(ERROR_INVALID_PRINTER_NAME);
  return use(now, *printer);
}

// The handle of an XcvDataW exchange: a monitor's, or a port's (its name set).
class XcvHandle : public KernelObject {
 public:
  XcvHandle(std::wstring monitor, std::wstring port) : monitor(std::move(monitor)), port(std::move(port)) {}
  const std::wstring monitor;
  const std::wstring port;
};

}  // namespace platform::spooler::detail
