/*
 * Tests the trace log file the library writes. It is UTF-16LE with a single byte order mark, takes
 * a banner and a date line on each load, gets Enter and Exit lines from scopes, cuts long lines,
 * and writes characters outside the basic plane as surrogate pairs. The fixture, used here under
 * the alias TraceLog, loads the library and reads the trace file back as bytes or as text. Tests
 * that call the library's parts linked into the test first set the trace mode and the log path.
 */
#include "Common/CommonFunc.h"
#include "ostrel_fixture.h"

#include <filesystem>

namespace {

using ostreltest::Count;
using TraceLog = ostreltest::OstrelTest;

// Sixty slashes, then side lines of "//" with 56 spaces between them, a title line padded with 30
// spaces, and a closing row. It ends with "Date: ", so each match also takes in the start of the
// date line.
const std::wstring kBanner = std::wstring(60, L'/') + L"\r\n" + L"//" + std::wstring(56, L' ') + L"//\r\n" +
                             L"// Printer Installer Program" + std::wstring(30, L' ') + L"//\r\n" + L"//" +
                             std::wstring(56, L' ') + L"//\r\n" + std::wstring(60, L'/') + L"\r\n\r\nDate: ";

TEST_F(TraceLog, EachLoadAppendsBannerAndDateBelowOneByteOrderMark) {
  Unload();
  // After this reload the file holds two banners, so each load appends to the file rather than
  // rewriting it.
  Load();
  const std::string bytes = TraceBytes();
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  const std::wstring text = Trace();
  EXPECT_EQ(text.find(L"\xFEFF" + kBanner), 0u);
  EXPECT_EQ(Count(text, kBanner), 2u);
  // The second load adds its banner without a second byte order mark.
  EXPECT_EQ(Count(text, L"\xFEFF"), 1u);
  EXPECT_EQ(Count(text, L"\r\nDate: "), 2u);
}

TEST_F(TraceLog, ADeletedLogIsMadeAgainWithItsMark) {
  std::filesystem::remove(TraceFile());
  EXPECT_EQ(x.CheckIPAddressLegal(L"1.2.3.4"), 1);  // writes nothing
  EXPECT_FALSE(std::filesystem::exists(TraceFile()));
  // The first write after the deletion makes the file again, opening it with the mark.
  x.LaunchApplication(L"notepad.exe", L"readme.txt");
  EXPECT_EQ(Trace(),
            L"\xFEFF"
            L"Enter: LaunchApplication\r\nExit : LaunchApplication\r\n");
}

// The day name comes from wDayOfWeek as given and is not worked out from the date. An out-of-range
// month leaves both names empty and prints the numbers as they are.
TEST(TraceDateLine, NamesTheDayAndMonthInEnglish) {
  SYSTEMTIME sunday{};
  sunday.wYear = 2023;
  sunday.wMonth = 3;
  sunday.wDayOfWeek = 0;
  sunday.wDay = 5;
  EXPECT_EQ(std::wstring(DateLineText(sunday)), L"\r\nDate: Sunday, March 5, 2023\r\n\r\n");
  SYSTEMTIME invalid{};
  invalid.wMonth = 13;
  EXPECT_EQ(std::wstring(DateLineText(invalid)), L"\r\nDate: ,  0, 0\r\n\r\n");
}

// The library's parts, linked into the test, trace as the loaded library does.
void TraceToTheFile() {
  TraceMode = 2;
  // Called before any write, with its result unused.
  GetLogFilePath();
}

TEST_F(TraceLog, ScopesCloseOnEveryWayOutAndLongTextsAreCut) {
  TraceToTheFile();
  std::filesystem::remove(TraceFile());
  try {
    TraceScope scope(L"Worker");
    // Leaving by the exception still writes the scope's Exit line.
    throw 1;
  } catch (int) {
  }
  WriteTrace(L"%s", std::wstring(3000, L'x'));
  const std::wstring text = Trace();
  // The 35 characters are 1 mark, 15 for "Enter: Worker\r\n", 15 for "Exit : Worker\r\n" and 4
  // x's.
  EXPECT_EQ(text.substr(0, 35),
            L"\xFEFF"
            L"Enter: Worker\r\nExit : Worker\r\n"
            L"xxxx");
  // Of 3000 x's only 2047 are kept, and no line end follows them.
  EXPECT_EQ(text.substr(text.find(L"xxxx")), std::wstring(2047, L'x'));  // the 2,048-character buffer's worth
}

TEST_F(TraceLog, TextsOutsideTheBasicPlaneAreWrittenAsSurrogatePairs) {
  TraceToTheFile();
  std::filesystem::remove(TraceFile());
  TraceLine(L"Model %s", L"\U0001F5A8");
  // The 22 bytes are the 2-byte mark, 12 for "Model ", 4 for the two UTF-16 units of the one
  // character, and 4 for CR LF.
  EXPECT_EQ(TraceBytes(), std::string("\xFF\xFEM\0o\0d\0e\0l\0 \0\x3D\xD8\xA8\xDD\r\0\n\0", 22));
}

}  // namespace
