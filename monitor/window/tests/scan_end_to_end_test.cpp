// Scanning from Tavrin's Scan button as the product is installed: the scan
// dialog library found beside the program, the MFPCFG.INI and colour tables
// the build ships beside it, the real scan engine it binds, and the simulated
// device's scanner over the network (the machine presenting its loopback
// network as its adapter, as the demo's does) and over USB; nothing of the
// product's configuration is written by the test. Pages land in Documents.
#include "MonitorGlobals.h"
#include "UserTools.h"
#include "resource.h"

#include <scan-dialog/res/resource.h>
#include <scan-dialog/tests/preview_bands.h>
#include <scan-dialog/tests/real_engine_clock.h>

#include "device_fixture.h"
#include "ui_support.h"

#include <Data/LinkState.h>
#include <devsim_scanner/device_hook.h>
#include <devsim_scanner/scanner.h>
#include <platform/adapters.h>
#include <platform/files.h>
#include <platform/machine.h>
#include <platform/ui.h>
#include <platform/utf8.h>
#include <win/commctrl.h>
#include <win/dialogs.h>
#include <win/files.h>
#include <win/iphlpapi.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace ui = platform::ui;

namespace {

namespace scan_ids = mirvo::res;  // the scan dialog's own ids

class ScanFromTavrin : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    if (HasFatalFailure()) return;
    platform::clock::setSpeed(mirvo::test::kRealEngineClockSpeed);
    host_ = TestWindow();
    hostObject_.Attach(host_);
    MainWindowHandle = host_;
    ScanSwitch = 1;
    UpdateTYVData([](tagTYVData& data) { data.ModelIndex = 7; });
  }
  void TearDown() override {
    MainWindowHandle = nullptr;
    hostObject_.Detach();
    DestroyWindow(host_);
    platform::clearAdapterListForTest();
    DeviceTest::TearDown();
  }
  // Clicks Tavrin's Scan button; in the scan dialog does what `act` does, then
  // exits. Returns the messages shown meanwhile.
  std::vector<std::wstring> ScanThroughTheDialog(const std::function<void(HWND)>& act = ScanAsItOpens) {
    CUserTools page;
    EXPECT_TRUE(page.Create(IDD_USER_TOOLS_PAGE, &hostObject_));
    page.ShowWindow(SW_SHOW);
    ui::AnsweredBoxes boxes;
    ui::Hook dialog(
        ui::Match::dialog(scan_ids::IDD_SCAN_DIALOG),
        [&](HWND scanDialog) {
          act(scanDialog);
          EXPECT_TRUE(ui::click(scanDialog, scan_ids::IDC_EXIT_BUTTON));
        },
        ui::Times::Once, ui::When::AtIdle);
    EXPECT_TRUE(ui::click(page.m_hWnd, IDC_SCAN));
    EXPECT_EQ(dialog.runs(), 1);
    return boxes.texts();
  }
  // Scan with the settings the dialog opens with (colour, the Custom entry).
  static void ScanAsItOpens(HWND scanDialog) { EXPECT_TRUE(ui::click(scanDialog, scan_ids::IDC_SCAN_BUTTON)); }
  // The machine setting the demo writes: its network is the loopback network
  // of the device's address.
  void PresentLoopbackAsTheNetwork() {
    platform::makePrivateFolders(machine() / "ipnet");
    std::ofstream(machine() / "ipnet" / "adapters") << "ORVAN-ADAPTERS 1\n"
                                                    << address_.substr(0, address_.rfind('.')) << ".1/24\n";
  }
  std::vector<std::filesystem::path> ScannedFiles() {
    wchar_t documents[MAX_PATH] = {};
    SHGetSpecialFolderPathW(nullptr, documents, CSIDL_PERSONAL, FALSE);
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(platform::hostPath(documents)))
      files.push_back(entry.path());
    return files;
  }

  HWND host_ = nullptr;
  CWnd hostObject_;
  devsim::scanner::Scanner scanner_;
};

TEST_F(ScanFromTavrin, OverTheNetwork) {
  PresentLoopbackAsTheNetwork();
  ASSERT_TRUE(scanner_.Start(address_));
  NetworkMode = 1;
  SetDeviceAddress(WideAddress());
  const auto messages = ScanThroughTheDialog();
  EXPECT_TRUE(messages.empty()) << platform::toUtf8(messages.empty() ? L"" : messages.front());
  const auto files = ScannedFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].extension(), ".jpg");
  EXPECT_TRUE(files[0].filename().string().starts_with("Scan_"));
  EXPECT_GT(std::filesystem::file_size(files[0]), 1000u);
  EXPECT_EQ(scanner_.PagesSent(), 1);
}

// A new user's first steps: Preview shows the device's page in colour, then a
// colour A4 page at 300 dpi is scanned to a PDF.
TEST_F(ScanFromTavrin, APreviewThenAColourA4PdfAt300Dpi) {
  PresentLoopbackAsTheNetwork();
  ASSERT_TRUE(scanner_.Start(address_));
  NetworkMode = 1;
  SetDeviceAddress(WideAddress());
  const auto messages = ScanThroughTheDialog([](HWND scanDialog) {
    ASSERT_TRUE(ui::click(scanDialog, scan_ids::IDC_PREVIEW_BUTTON));
    // The scanner's page: bands of red, green and blue, as they are.
    mirvo::test::ExpectColourBands(ui::findControl(scanDialog, scan_ids::IDC_PREVIEW_WINDOW));

    HWND sizes = ui::findControl(scanDialog, scan_ids::IDC_SIZE_COMBO);
    const auto a4 = SendMessageW(sizes, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                 reinterpret_cast<LPARAM>(L"A4 (8.27\" x 11.69\")"));
    ASSERT_GE(a4, 0);
    ASSERT_TRUE(ui::userChoose(sizes, static_cast<int>(a4)));
    HWND resolutions = ui::findControl(scanDialog, scan_ids::IDC_RESOLUTION_COMBO);
    const auto dpi300 =
        SendMessageW(resolutions, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(L"300dpi"));
    ASSERT_GE(dpi300, 0);
    ASSERT_TRUE(ui::userChoose(resolutions, static_cast<int>(dpi300)));
    ASSERT_TRUE(ui::userChoose(ui::findControl(scanDialog, scan_ids::IDC_TABS), 1));
    HWND formats = ui::findControl(scanDialog, scan_ids::IDC_FORMAT_COMBO);
    const auto pdf =
        SendMessageW(formats, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(L"PDF"));
    ASSERT_GE(pdf, 0);
    ASSERT_TRUE(ui::userChoose(formats, static_cast<int>(pdf)));
    ASSERT_TRUE(ui::click(scanDialog, scan_ids::IDC_SCAN_BUTTON));
  });
  EXPECT_TRUE(messages.empty()) << platform::toUtf8(messages.empty() ? L"" : messages.front());
  const auto files = ScannedFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].extension(), ".pdf");
  std::ifstream pdf(files[0], std::ios::binary);
  const std::string content{std::istreambuf_iterator<char>(pdf), std::istreambuf_iterator<char>()};
  EXPECT_TRUE(content.starts_with("%PDF-"));
  // The page in colour, A4 at 300 dpi.
  EXPECT_NE(content.find("/DeviceRGB"), std::string::npos);
  EXPECT_NE(content.find("/Width 2480"), std::string::npos);
  EXPECT_EQ(scanner_.PagesSent(), 2);  // the preview and the page
}

TEST_F(ScanFromTavrin, OverUsb) {
  platform::setAdapterListForTest({});
  const std::filesystem::path sockets = machine() / "usb";
  std::filesystem::create_directories(sockets);
  ASSERT_TRUE(device_.plugUsb(sockets.string(), 1, devsim::scanner::StillImageHandler(scanner_)))
      << device_.lastError();
  NetworkMode = 0;
  SetCurrentPortName(L"USB001");
  const auto messages = ScanThroughTheDialog();
  EXPECT_TRUE(messages.empty()) << platform::toUtf8(messages.empty() ? L"" : messages.front());
  const auto files = ScannedFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].extension(), ".jpg");
  EXPECT_GT(std::filesystem::file_size(files[0]), 1000u);
  EXPECT_EQ(scanner_.PagesSent(), 1);
  EXPECT_TRUE(scanner_.LastPeer().empty());  // nothing came over the network
}

}  // namespace
