/*
 * Tests the user tools commands: which report entries a printer-language menu lists, the exact
 * texts of report and access code commands, their delivery to a simulated device, and the pairing
 * of a printer's USB port with its scanner interface. The device test runs on the DeviceTest
 * fixture. It sets the globals NetworkMode and the device address, and restores both at its end.
 */
#include "AccessCode.h"
#include "UserToolsCommands.h"

#include "device_fixture.h"
#include "test_print.h"

#include <Data/LinkState.h>
#include <platform/window_manager.h>

#include <gtest/gtest.h>

namespace {

TEST(UserTools, ReportListFollowsThePrinterLanguages) {
  // Menu 0 lists two entries, 1 adds 618, and 2 adds 619 as well; the out-of-range 9 lists as 1
  // does.
  EXPECT_EQ(ReportEntryIds(0), (std::vector<UINT>{615, 616}));
  EXPECT_EQ(ReportEntryIds(1), (std::vector<UINT>{615, 616, 618}));
  EXPECT_EQ(ReportEntryIds(2), (std::vector<UINT>{615, 616, 618, 619}));
  EXPECT_EQ(ReportEntryIds(9), (std::vector<UINT>{615, 616, 618}));
}

TEST(UserTools, ReportCommandsAreExactTexts) {
  struct Case {
    const wchar_t* entry;
    int pdlMenu;
    const char* text;  // nullptr: nothing is sent
  } cases[] = {
      {L"Configuration Page", 0, "@TYV_SET008TESTPAGE008SELFTEST"},
      {L"Test Page", 0, "@TYV_SET008TESTPAGE008TESTPAGE"},
      {L"PCL Config./Font Page", 1, "@TYV_SET008TESTPAGE011PCLTYPELIST"},
      {L"PS Config./Font Page", 2, "@TYV_SET008TESTPAGE010PSTYPELIST"},
      {L"PS Config./Font Page", 1, nullptr},  // a list built for another PDLMenu
      {L"PCL Config./Font Page", 0, nullptr},
      {L"Status Page", 2, nullptr},
  };
  // A three-digit count precedes each keyword and value, e.g. 011 before the 11 letters of
  // PCLTYPELIST. A report not offered for the given menu returns false and leaves the command
  // empty.
  for (const auto& c : cases) {
    SetCommandText command;
    EXPECT_EQ(BuildReportCommand(c.entry, c.pdlMenu, command), c.text != nullptr) << c.entry;
    EXPECT_EQ(command.View(), c.text ? c.text : "") << c.entry;
  }
}

TEST(UserTools, AccessCodeCommand) {
  SetCommandText command;
  ASSERT_TRUE(BuildAccessCodeCommand(L"abc123", command));
  EXPECT_EQ(command.View(), "@TYV_SET015ADMINACCESSCODE006abc123");
  SetCommandText tooLong;
  // Nine characters are refused and nothing is written, while six ("abc123") and four ("Zx81") are
  // accepted.
  EXPECT_FALSE(BuildAccessCodeCommand(L"123456789", tooLong));
  EXPECT_EQ(tooLong.Length(), 0);
}

class PrintsOverTheNetwork : public DeviceTest {};

TEST_F(PrintsOverTheNetwork, ListsAndAccessCodesArriveAtTheDevice) {
  ASSERT_TRUE(StartDevice(devsim::kSettingService)) << device_.lastError();
  SetDeviceAddress(WideAddress());
  // Set before sending; the device checks below that the commands arrived over TCP.
  NetworkMode = 1;
  SetCommandText report;
  ASSERT_TRUE(BuildReportCommand(L"PCL Config./Font Page", 2, report));
  SendSetCommand(report);
  SetCommandText code;
  ASSERT_TRUE(BuildAccessCodeCommand(L"Zx81", code));
  SendSetCommand(code);
  // Waits up to 10 seconds for two texts. The report comes first, and the access code is looked
  // for among both received and applied commands.
  ASSERT_TRUE(device_.waitForTexts(2, 10000));
  const auto commands = device_.commands();
  ASSERT_GE(commands.size(), 1u);
  EXPECT_EQ(commands[0].keyword, "TESTPAGE");
  EXPECT_EQ(commands[0].value, "PCLTYPELIST");
  EXPECT_EQ(commands[0].via, devsim::Transport::Tcp);
  bool codeSeen = false;
  for (const auto& received : device_.commands()) codeSeen |= received.keyword == "ADMINACCESSCODE";
  for (const auto& received : device_.applied()) codeSeen |= received.keyword == "ADMINACCESSCODE";
  EXPECT_TRUE(codeSeen);
  // Reset so that later tests start with the defaults.
  NetworkMode = 0;
  SetDeviceAddress(L"");
}

tagUSBDevice printerOn(const wchar_t* port, const wchar_t* path) {
  tagUSBDevice device;
  device.strPortName = port;
  device.strDevicePath = path;
  return device;
}

tagUSBDevice scannerAt(const wchar_t* path) {
  tagUSBDevice device;
  device.strImagePath = path;
  return device;
}

TEST(ScanLaunch, TheScannerOfTheSameDeviceIsChosen) {
  // The 12 characters from index 32 name the composite device.
  const USBDeviceList printers = {
      printerOn(L"USB001", L"\\\\?\\usb#vid_1c4e&pid_0463&mi_00#7&aaaaaaaa&0&0000#{28d78fad}"),
      printerOn(L"USB002", L"\\\\?\\usb#vid_1c4e&pid_0463&mi_00#7&bbbbbbbb&0&0000#{28d78fad}"),
  };
  const USBDeviceList scanners = {
      scannerAt(L"\\\\?\\usb#vid_1c4e&pid_0463&mi_01#7&aaaaaaaa&0&0001#{6bdd1fc6}"),
      scannerAt(L"\\\\?\\usb#vid_04b8&pid_0001&mi_01#7&bbbbbbbb&0&0001#{6bdd1fc6}"),
      scannerAt(L"\\\\?\\usb#vid_1c4e&pid_0463&mi_01#7&bbbbbbbb&0&0001#{6bdd1fc6}"),
  };
  platform::trace::Capture trace;
  // USB002's printer shares "7&bbbbbbbb&0" with scanners 1 and 2, but scanner 1 has another vendor
  // part and is passed over.
  EXPECT_EQ(PairScannerInterface(printers, scanners, L"USB002"), scanners[2].strImagePath);
  EXPECT_EQ(PairScannerInterface(printers, scanners, L"USB001"), scanners[0].strImagePath);
  // A port with no printer gives an empty path.
  EXPECT_TRUE(PairScannerInterface(printers, scanners, L"USB009").IsEmpty());
  // Pairing writes both symbols to the trace.
  EXPECT_TRUE(trace.contains(L"Printer symbol: "));
  EXPECT_TRUE(trace.contains(L"Scanner symbol: "));

  // A foreign scanner is never chosen, also for a short printer path.
  const USBDeviceList shortPath = {printerOn(L"USB001", L"\\\\?\\usb#short")};
  // A printer path too short to hold those 12 characters still yields scanners[0].
  EXPECT_EQ(PairScannerInterface(shortPath, scanners, L"USB001"), scanners[0].strImagePath);
  const USBDeviceList foreignOnly = {scanners[1]};
  // Offered only the foreign scanner, the same short-path printer gets no match.
  EXPECT_TRUE(PairScannerInterface(shortPath, foreignOnly, L"USB001").IsEmpty());
}

}  // namespace
