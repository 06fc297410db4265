// The driver store's OEM INF copies as the setup library and the driver
// installer look through them.
#include "Common/inf/OemInf.h"
#include "ostrel_fixture.h"

#include <algorithm>
#include <vector>

namespace {

using OemInfs = ostreltest::OstrelTest;

// With a UTF-16LE mark the rest is read two bytes a character, so the lone trailing "!" is
// dropped; without a mark each byte becomes one character, so 0xE9 gives U+00E9.
TEST(InfTexts, DecodedByTheirByteOrderMark) {
  EXPECT_STREQ(InfText(std::string("\xFF\xFE", 2)), L"");  // the mark alone
  EXPECT_STREQ(InfText(std::string("\xFF\xFEO\0k\0!", 7)), L"Ok");
  EXPECT_STREQ(InfText("[Version]\xE9"), L"[Version]\u00E9");
}

TEST_F(OemInfs, ACopyLargerThanAnInfCanBeIsLeftOut) {
  const auto store = platform::hostPath(L"C:\\Windows\\inf");
  std::filesystem::create_directories(store);
  std::ofstream(store / "oem1.inf") << "[Version]\r\n";
  {
    std::ofstream large(store / "oem2.inf", std::ios::binary);
    large << "[Version]\r\n";
    // oem2.inf ends up kMaxInfBytes plus the 11 header bytes long, so it is over the limit and
    // must not be visited.
    large << std::string(kMaxInfBytes, ';');
  }
  {
    std::ofstream largest(store / "oem3.inf", std::ios::binary);
    // oem3.inf is exactly kMaxInfBytes long, so the limit itself still counts as an INF.
    largest << std::string(kMaxInfBytes, ';');
  }
  std::vector<std::wstring> visited;
  ForEachOemInf([&](const CString& name, const CString& text) {
    visited.emplace_back(name);
    EXPECT_LE(text.GetLength(), static_cast<int>(kMaxInfBytes)) << platform::toUtf8(visited.back());
  });
  // Sorted because the order in which copies are visited is not part of what is checked.
  std::ranges::sort(visited);
  EXPECT_EQ(visited, (std::vector<std::wstring>{L"oem1.inf", L"oem3.inf"}));
}

}  // namespace
