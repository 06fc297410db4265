// The scan dialog with the real scan engine against the simulated scanner on
// a loopback address of the test's own: previews shown as rendered pixels,
// and scans of each source, mode, resolution and format.
#include <platform/adapters.h>
#include <platform/files.h>
#include "dialog_fixture.h"
#include "preview_bands.h"
#include "real_engine_clock.h"

#include <colour_match.h>
#include <devsim/testing.h>
#include <devsim_scanner/scanner.h>
#include <win/atlimage.h>
#include <win/commctrl.h>
#include <win/iphlpapi.h>

#include <algorithm>
#include <fstream>

namespace mirvo {
namespace {

namespace ui = platform::ui;

constexpr int32_t kStatusCommand = 1;  // the engine's status command on the connection

class RealEngine : public test::DialogTest {
 protected:
  void SetUp() override {
    test::DialogTest::SetUp();
    if (HasFatalFailure()) return;
    platform::clock::setSpeed(test::kRealEngineClockSpeed);
    // The engine beside a configuration of its own, with colour tables that
    // keep colours as they come.
    const std::filesystem::path folder = platform::hostPath(L"C:\\engine");
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(platform::hostPath(test::BinFolder() + L"libscan-engine.so"),
                               folder / "libscan-engine.so");
    std::ofstream(folder / "MFPCFG.INI") << "[MODULE_CONFIG]\nPellam=Pellam.dll\n[LUT]\nCmFileNameRef=glass.lut\n"
                                            "CmFileNameAdf=adf.lut\n";
    const auto table = pellam::BuildLutFile([](int r, int g, int b) {
      return std::array<uint8_t, 3>{uint8_t(b), uint8_t(g), uint8_t(r)};
    });
    for (const char* name : {"glass.lut", "adf.lut"})
      std::ofstream(folder / name, std::ios::binary)
          .write(reinterpret_cast<const char*>(table.data()), static_cast<std::streamsize>(table.size()));
    scan::ModuleConfig config = MirvoConfig();
    config.moduleFolder = L"C:\\engine\\";
    config.engineFile = L"C:\\engine\\Pellam.dll";
    SetMirvoConfig(config);

    address_ = devsim::testing::testAddress(71);
    // The engine reaches the scanner from an adapter of the test's own.
    platform::Adapter adapter;
    adapter.name = "eth0";
    adapter.index = 2;
    adapter.addresses = {{"127.0.0.1", 8}};
    platform::setAdapterListForTest({adapter});
    ASSERT_TRUE(scanner_.Start(address_));
    port_ = CString(std::wstring(address_.begin(), address_.end()));
  }
  void TearDown() override {
    scanner_.Stop();
    platform::clearAdapterListForTest();
    test::DialogTest::TearDown();
  }
  std::vector<std::filesystem::path> Outputs() {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(platform::hostPath(L"C:\\out")))
      files.push_back(entry.path());
    return files;
  }

  std::string address_;
  devsim::scanner::Scanner scanner_;
};

TEST_F(RealEngine, APreviewIsShownInTheChosenMode) {
  const auto messages = Run([](HWND dialog, CMainDialog& main) {
    ASSERT_TRUE(ui::click(dialog, res::IDC_PREVIEW_BUTTON));
    HWND preview = ui::findControl(dialog, res::IDC_PREVIEW_WINDOW);
    CRect client;
    GetClientRect(preview, &client);
    test::ExpectColourBands(preview);
    // Greyscale shows each band's green as its grey.
    ASSERT_TRUE(ui::userChoose(ui::findControl(dialog, res::IDC_MODE_COMBO), kGrey));
    HDC picture = ui::render(preview);
    EXPECT_LT(GetRValue(GetPixel(picture, client.Width() / 6, client.Height() / 2)), 60);
    EXPECT_GT(GetRValue(GetPixel(picture, client.Width() / 2, client.Height() / 2)), 200);
    DeleteDC(picture);
    // The whole page's bottom-right corner dragged up to 2 x 3 inches: the scan area.
    const int scale = main.PreviewScale();
    const POINT corner{static_cast<LONG>(CurrentSettings().dWidthInch * scale) - 2,
                       static_cast<LONG>(CurrentSettings().dHeightInch * scale) - 2};
    ASSERT_TRUE(ui::drag(preview, corner, {scale * 2, scale * 3}));
    EXPECT_EQ(Text(dialog, res::IDC_WIDTH_EDIT), CurrentSettings().nUnit == kCm ? L"5.08" : L"2.00");
    EXPECT_EQ(CurrentSettings().nPaperSize, kUserDefinedSize);
    // Clear blanks it.
    ASSERT_TRUE(ui::click(dialog, res::IDC_CLEAR_BUTTON));
    picture = ui::render(preview);
    EXPECT_EQ(GetPixel(picture, client.Width() / 6, client.Height() / 2), RGB(255, 255, 255));
    DeleteDC(picture);
  });
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(GetFileAttributesW(L"C:\\temp\\preview.bmp"), INVALID_FILE_ATTRIBUTES);  // deleted on Exit
}

TEST_F(RealEngine, EachSourceModeResolutionAndFormat) {
  struct Case {
    int source, mode, resolutionIndex, formatIndex;
    const char* extension;
  } cases[] = {
      {0, kColour, 0, 0, ".jpg"}, {0, kGrey, 1, 1, ".tif"},       {0, kBlackWhite, 2, 2, ".pdf"},
      {1, kColour, 0, 1, ".tif"}, {1, kBlackWhite, 1, 0, ".jpg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.extension) + " source " + std::to_string(c.source) + " mode " + std::to_string(c.mode));
    for (const auto& file : Outputs()) std::filesystem::remove(file);
    scanner_.SetAdfSheets(2);
    const auto messages = Run([&](HWND dialog, CMainDialog&) {
      ASSERT_TRUE(ui::userChoose(ui::findControl(dialog, res::IDC_SOURCE_COMBO), c.source));
      ASSERT_TRUE(ui::userChoose(ui::findControl(dialog, res::IDC_MODE_COMBO), c.mode));
      ASSERT_TRUE(ui::userChoose(ui::findControl(dialog, res::IDC_RESOLUTION_COMBO), c.resolutionIndex));
      // A business card on the glass, a Statement sheet in the feeder: small, real sizes.
      HWND sizes = ui::findControl(dialog, res::IDC_SIZE_COMBO);
      const wchar_t* size = c.source == 0 ? L"Business Card" : L"Statement (8.5\" x 5.5\")";
      ASSERT_TRUE(
          ui::userChoose(sizes, static_cast<int>(SendMessageW(sizes, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                              reinterpret_cast<LPARAM>(size)))));
      ASSERT_TRUE(ui::userChoose(ui::findControl(dialog, res::IDC_TABS), 1));
      ASSERT_TRUE(ui::userChoose(ui::findControl(dialog, res::IDC_FORMAT_COMBO), c.formatIndex));
      ASSERT_TRUE(ui::click(dialog, res::IDC_SCAN_BUTTON));
    });
    EXPECT_TRUE(messages.empty()) << (messages.empty() ? "" : std::string(messages[0].begin(), messages[0].end()));
    const auto files = Outputs();
    ASSERT_EQ(files.size(), c.source == 0 ? 1u : 2u);  // one page on the glass, every sheet in the feeder
    EXPECT_EQ(files[0].extension(), c.extension);
    if (std::string(c.extension) == ".pdf") {
      std::ifstream pdf(files[0], std::ios::binary);
      std::string head(5, '\0');
      pdf.read(head.data(), 5);
      EXPECT_EQ(head, "%PDF-");
    } else {
      CImage image;
      ASSERT_EQ(image.Load(platform::windowsPath(files[0]).c_str()), S_OK);
      const int dpi = (c.resolutionIndex + 1) * 100;
      EXPECT_EQ(image.GetWidth(), PixelRound((c.source == 0 ? 3.5 : 8.5) * dpi));
    }
  }
}

// A scanner that goes on sending after Cancel: the engine gives it up and
// closes its channel, and the job ends as cancelled, without a message,
// though neither the end of its job nor (from the feeder) the status after
// the page can reach the scanner any more.
TEST_F(RealEngine, ACancelledPageOfAScannerThatGoesOnSendingEndsWithoutAMessage) {
  devsim::scanner::ScanFaults faults;
  faults.stallAfterBytes = 60'000;  // past the first chunk: rows arrive, then nothing but the drips
  faults.afterCancel = devsim::scanner::AfterCancel::DripsBytes;
  scanner_.SetFaults(faults);
  for (const int source : {0, 1}) {
    SCOPED_TRACE(source == 0 ? "glass" : "feeder");
    scanner_.SetAdfSheets(2);
    std::thread user;
    ui::Hook progress(
        ui::Match::dialog(res::IDD_PROGRESS),
        [&](HWND dialog) {
          // Cancel once rows of the page have arrived.
          user = std::thread([dialog] {
            EXPECT_TRUE(devsim::testing::eventually(
                [&] { return SendMessageW(ui::findControl(dialog, res::IDC_PROGRESS_BAR), PBM_GETPOS, 0, 0) > 0; }));
            EXPECT_TRUE(ui::click(dialog, res::IDC_PROGRESS_CANCEL));
          });
        },
        ui::Times::Once, ui::When::AtIdle);
    const auto messages = Run([&](HWND dialog, CMainDialog&) {
      ASSERT_TRUE(ui::userChoose(ui::findControl(dialog, res::IDC_SOURCE_COMBO), source));
      ASSERT_TRUE(ui::click(dialog, res::IDC_SCAN_BUTTON));
    });
    if (user.joinable()) user.join();
    EXPECT_EQ(progress.runs(), 1);
    EXPECT_TRUE(messages.empty()) << (messages.empty() ? "" : std::string(messages[0].begin(), messages[0].end()));
    EXPECT_TRUE(Outputs().empty());
  }
}

// A scanner that withholds its status on the connection holds the job for
// 22 s of the engine's clock: Cancel in the job's progress, shown from its
// start, ends the wait within about a second, without a message, and the
// dialog is the user's again.
TEST_F(RealEngine, CancelEndsTheWaitForAScannerThatWithholdsItsStatus) {
  devsim::scanner::ScanFaults faults;
  faults.silentDataStatus = true;
  scanner_.SetFaults(faults);
  std::thread user;
  ui::Hook progress(
      ui::Match::dialog(res::IDD_PROGRESS),
      [&](HWND box) {
        HWND dialog = GetWindow(box, GW_OWNER);
        user = std::thread([&, box, dialog] {
          // The engine waits for the status it asked for.
          ASSERT_TRUE(devsim::testing::eventually([&] {
            const auto commands = scanner_.Commands();
            return std::any_of(commands.begin(), commands.end(),
                               [](const auto& c) { return c.code == kStatusCommand; });
          }));
          EXPECT_TRUE(ui::click(box, res::IDC_PROGRESS_CANCEL));
          EXPECT_TRUE(devsim::testing::eventually(
              [&] { return IsWindowEnabled(dialog) && IsWindowEnabled(ui::findControl(dialog, res::IDC_SCAN_BUTTON)); },
              std::chrono::seconds(1)));
        });
      },
      ui::Times::Once, ui::When::AtIdle);
  const auto messages = Run([&](HWND dialog, CMainDialog&) {
    EXPECT_TRUE(ui::click(dialog, res::IDC_SCAN_BUTTON));
    // The dialog is closed once the user has looked at it: the job may end,
    // and the dialog be the user's again, before the user's click has come back.
    if (user.joinable()) user.join();
  });
  EXPECT_EQ(progress.runs(), 1);
  EXPECT_TRUE(messages.empty()) << (messages.empty() ? "" : std::string(messages[0].begin(), messages[0].end()));
  EXPECT_TRUE(Outputs().empty());
}

}  // namespace
}  // namespace mirvo
