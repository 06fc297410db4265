/*
 * Checks GetPrinterNames, looked up by name because Exports does not bind it: an empty spooler
 * gives an empty string, two queues give their names each followed by a semicolon, and a buffer
 * too small for the list gets only an empty string.
 */
#include "ostrel_fixture.h"

#include <platform/spooler.h>

namespace {

using PrinterNames = ostreltest::OstrelTest;

TEST_F(PrinterNames, EveryPrinterFollowedByASemicolonInTheSpoolersOrder) {
  auto getNames = reinterpret_cast<int (*)(wchar_t*, int)>(GetProcAddress(library_, "GetPrinterNames"));
  ASSERT_NE(getNames, nullptr);
  wchar_t text[64];
  // The '#' fill shows which characters the call writes.
  std::wmemset(text, L'#', 64);
  EXPECT_EQ(getNames(text, 64), 0);
  EXPECT_STREQ(text, L"");

  namespace spooler = platform::spooler;
  spooler::Driver driver;
  driver.name = L"ORVAN VX 520DN PCL6";
  spooler::Printer office, lab;
  office.name = L"Office";
  lab.name = L"Lab";
  ASSERT_TRUE(spooler::installQueue(office, driver, spooler::usbPort(L"USB001")));
  ASSERT_TRUE(spooler::installQueue(lab, driver, spooler::tcpIpPort(L"IP_10.0.0.5", L"10.0.0.5")));
  EXPECT_EQ(getNames(text, 64), 0);
  EXPECT_STREQ(text, L"Office;Lab;");
  // A null buffer with size 0 is accepted and still returns 0.
  EXPECT_EQ(getNames(nullptr, 0), 0);
  std::wmemset(text, L'#', 64);
  EXPECT_EQ(getNames(text, 11), 0);  // "Office;Lab;" needs 12: not written cut
  EXPECT_EQ(text[0], L'\0');
  EXPECT_EQ(text[1], L'#');
  EXPECT_NE(Trace().find(L"Enter: GetPrinterNames\r\nEnter: PPrinter::GetPrinterNames\r\nExit : "
                         L"PPrinter::GetPrinterNames\r\nExit : GetPrinterNames\r\n"),
            std::wstring::npos);
}

}  // namespace
