/*
 * Maps report-list entries to TESTPAGE values through a four-row table whose order is the list's
 * order, so the list for a PDLMenu value is its first two, three or four rows. Also builds the
 * access-code command, and pairs the USB printer interface on a port with a scanner interface by
 * matching a fragment of the printer's device path.
 */
#include "UserToolsCommands.h"

#include "ResourceText.h"
#include "resource.h"

#include <Src/LinkTrace.h>
#include <win/text.h>
#include <win/user.h>

namespace {

struct Report {
  UINT entryId;
  const char* value;
};
// Row order matters, because ReportEntryIds and BuildReportCommand both take prefixes of this
// table.
constexpr Report kReports[] = {{IDS_CONFIGURATION_PAGE, "SELFTEST"},
                               {IDS_TEST_PAGE, "TESTPAGE"},
                               {IDS_PCL_FONT_PAGE, "PCLTYPELIST"},
                               {IDS_PS_FONT_PAGE, "PSTYPELIST"}};

constexpr const wchar_t* kScannerHardwareId = L"VID_1C4E&PID_0463&MI_01";
// The fragment is 12 characters starting at index 32, so a path must hold at least 44 characters;
// this code cuts it only from 46 on.
constexpr int kPairingFragmentAt = 32;
constexpr int kPairingFragmentChars = 12;
constexpr int kShortestPairingPath = 46;

}  // namespace

std::vector<UINT> ReportEntryIds(int pdlMenu) {
  // PDLMenu 0 gives 2 rows, 2 gives 4, and anything else gives 3.
  const std::size_t count = pdlMenu == 0 ? 2 : pdlMenu == 2 ? 4 : 3;
  std::vector<UINT> ids;
  for (std::size_t i = 0; i < count; ++i) ids.push_back(kReports[i].entryId);
  return ids;
}

bool BuildReportCommand(const CString& entryText, int pdlMenu, SetCommandText& command) {
  // The entries compared are those of PDLMenu 1 and 2 only; a list built for
  // another value matches nothing beyond the first two.
  const std::size_t compared = pdlMenu == 1 ? 3 : pdlMenu == 2 ? 4 : 2;
  for (std::size_t i = 0; i < compared; ++i) {
    // On a match, TESTPAGE is appended with the row's value, and Append's result becomes the
    // return value.
    if (entryText == LoadText(kReports[i].entryId)) return command.Append("TESTPAGE", kReports[i].value);
  }
  return false;
}

bool BuildAccessCodeCommand(const CString& code, SetCommandText& command) {
  const std::string ansi(CW2A(code.GetString()));
  // The 8-character limit is checked on the converted ANSI bytes, so a longer code never reaches
  // Append.
  return ansi.size() <= 8 && command.Append("ADMINACCESSCODE", ansi);
}

CString PairScannerInterface(const USBDeviceList& printers, const USBDeviceList& scanners, const CString& portName) {
  for (const tagUSBDevice& printer : printers) {
    TraceLine((CString(L"Printer symbol: ") + printer.strDevicePath + L"\r\n").GetString());
    if (printer.strPortName != portName) continue;
    CString fragment;
    if (printer.strDevicePath.GetLength() >= kShortestPairingPath) {
      fragment = printer.strDevicePath.Mid(kPairingFragmentAt, kPairingFragmentChars);
      // Both the fragment and the scanner path are uppercased before Find, so the match ignores
      // case; the path returned keeps its original case.
      fragment.MakeUpper();
    }
    for (const tagUSBDevice& scanner : scanners) {
      CString path = scanner.strImagePath;
      TraceLine((CString(L"Scanner symbol: ") + path + L"\r\n").GetString());
      path.MakeUpper();
      if (path.Find(kScannerHardwareId) >= 0 && path.Find(fragment) >= 0) return scanner.strImagePath;
    }
  }
  return {};
}

int FindScannerInterface(const CString& portName, CString& deviceString) {
  USBDeviceList printers, scanners;
  if (EnumUsbPrinterInterfaces(printers) == 0) return 0;
  // The scanner enumeration's result is not checked; with no scanners, the device string comes
  // back empty and the result is still 1.
  EnumUsbScannerInterfaces(scanners);
  deviceString = PairScannerInterface(printers, scanners, portName);
  return 1;
}
