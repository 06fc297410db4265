#include "Printer.h"

#include "Common/CommonFunc.h"

#include <new>
#include <optional>

namespace {

constexpr DWORD kPrinterListFlags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;

}  // namespace

std::optional<SpoolerList<PRINTER_INFO_2W>> EnumInstalledPrinters() {
  DWORD needed = 0, count = 0;
  EnumPrintersW(kPrinterListFlags, nullptr, 2, nullptr, 0, &needed, &count);
  SpoolerList<PRINTER_INFO_2W> list;
  list.block.reset(new (std::nothrow) BYTE[needed > 0 ? needed : 1]);
  if (!list.block || !EnumPrintersW(kPrinterListFlags, nullptr, 2, list.block.get(), needed, &needed, &list.count))
    return std::nullopt;
  return list;
}

int PPrinter::GetPrinterNames(CString& text) {
  TraceScope scope(L"PPrinter::GetPrinterNames");
  text.Empty();
  const auto printers = EnumInstalledPrinters();
  if (!printers) {
    TraceLine(L"Cannot retrieve info about installed printers");
    return 0;
  }
  for (const PRINTER_INFO_2W& printer : *printers) text += CString(printer.pPrinterName) + L";";
  return 0;
}
