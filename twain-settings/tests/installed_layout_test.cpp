// Quorra as a driver installs it: the library beside the MFPCFG.INI and
// HWCFG.INI the build ships (bin/twain), opened by a host with nothing
// written by the test, and again with MFPCFG.INI removed, emptied or
// damaged; and the library's boundaries (the export, its window procedures,
// its thread) when something fails inside them.
#include "HostMessages.h"
#include "RecordText.h"
#include "page_fixtures.h"

#include "../res/resource.h"

#include <platform/ui.h>
#include <win/files.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;
using quorra::test::HandleMessagesUntil;
using quorra::test::KeepSearchesOnLoopback;
using quorra::test::TempFolder;
using quorra::test::TwainHost;

enum class Mfpcfg { kShipped, kRemoved, kEmpty, kGarbage, kWithoutScannerList };

class InstalledLayout : public ::testing::TestWithParam<Mfpcfg> {
 protected:
  void SetUp() override {
    platform::setLocalePaperSizeForTest(9);  // A4
    KeepSearchesOnLoopback();
    // bin/twain as the build lays it out: the library and the shipped files.
    fs::create_directories(folder);
    for (const char* file : {"libtwain-settings.so", "MFPCFG.INI", "HWCFG.INI"})
      fs::copy_file(fs::path(TWAIN_LIBRARY_FOLDER) / file, folder / file);
    const fs::path ini = folder / "MFPCFG.INI";
    switch (GetParam()) {
      case Mfpcfg::kShipped:
        break;
      case Mfpcfg::kRemoved:
        fs::remove(ini);
        break;
      case Mfpcfg::kEmpty:
        fs::resize_file(ini, 0);
        break;
      case Mfpcfg::kGarbage: {
        std::mt19937 bytes(28);
        std::string garbage(4096, '\0');
        for (char& c : garbage) c = static_cast<char>(bytes());
        std::ofstream(ini, std::ios::binary | std::ios::trunc) << garbage;
        break;
      }
      case Mfpcfg::kWithoutScannerList: {
        std::ifstream in(ini);
        std::string text, line;
        while (std::getline(in, line))
          if (!line.starts_with("KESTUSCANNERLIST")) text += line + "\n";
        in.close();
        std::ofstream(ini, std::ios::trunc) << text;
        break;
      }
    }
  }
  void TearDown() override {
    host.reset();
    platform::clearAdapterListForTest();
    platform::setLocalePaperSizeForTest(std::nullopt);
  }
  // The host's first call; the page, or null.
  HWND Open() {
    host.emplace(folder);
    if (!host->fix) return nullptr;
    return host->Call();
  }
  static fs::path LocalAppData() {
    wchar_t path[MAX_PATH] = {};
    SHGetSpecialFolderPathW(nullptr, path, CSIDL_LOCAL_APPDATA, FALSE);
    return platform::hostPath(path);
  }
  // The files below the local application data, as paths relative to it.
  static std::vector<std::string> ConfigurationFiles() {
    std::vector<std::string> files;
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(LocalAppData(), ignored))
      if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), LocalAppData()).generic_string());
    std::sort(files.begin(), files.end());
    return files;
  }

  // Whether MFPCFG.INI names the profile, and then the files that closing a
  // dialog writes.
  bool KeepsAProfile() const { return GetParam() == Mfpcfg::kShipped || GetParam() == Mfpcfg::kWithoutScannerList; }
  std::vector<std::string> WrittenFiles() const {
    std::vector<std::string> files;
    if (KeepsAProfile()) files = {"Orvan/Twain/TwainProfile.ini"};
    if (GetParam() == Mfpcfg::kShipped) files.insert(files.begin(), "Orvan/Twain/ScannerList.dat");
    return files;
  }

  TempFolder dir;
  fs::path folder = dir / "bin" / "twain";
  std::optional<TwainHost> host;
};

TEST_P(InstalledLayout, ThePagesOpenWithTheDefaultsAndKeepTheUsersChoice) {
  const HWND page = Open();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(host->tab.GetItemCount(), 2);
  EXPECT_EQ(RecordName(host->record), L"任意設定...") << "the glass Custom entry";
  EXPECT_EQ(host->record.Resolution, 100);
  EXPECT_FALSE(host->Received(WM_AREA_CHANGED).empty());
  // The user picks greyscale and closes the host's dialog.
  ASSERT_TRUE(ui::userChoose(ui::findControl(page, IDC_MODE_LIST), 1));
  EXPECT_EQ(host->record.ImageMode, kModeGrey);
  host.reset();

  EXPECT_EQ(ConfigurationFiles(), WrittenFiles()) << "a file MFPCFG.INI names no file for is not written";

  // The next opening shows what the user chose when there was a profile to keep it.
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(host->record.ImageMode, KeepsAProfile() ? kModeGrey : kModeColour);
}

// The library reads its configuration as it is loaded: the configuration
// folder MFPCFG.INI names is made before the host's first call.
TEST_P(InstalledLayout, TheConfigurationIsReadAsTheLibraryLoads) {
  const fs::path configured = LocalAppData() / "Orvan" / "Twain";
  ASSERT_FALSE(fs::exists(configured));
  const HMODULE library = LoadLibraryW((platform::windowsPath(folder) + L"\\Quorra.dll").c_str());
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(fs::is_directory(configured), KeepsAProfile()) << "MFPCFG.INI names the folder where it names a profile";
  EXPECT_TRUE(FreeLibrary(library));
}

// A placing whose read of MFPCFG.INI fails (here a file past the 4 MB an INI
// file may have is in its place) keeps the configuration read whole as the
// library loaded: the page reads and saves the user's files as ever.
TEST_P(InstalledLayout, APlacingThatCannotReadTheConfigurationKeepsTheOneReadBefore) {
  host.emplace(folder);
  ASSERT_NE(host->fix, nullptr);
  const fs::path ini = folder / "MFPCFG.INI";
  std::ofstream(ini, std::ios::app).close();
  fs::resize_file(ini, (4u << 20) + 1);
  ui::AnsweredBoxes boxes;
  const HWND page = host->Call();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(ui::userChoose(ui::findControl(page, IDC_MODE_LIST), 1));
  host.reset();
  EXPECT_TRUE(boxes.texts().empty());
  EXPECT_EQ(ConfigurationFiles(), WrittenFiles());
}

// A host that keeps the library loaded from one dialog to the next: the
// user's configuration folder, gone meanwhile, is made again and written.
TEST_P(InstalledLayout, AHostThatKeepsTheLibraryFindsTheConfigurationFolderMadeAgain) {
  const HMODULE kept = LoadLibraryW((platform::windowsPath(folder) + L"\\Quorra.dll").c_str());
  ASSERT_NE(kept, nullptr);
  ui::AnsweredBoxes boxes;
  ASSERT_NE(Open(), nullptr);
  host.reset();
  fs::remove_all(LocalAppData());
  const HWND page = Open();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(ui::userChoose(ui::findControl(page, IDC_MODE_LIST), 1));
  host.reset();
  EXPECT_TRUE(boxes.texts().empty());
  EXPECT_EQ(ConfigurationFiles(), WrittenFiles());
  EXPECT_TRUE(FreeLibrary(kept));
}

std::string LayoutName(const ::testing::TestParamInfo<Mfpcfg>& info) {
  static const char* const names[] = {"Shipped", "Removed", "Empty", "Garbage", "WithoutScannerList"};
  return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Mfpcfg, InstalledLayout,
                         ::testing::Values(Mfpcfg::kShipped, Mfpcfg::kRemoved, Mfpcfg::kEmpty, Mfpcfg::kGarbage,
                                           Mfpcfg::kWithoutScannerList),
                         LayoutName);

// The host fails (its window procedure throws) while the library is inside
// one of its boundaries: the boundary answers, the host's process goes on,
// and the pages still work.
class Boundaries : public quorra::test::SettingsPageTest {
 protected:
  void FailOn(UINT message) {
    host->onMessage = [message](UINT received) {
      if (received == message) throw std::runtime_error("the host failed");
    };
  }
};

TEST_F(Boundaries, TheExportAnswersThePage) {
  ASSERT_NE(Open(), nullptr);
  FailOn(WM_IMAGE_MODE_CHANGED);  // sent by every later call's refresh
  EXPECT_EQ(host->Call(), page);
  host->onMessage = nullptr;
  EXPECT_EQ(host->Call(), page);
  EXPECT_FALSE(host->Received(WM_IMAGE_MODE_CHANGED).empty());
}

TEST_F(Boundaries, AWindowProcedureAnswersZero) {
  ASSERT_NE(Open(), nullptr);
  FailOn(WM_UNIT_CHANGED);
  EXPECT_EQ(SendMessageW(page, WM_SELECT_UNIT, 0, 0), 0);
  EXPECT_EQ(host->record.Unit, kUnitInch) << "the unit changed before the host was told";
  host->onMessage = nullptr;
  host->log.clear();
  EXPECT_EQ(SendMessageW(page, WM_SELECT_UNIT, 1, 0), 0);
  EXPECT_EQ(host->record.Unit, kUnitCm);
  EXPECT_FALSE(host->Received(WM_UNIT_CHANGED).empty());
}

TEST_F(Boundaries, TheRangeWarningsThreadEndsAndLetsTheLibraryGo) {
  ASSERT_NE(Open(), nullptr);
  // The box fails as it opens on the warning's thread.
  std::atomic<DWORD> thread{0};
  ui::Hook failing(ui::Match::messageBox(), [&](HWND box) {
    thread = GetWindowThreadProcessId(box, nullptr);
    throw std::runtime_error("the box failed");
  });
  Type(IDC_RESOLUTION_EDIT, L"74");
  ASSERT_TRUE(HandleMessagesUntil([&] { return thread != 0; }));
  const fs::path task = "/proc/self/task/" + std::to_string(thread);
  EXPECT_TRUE(HandleMessagesUntil([&] { return !fs::exists(task); })) << "the thread ended";
  EXPECT_EQ(host->record.Resolution, 100);
  // The thread's hold on the library went with it.
  const std::wstring name = platform::windowsPath(fs::path(TWAIN_LIBRARY_FOLDER)) + L"\\Quorra.dll";
  host.reset();
  EXPECT_EQ(GetModuleHandleW(name.c_str()), nullptr);
}

}  // namespace
