// The installed printers: their names, and (to come) driver, queue and port
// installation and removal and the test page.
#pragma once

#include <win/cstring.h>
#include <win/winspool.h>

#include <memory>
#include <optional>

// A spooler list read whole into one block: its entries and their count.
template <class Info>
struct SpoolerList {
  std::unique_ptr<BYTE[]> block;
  DWORD count = 0;

  const Info* begin() const { return reinterpret_cast<const Info*>(block.get()); }
  const Info* end() const { return begin() + count; }
};

// The local printers and printer connections at level 2, in the spooler's
// order; nothing when the spooler cannot list them.
std::optional<SpoolerList<PRINTER_INFO_2W>> EnumInstalledPrinters();

class PPrinter {
 public:
  // "name;" per installed printer; empty when there is none or the list
  // cannot be read. Returns 0.
  static int GetPrinterNames(CString& text);
};
