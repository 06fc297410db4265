/*
 * Tests the helpers that hand text out of the library. It covers copying a result into a caller's
 * wide or narrow buffer, the exported address check loaded from the library's DLL, IPv4 parsing
 * and canonical address text, the cleaning of outside values before they join a list, and the
 * reading of brand and model fields from a device reply. Most tests are a table of cases run in a
 * loop, with each case's input streamed into its failure message so that a failing row can be
 * named.
 */
#include "Common/CommonFunc.h"
#include "DeviceHandle.h"
#include "ostrel_fixture.h"

#include <cstring>

namespace {

// A text result never writes past the caller's buffer and is never cut: a
// buffer too small gets an empty text; the length is always the whole text's.
TEST(TextResults, FitWholeOrNotAtAll) {
  // The address has 11 characters, so every call below must answer 11, whatever room the buffer
  // has.
  const CString address = L"10.201.0.23";
  struct Case {
    int cch;
    std::wstring written;  // what the buffer holds afterwards ("#" untouched)
  } cases[] = {{12, L"10.201.0.23"}, {40, L"10.201.0.23"}, {11, L""}, {1, L""}, {0, L"#"}};
  for (const Case& c : cases) {
    wchar_t buffer[64];
    // Every character starts as '#', so any write beyond the expected part shows up.
    std::wmemset(buffer, L'#', 64);
    EXPECT_EQ(CopyTextResult(address, buffer, c.cch), 11) << c.cch;
    EXPECT_EQ(std::wstring(buffer, c.written.size()), c.written) << c.cch;
    // The cch 0 case writes nothing, not even a terminator, so only the other cases check for one.
    if (c.written != L"#") {
      EXPECT_EQ(buffer[c.written.size()], L'\0');
    }
    // For cch 0 this checks buffer[1], since buffer[0] was already checked through the "#" case.
    EXPECT_EQ(buffer[std::max(c.cch, 1)], L'#') << "nothing past the buffer, " << c.cch;
  }
  // A null buffer still gets the length, so a caller can ask for the size before it allocates.
  EXPECT_EQ(CopyTextResult(address, nullptr, 100), 11);
}

// The answer is the text's character count, list.GetLength(), even where the buffer size is
// counted in bytes.
TEST(TextResults, AnsiCopyCountsBytesAndAnswersCharacters) {
  const CString list = L"ORVAN VX 520DN,10.0.0.5;Caf\u00e9;";
  char buffer[64];
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(CopyAnsiTextResult(list, buffer, 0), list.GetLength());
  EXPECT_EQ(buffer[0], '#');
  EXPECT_EQ(CopyAnsiTextResult(list, nullptr, 0), list.GetLength());
  // Ten bytes cannot hold the list, so only a terminator is written and buffer[1] stays '#'.
  EXPECT_EQ(CopyAnsiTextResult(list, buffer, 10), list.GetLength());
  EXPECT_EQ(buffer[0], '\0');
  EXPECT_EQ(buffer[1], '#');
  EXPECT_EQ(CopyAnsiTextResult(list, buffer, sizeof buffer), list.GetLength());
  // The accented letter becomes a single byte here, so the 64-byte buffer holds the whole list.
  EXPECT_STREQ(buffer, "ORVAN VX 520DN,10.0.0.5;Caf\xe9;");
}

// Reads the exported check through LoadLibraryW and GetProcAddress. By the table, it answers 1 for
// IPv4 text (leading zeros allowed), 2 for IPv6 text (an optional numeric scope, either case of
// hex) and 0 otherwise, "::1" and "::" included.
TEST(AddressTexts, CheckIPAddressLegalTable) {
  HMODULE library = LoadLibraryW(L"Ostrel.dll");
  ASSERT_NE(library, nullptr);
  auto check = reinterpret_cast<int (*)(const wchar_t*)>(GetProcAddress(library, "CheckIPAddressLegal"));
  ASSERT_NE(check, nullptr);
  struct Case {
    const wchar_t* text;
    int kind;
  } cases[] = {
      {L"192.168.001.010", 1}, {L"1.2.3", 0},     {L"1.2.3.4.5", 0}, {L"1.2.3.4.", 0},      {L"256.1.1.1", 0},
      {L"1..2.3", 0},          {L"", 0},          {L"fe80::1", 2},   {L"fe80::1%12", 2},    {L"1:2:3:4:5:6:7:8", 2},
      {L"fe80::%", 0},         {L"::1", 0},       {L"::", 0},        {L"1:2:3:4:5:6:7", 0}, {L"fe80:::1", 0},
      {L"fe80::12345", 0},     {L"fe80::1%x", 0}, {L"fe80:1:", 0},   {L"FE80::ABCD:1", 2},  {L"g::1", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(check(c.text), c.kind) << platform::toUtf8(c.text);
  FreeLibrary(library);
}

TEST(AddressTexts, IPv4PartsAreDecimalWhateverTheirLeadingZeros) {
  EXPECT_EQ(ParseIPv4AddressText(L"10.0.0.05"), 0x0A000005u);
  EXPECT_EQ(ParseIPv4AddressText(L"192.168.001.010"), 0xC0A8010Au);
  // The canonical form drops the leading zeros; the IPv6 text with its scope is left as it was.
  EXPECT_EQ(std::wstring(CanonicalAddressText(L"192.168.001.010")), L"192.168.1.10");
  EXPECT_EQ(std::wstring(CanonicalAddressText(L"fe80::1%3")), L"fe80::1%3");
}

TEST(TextResults, OutsideValuesCarryNoSeparatorOrControlCharacter) {
  // ';' and ',' become spaces, so a value cannot open a new list item or field.
  EXPECT_STREQ(ListValue(L"x;Home,1,7,4"), L"x Home 1 7 4");
  // The tab, CR, LF, 0x7f and 0x85 each become one space, which makes the four spaces between b
  // and c.
  EXPECT_STREQ(ListValue(L"a\tb\r\n\x7f\x85"
                         L"c"),
               L"a b    c");
  // Printable non-ASCII characters, the no-break space and quotes included, pass through
  // unchanged.
  EXPECT_STREQ(ListValue(L"Caf\u00E9 VX-520 (2.4GHz) \"\u00A0\""), L"Caf\u00E9 VX-520 (2.4GHz) \"\u00A0\"");
}

// A reply is read as ';'-separated KEY:value fields. A value is trimmed and cut at a further ':'.
// A later BRAND replaces an earlier one. Once two values have been read, no further field is
// looked at.
TEST(DeviceReplies, BrandAndModelAreReadFromTheirFields) {
  struct Case {
    const wchar_t* reply;
    const wchar_t* brand;
    const wchar_t* model;
  } cases[] = {
      {L"MODEL:X100  ;BRAND:Acme", L"Acme", L"X100"},
      {L"BRAND:ORVAN;MODEL:VX 520DN;SERIAL:1", L"ORVAN", L"VX 520DN"},
      {L"BRAND:Acme", L"Acme", L""},
      {L"BRAND:One;BRAND:Two;MODEL:Lost", L"Two", L""},  // two values read: the later MODEL is not
      {L"MODEL:A:B;BRAND: X ", L"X", L"A"},
      {L"MODEL;BRAND:Acme", L"Acme", L""},  // a field without ':' gives no value
      {L"", L"", L""},
  };
  for (const Case& c : cases) {
    // Both outputs start as "old", so each case proves that the parse sets them, to empty when the
    // reply lacks the field.
    CString brand = L"old", model = L"old";
    PDeviceHandle::ParseDeviceReply(c.reply, brand, model);
    EXPECT_EQ(std::wstring(brand), c.brand) << platform::toUtf8(c.reply);
    EXPECT_EQ(std::wstring(model), c.model) << platform::toUtf8(c.reply);
  }
}

}  // namespace
