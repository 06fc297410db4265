/*
 * Tests the INF reader behind SetupOpenInfFileW and the line and field calls. Each test writes an
 * INF to the emulated C: drive with writeInf and opens it through the fixture's open. The fixture
 * closes whatever handle is left in inf at TearDown, so a test that closes one itself sets inf
 * back to INVALID_HANDLE_VALUE. A last test checks that IIDFromString parses only the braced GUID
 * form.
 */
#include "pnp_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using pnp_test::Encoding;
using pnp_test::writeInf;

class InfFile : public ScopedMachine {
 protected:
  // Every call rewrites the same path, so each open replaces the previous file; errorLine receives
  // the line that SetupOpenInfFileW reports for a parse error.
  HINF open(std::wstring_view text, Encoding encoding = Encoding::Ansi, DWORD style = INF_STYLE_WIN4) {
    writeInf(L"C:\\Drivers\\test.inf", text, encoding);
    return SetupOpenInfFileW(L"C:\\Drivers\\test.inf", nullptr, style, &errorLine);
  }
  void TearDown() override {
    if (inf != INVALID_HANDLE_VALUE) SetupCloseInfFile(inf);
    ScopedMachine::TearDown();
  }
  HINF inf = INVALID_HANDLE_VALUE;
  UINT errorLine = 0;
};

std::wstring field(const INFCONTEXT& context, DWORD index) {
  wchar_t text[256];
  if (!SetupGetStringFieldW(&context, index, text, 256, nullptr)) return L"<none>";
  return text;
}

// Looks the line up by section and key, with no context.
std::wstring lineText(HINF inf, const wchar_t* section, const wchar_t* key) {
  wchar_t text[256];
  if (!SetupGetLineTextW(nullptr, inf, section, key, text, 256, nullptr)) return L"<none>";
  return text;
}

// Covers comments, quoted fields holding ';' and doubled quotes, "%%", known and unknown %string%
// keys, a backslash continuation, two sections whose names differ only in case, key-less lines and
// an empty value.
constexpr std::wstring_view kSyntax =
    L"; a driver package\r\n"
    L"[Version]\r\n"
    L"Signature = \"$Windows NT$\"   ; the style\r\n"
    L"Class=Image\r\n"
    L"[Strings]\r\n"
    L"Desc = \"Orvan, Scanner\"\r\n"
    L"Folder=\"%Unknown%\"\r\n"
    L"[Lines]\r\n"
    L"\"%Desc%\" = Install , \"a;b\" ,  \"say \"\"hi\"\"\" , 100%% \r\n"
    L"Long = one, \\\r\n"
    L"       two\r\n"
    L"plain.dll\r\n"
    L"first, second\r\n"
    L"[lines]\r\n"
    L"Joined = %desc%\r\n"
    L"Empty =\r\n";

TEST_F(InfFile, ReadsAnsiAndUtf16AlikeWithSetupApisRules) {
  for (Encoding encoding : {Encoding::Ansi, Encoding::Utf16}) {
    SCOPED_TRACE(encoding == Encoding::Ansi ? "ANSI" : "UTF-16");
    inf = open(kSyntax, encoding);
    ASSERT_NE(inf, INVALID_HANDLE_VALUE) << std::hex << GetLastError();

    INFCONTEXT line{};
    // The key "%Desc%" is matched after substitution from [Strings], and both section and key
    // match regardless of case.
    ASSERT_TRUE(SetupFindFirstLineW(inf, L"LINES", L"orvan, scanner", &line));  // substituted key, any case
    EXPECT_EQ(SetupGetFieldCount(&line), 4u);
    EXPECT_EQ(field(line, 0), L"Orvan, Scanner");
    EXPECT_EQ(field(line, 1), L"Install");
    EXPECT_EQ(field(line, 2), L"a;b");
    EXPECT_EQ(field(line, 3), L"say \"hi\"");
    // "%%" becomes "%", and trailing spaces are dropped.
    EXPECT_EQ(field(line, 4), L"100%");
    EXPECT_EQ(field(line, 5), L"<none>");
    // Asking for a field past the last one sets ERROR_INVALID_PARAMETER.
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    EXPECT_EQ(lineText(inf, L"Lines", L"Long"), L"one,two");           // continued line
    EXPECT_EQ(lineText(inf, L"Lines", L"Joined"), L"Orvan, Scanner");  // sections of one name joined
    EXPECT_EQ(lineText(inf, L"Strings", L"Folder"), L"%Unknown%");
    EXPECT_EQ(lineText(inf, L"Lines", L"Empty"), L"");

    // A line of one field without a key has it as its key; one of two has none.
    ASSERT_TRUE(SetupFindFirstLineW(inf, L"Lines", L"PLAIN.DLL", &line));
    EXPECT_EQ(field(line, 0), L"plain.dll");
    ASSERT_TRUE(SetupFindNextLine(&line, &line));
    EXPECT_EQ(field(line, 0), L"");
    EXPECT_EQ(field(line, 2), L"second");

    // Four lines from the first [Lines] section plus two from [lines]; the continued line counts
    // once.
    EXPECT_EQ(SetupGetLineCountW(inf, L"Lines"), 6);
    EXPECT_EQ(SetupGetLineCountW(inf, L"Missing"), -1);
    // Index 5 is the last line, "Empty", so there is no next line and index 6 does not exist.
    ASSERT_TRUE(SetupGetLineByIndexW(inf, L"Lines", 5, &line));
    EXPECT_EQ(field(line, 0), L"Empty");
    EXPECT_FALSE(SetupFindNextLine(&line, &line));
    EXPECT_EQ(GetLastError(), ERROR_LINE_NOT_FOUND);
    EXPECT_FALSE(SetupGetLineByIndexW(inf, L"Lines", 6, &line));
    SetupCloseInfFile(inf);
    inf = INVALID_HANDLE_VALUE;
  }
}

TEST_F(InfFile, FindingFailsByWhatIsMissing) {
  inf = open(kSyntax);
  ASSERT_NE(inf, INVALID_HANDLE_VALUE);
  INFCONTEXT line{};
  EXPECT_FALSE(SetupFindFirstLineW(inf, L"Nowhere", nullptr, &line));
  EXPECT_EQ(GetLastError(), ERROR_SECTION_NOT_FOUND);
  EXPECT_FALSE(SetupFindFirstLineW(inf, L"Version", L"Provider", &line));
  EXPECT_EQ(GetLastError(), ERROR_LINE_NOT_FOUND);
  ASSERT_TRUE(SetupFindFirstLineW(inf, L"Version", nullptr, &line));
  EXPECT_EQ(field(line, 0), L"Signature");
  // The quotes and the trailing comment are stripped from the value.
  EXPECT_EQ(lineText(inf, L"Version", L"Signature"), L"$Windows NT$");
}

TEST_F(InfFile, TextSizesFollowSetupApi) {
  inf = open(kSyntax);
  INFCONTEXT line{};
  ASSERT_TRUE(SetupFindFirstLineW(inf, L"Version", L"Class", &line));
  DWORD needed = 0;
  // The size that is needed includes the terminator.
  EXPECT_TRUE(SetupGetStringFieldW(&line, 1, nullptr, 0, &needed));
  EXPECT_EQ(needed, 6u);  // "Image" and its terminator
  wchar_t small[5] = L"xxxx";
  // A buffer that is too small is left untouched.
  EXPECT_FALSE(SetupGetStringFieldW(&line, 1, small, 5, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::wstring(small), L"xxxx");
  wchar_t exact[6];
  EXPECT_TRUE(SetupGetStringFieldW(&line, 1, exact, 6, nullptr));
  EXPECT_EQ(std::wstring(exact), L"Image");
  // Read by context, and the needed size is still reported when the call fails.
  EXPECT_FALSE(SetupGetLineTextW(&line, nullptr, nullptr, nullptr, small, 5, &needed));
  EXPECT_EQ(needed, 6u);
}

TEST_F(InfFile, OpeningRefusesWhatIsNoInfOfTheStyle) {
  struct Case {
    const char* what;
    std::wstring text;
    DWORD error;
    UINT line;
  };
  // errorLine is 1-based and counts blank lines; a file that is of the wrong style reports 0.
  const Case cases[] = {
      {"no signature", L"[Version]\r\nClass=Image\r\n", ERROR_WRONG_INF_STYLE, 0},
      {"no [Version]", L"[Strings]\r\nA=1\r\n", ERROR_WRONG_INF_STYLE, 0},
      {"section line without ']'", L"[Version]\r\nSignature=$Chicago$\r\n\r\n[Models\r\n", ERROR_BAD_SECTION_NAME_LINE,
       4},
      {"line before any section", L"; comment\r\nKey=1\r\n[Version]\r\n", ERROR_EXPECTED_SECTION_NAME, 2},
      {"section name too long", L"[" + std::wstring(300, L'S') + L"]\r\n", ERROR_SECTION_NAME_TOO_LONG, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Set to 99 so that each case shows the call writing errorLine.
    errorLine = 99;
    EXPECT_EQ(open(c.text), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(errorLine, c.line);
  }
  EXPECT_EQ(SetupOpenInfFileW(L"C:\\Drivers\\missing.inf", nullptr, INF_STYLE_WIN4, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // The old style takes a file without a signature.
  inf = open(L"[Version]\r\nClass=Image\r\n", Encoding::Ansi, INF_STYLE_OLDNT);
  EXPECT_NE(inf, INVALID_HANDLE_VALUE);
}

TEST_F(InfFile, ClassMustMatchWhenGivenAndBareNamesLieInTheInfFolder) {
  writeInf(L"C:\\Windows\\inf\\oem4.inf", kSyntax);
  // A bare name is looked up in C:\Windows\inf, and the class is compared regardless of case.
  inf = SetupOpenInfFileW(L"oem4.inf", L"image", INF_STYLE_WIN4, nullptr);
  EXPECT_NE(inf, INVALID_HANDLE_VALUE);
  EXPECT_EQ(SetupOpenInfFileW(L"oem4.inf", L"Printer", INF_STYLE_WIN4, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_CLASS_MISMATCH);
}

TEST_F(InfFile, AClosedOrMadeUpHandleFailsCleanly) {
  inf = open(kSyntax);
  INFCONTEXT line{};
  ASSERT_TRUE(SetupFindFirstLineW(inf, L"Version", nullptr, &line));
  SetupCloseInfFile(inf);
  inf = INVALID_HANDLE_VALUE;
  // A context taken from a closed INF fails with ERROR_INVALID_HANDLE.
  EXPECT_FALSE(SetupGetStringFieldW(&line, 0, nullptr, 0, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  int notAnInf = 0;
  // A pointer that was never an INF handle answers -1.
  EXPECT_EQ(SetupGetLineCountW(&notAnInf, L"Version"), -1);
}

TEST(IIDFromString, TakesTheBracedFormOnly) {
  GUID guid{};
  // Hex digits are accepted in either case.
  ASSERT_EQ(IIDFromString(L"{36FC9E60-c465-11CF-8056-444553540000}", &guid), S_OK);
  EXPECT_EQ(guid, GUID_DEVCLASS_USB);
  // Text with no braces, a non-hex digit, a digit too many or a wrong separator is refused, and
  // the output is left as it was.
  for (const wchar_t* bad : {L"", L"36FC9E60-C465-11CF-8056-444553540000", L"{36FC9E60-C465-11CF-8056-44455354000G}",
                             L"{36FC9E60-C465-11CF-8056-4445535400000}", L"{36FC9E60+C465-11CF-8056-444553540000}"}) {
    GUID untouched = GUID_DEVCLASS_USB;
    EXPECT_EQ(IIDFromString(bad, &untouched), E_INVALIDARG) << platform::toUtf8(bad);
    EXPECT_EQ(untouched, GUID_DEVCLASS_USB);
  }
}

}  // namespace
