/*
 * Tests how queues are listed and read through the spooler. SupportedUsbQueueEntries builds
 * "port@queue" entries only for queues on USB ports whose driver the monitor supports.
 * ReadPrinterDriver, FindDriverFilePrefix and FindQueuePort read a single queue by its exact name.
 * ResolvePortAddress is checked as one queue's port moves from TCP/IP to USB and back.
 */
#include "PrinterQueues.h"
#include "PrinterResolution.h"

#include "scoped_machine.h"
#include "test_print.h"

#include <platform/spooler.h>

#include <gtest/gtest.h>

namespace {

namespace spool = platform::spooler;

// Builds a version 3 driver record whose file sits in the driver directory. Only the file name
// after the last backslash feeds the prefix.
spool::Driver driver(const std::wstring& name, const std::wstring& file) {
  return {name, spool::kEnvironment, 3, L"C:\\Windows\\System32\\spool\\DRIVERS\\x64\\3\\" + file, L"", L""};
}

class PrinterQueues : public ScopedMachine {
 protected:
  void install(const std::wstring& name, const spool::Driver& driver, const spool::Port& port) {
    spool::Printer printer;
    printer.name = name;
    ASSERT_TRUE(spool::installQueue(printer, driver, port));
  }
};

TEST_F(PrinterQueues, TheSelectionListsSupportedQueuesOnUsbPorts) {
  install(L"Office", driver(L"ORVAN VX 6200 PCL", L"HZM4VUI.DLL"), spool::usbPort(L"USB001"));
  install(L"Networked", driver(L"ORVAN VX 6200 PCL", L"HZM4VUI.DLL"), spool::tcpIpPort(L"IP_10.0.0.5", L"10.0.0.5"));
  install(L"PostScript", driver(L"ORVAN VX 520SN PS", L"PSCRIPT5.DLL"), spool::usbPort(L"USB002"));
  install(L"Generic PS", driver(L"Generic PS", L"PSCRIPT5.DLL"), spool::usbPort(L"USB003"));
  install(L"Other", driver(L"Some Printer", L"UNIDRV.DLL"), spool::usbPort(L"USB004"));
  install(L"Lower", driver(L"ORVAN VX 6200 PCL", L"OZK4U.DLL"), spool::usbPort(L"usb005"));
  install(L"Second", driver(L"anything", L"OZK4UUI.DLL"), spool::usbPort(L"USB006"));

  const auto entries = SupportedUsbQueueEntries();
  ASSERT_TRUE(entries.has_value());
  // Entries keep install order. Networked is left out for its TCP/IP port. PostScript is kept by
  // its driver name although its file is the generic PSCRIPT5.DLL, while Generic PS with that same
  // file is not. Second is kept by its file alone.
  EXPECT_EQ(*entries, (std::vector<CString>{L"USB001@Office", L"USB002@PostScript", L"USB006@Second"}));
}

TEST_F(PrinterQueues, NoQueuesGiveAnEmptySelection) {
  const auto entries = SupportedUsbQueueEntries();
  ASSERT_TRUE(entries.has_value());
  EXPECT_TRUE(entries->empty());
}

TEST_F(PrinterQueues, DriversPortsAndPrefixesOfAQueue) {
  install(L"Office", driver(L"6200SF PCL", L"HZM4VUI.DLL"), spool::usbPort(L"USB001"));
  const auto names = ReadPrinterDriver(L"Office");
  ASSERT_TRUE(names.has_value());
  EXPECT_EQ(names->driverName, L"6200SF PCL");
  EXPECT_EQ(names->driverFileName, L"HZM4VUI.DLL");
  // The prefix is the first five characters of the driver file name, HZM4V from HZM4VUI.DLL.
  EXPECT_EQ(FindDriverFilePrefix(L"Office"), CString(L"HZM4V"));
  EXPECT_EQ(FindQueuePort(L"Office"), CString(L"USB001"));

  // Names are compared exactly, although the spooler opens without case.
  EXPECT_EQ(FindQueuePort(L"office"), std::nullopt);
  EXPECT_EQ(FindDriverFilePrefix(L"office"), std::nullopt);
  EXPECT_EQ(ReadPrinterDriver(L"Missing"), std::nullopt);
  EXPECT_EQ(FindQueuePort(L"Missing"), std::nullopt);
}

TEST_F(PrinterQueues, AQueueFollowsItsPortWhenItChanges) {
  const auto office = driver(L"6200 PCL", L"OZK4VUI.DLL");
  install(L"Office", office, spool::tcpIpPort(L"IP_10.0.0.7", L"10.0.0.7", L"10.0.0.7"));
  CString address;
  ASSERT_EQ(FindQueuePort(L"Office"), CString(L"IP_10.0.0.7"));
  // OS code 8 reads the port's HostName value, which this port sets to the same address as its IP.
  EXPECT_EQ(ResolvePortAddress(L"IP_10.0.0.7", address, 8), 1);
  EXPECT_EQ(address, L"10.0.0.7");

  install(L"Office", office, spool::usbPort(L"USB001"));
  ASSERT_EQ(FindQueuePort(L"Office"), CString(L"USB001"));
  // A USB port has no network address, so the result is 0.
  EXPECT_EQ(ResolvePortAddress(L"USB001", address), 0);

  // The system reports NT 6.2, whose TCP/IP ports are read by "HostName".
  install(L"Office", office, spool::tcpIpPort(L"IP_10.0.0.8", L"10.0.0.8", L"printer8.local"));
  EXPECT_EQ(ResolvePortAddress(L"IP_10.0.0.8", address), 1);
  EXPECT_EQ(address, L"printer8.local");
}

TEST_F(PrinterQueues, ADriverRecordTooLargeForTheBufferIsNotRead) {
  // A driver file name of over 600 characters makes the driver record too large for the read
  // buffer. Every reader then treats the queue as unreadable, and the selection leaves it out.
  install(L"Long", driver(L"6200 PCL", std::wstring(600, L'D') + L".DLL"), spool::usbPort(L"USB001"));
  EXPECT_EQ(ReadPrinterDriver(L"Long"), std::nullopt);
  EXPECT_EQ(FindDriverFilePrefix(L"Long"), std::nullopt);
  const auto entries = SupportedUsbQueueEntries();
  ASSERT_TRUE(entries.has_value());
  EXPECT_TRUE(entries->empty());
}

}  // namespace
