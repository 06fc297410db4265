// The library as its host loads it: the two exports by name, their caption
// argument as a string number or as text, and the dialog they run.
#include "res/resource.h"

#include "scoped_machine.h"

#include <devsim/testing.h>
#include <platform/files.h>
#include <platform/ui.h>
#include <win/loader.h>
#include <win/user.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace mirvo {
namespace {

namespace ui = platform::ui;

class Exports : public ScopedMachine {
 protected:
  void SetUp() override {
    ScopedMachine::SetUp();
    library_ = LoadLibraryW(L"Mirvo.dll");  // beside the program
    ASSERT_NE(library_, nullptr);
    showW_ = reinterpret_cast<int (*)(const wchar_t*, const wchar_t*)>(GetProcAddress(library_, "ShowScanDialogW"));
    showA_ = reinterpret_cast<int (*)(const char*, const char*)>(GetProcAddress(library_, "ShowScanDialogA"));
    ASSERT_NE(showW_, nullptr);
    ASSERT_NE(showA_, nullptr);
  }
  void TearDown() override {
    FreeLibrary(library_);
    ScopedMachine::TearDown();
  }
  // The title the dialog opened with; it is closed at once.
  std::wstring TitleOf(const std::function<int()>& show) {
    std::wstring title = L"(not opened)";
    ui::Hook opened(
        ui::Match::dialog(res::IDD_SCAN_DIALOG),
        [&](HWND dialog) {
          wchar_t text[128] = {};
          GetWindowTextW(dialog, text, 128);
          title = text;
          ui::close(dialog);
        },
        ui::Times::Once, ui::When::AtIdle);
    EXPECT_EQ(show(), 0);
    return title;
  }
  HMODULE library_ = nullptr;
  int (*showW_)(const wchar_t*, const wchar_t*) = nullptr;
  int (*showA_)(const char*, const char*) = nullptr;
};

TEST_F(Exports, CaptionsByNumberOrText) {
  // A loopback address of the test's own where no scanner answers: the real
  // engine's capability probe goes nowhere else.
  const std::string port = devsim::testing::testAddress(73);
  const std::wstring widePort(port.begin(), port.end());
  const auto number = [](int id) { return reinterpret_cast<const char*>(static_cast<uintptr_t>(id)); };
  EXPECT_EQ(TitleOf([&] { return showA_(number(res::IDS_SCANNER_SETTINGS), nullptr); }), L"Scanner Settings");
  EXPECT_EQ(TitleOf([&] { return showA_(number(10999), port.c_str()); }), L"");
  EXPECT_EQ(TitleOf([&] { return showA_("Mod\xE8le X", port.c_str()); }), L"Mod\u00e8le X");
  EXPECT_EQ(TitleOf([&] { return showW_(nullptr, nullptr); }), L"");
  EXPECT_EQ(TitleOf([&] { return showW_(L"Model X", widePort.c_str()); }), L"Model X");
}

}  // namespace
}  // namespace mirvo
