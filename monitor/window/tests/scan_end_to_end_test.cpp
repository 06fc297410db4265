// Scanning from Tavrin's Scan button: the scan dialog library found beside
// the program, the real scan engine it binds, and the simulated device's
// scanner over the network and over USB; the page lands in Documents.
#include "MonitorGlobals.h"
#include "UserTools.h"
#include "resource.h"

#include <scan-dialog/res/resource.h>

#include "device_fixture.h"
#include "ui_support.h"

#include <Data/LinkState.h>
#include <devsim_scanner/device_hook.h>
#include <devsim_scanner/scanner.h>
#include <platform/adapters.h>
#include <platform/files.h>
#include <platform/ui.h>
#include <platform/utf8.h>
#include <win/commctrl.h>
#include <win/dialogs.h>
#include <win/files.h>
#include <win/iphlpapi.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace ui = platform::ui;

namespace {

namespace scan_ids = mirvo::res;  // the scan dialog's own ids

class ScanFromTavrin : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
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
  // Clicks Tavrin's Scan button; in the scan dialog chooses greyscale, scans
  // and exits. Returns the messages shown meanwhile.
  std::vector<std::wstring> ScanThroughTheDialog() {
    CUserTools page;
    EXPECT_TRUE(page.Create(IDD_USER_TOOLS_PAGE, &hostObject_));
    page.ShowWindow(SW_SHOW);
    AnsweredBoxes boxes;
    std::vector<std::wstring>& messages = boxes.texts;
    ui::Hook dialog(
        ui::Match::dialog(scan_ids::IDD_SCAN_DIALOG),
        [&](HWND scanDialog) {
          EXPECT_TRUE(ui::userChoose(ui::findControl(scanDialog, scan_ids::IDC_MODE_COMBO), 1));
          EXPECT_TRUE(ui::click(scanDialog, scan_ids::IDC_SCAN_BUTTON));
          EXPECT_TRUE(ui::click(scanDialog, scan_ids::IDC_EXIT_BUTTON));
        },
        ui::Times::Once, ui::When::AtIdle);
    EXPECT_TRUE(ui::click(page.m_hWnd, IDC_SCAN));
    EXPECT_EQ(dialog.runs(), 1);
    return messages;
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
  platform::Adapter adapter;
  adapter.name = "eth0";
  adapter.index = 2;
  adapter.addresses = {{"127.0.0.1", 8}};
  platform::setAdapterListForTest({adapter});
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
