// The library as its host loads it: the two exports by name, their caption
// argument as a string number or as text, and the dialog they run.
#include "res/resource.h"

#include "scoped_machine.h"

#include <devsim/testing.h>
#include <platform/files.h>
#include <platform/ui.h>
#include <platform/utf8.h>
#include <win/files.h>
#include <win/loader.h>
#include <win/user.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace mirvo {
namespace {

using ShowW = int (*)(const wchar_t*, const wchar_t*);

namespace ui = platform::ui;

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

class Exports : public ScopedMachine {
 protected:
  void SetUp() override {
    ScopedMachine::SetUp();
    library_ = LoadLibraryW(L"Mirvo.dll");  // beside the program
    ASSERT_NE(library_, nullptr);
    showW_ = reinterpret_cast<ShowW>(GetProcAddress(library_, "ShowScanDialogW"));
    showA_ = reinterpret_cast<int (*)(const char*, const char*)>(GetProcAddress(library_, "ShowScanDialogA"));
    ASSERT_NE(showW_, nullptr);
    ASSERT_NE(showA_, nullptr);
  }
  void TearDown() override {
    FreeLibrary(library_);
    ScopedMachine::TearDown();
  }
  HMODULE library_ = nullptr;
  ShowW showW_ = nullptr;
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

// A host keeps the library loaded from one dialog to the next (Tavrin does
// for its whole run): each dialog finds its configuration folder and settings
// file as they are then, made again when they went meanwhile. The library
// runs from a folder of the test's own, with an MFPCFG.INI that names no
// engine (an engine loaded for the dialog would make the folder itself).
class KeptLoaded : public ScopedMachine {};

TEST_F(KeptLoaded, EachDialogMakesItsSettingsFolderAgain) {
  const std::filesystem::path folder = machine() / "Mirvo";
  std::filesystem::create_directory(folder);
  const std::filesystem::path bin = std::filesystem::canonical("/proc/self/exe").parent_path();
  std::filesystem::copy_file(bin / "libscan-dialog.so", folder / "libscan-dialog.so");
  std::ofstream(folder / "MFPCFG.INI") << "[MODULE_CONFIG]\r\nConfigPath=Orvan\\Scan\r\n"
                                       << "[INIFiles]\r\nUIConfig=MirvoUI.ini\r\n";
  HMODULE library = LoadLibraryW((folder / "Mirvo.dll").wstring().c_str());
  ASSERT_NE(library, nullptr);
  const auto show = reinterpret_cast<ShowW>(GetProcAddress(library, "ShowScanDialogW"));
  ASSERT_NE(show, nullptr);
  wchar_t appData[MAX_PATH] = {};
  ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, appData, CSIDL_LOCAL_APPDATA, FALSE));
  const std::filesystem::path settings = platform::hostPath(std::wstring(appData) + L"\\Orvan\\Scan\\MirvoUI.ini");

  for (int dialog = 0; dialog < 2; ++dialog) {
    SCOPED_TRACE(dialog);
    ui::AnsweredBoxes boxes;
    EXPECT_EQ(TitleOf([&] { return show(L"Model X", nullptr); }), L"Model X");
    EXPECT_TRUE(boxes.texts().empty()) << platform::toUtf8(boxes.texts().empty() ? L"" : boxes.texts().front());
    EXPECT_TRUE(std::filesystem::is_regular_file(settings));
    // The user's settings go while the host runs on.
    std::filesystem::remove_all(settings.parent_path());
  }
  EXPECT_TRUE(FreeLibrary(library));
}

}  // namespace
}  // namespace mirvo
