/*
 * Tests the dialog pages and the IP address dialog against the simulated device and the shared
 * monitor state. PageTest makes a page a child of a plain window that also serves as
 * MainWindowHandle, so requests a page makes are recorded against it. Data reach a page by filling
 * the shared model with UpdateTYVData and posting the page its data message. IPAddressDialog runs
 * the address dialog modally with a hook as the user and checks the message boxes, the field texts
 * and whether a request stays pending. Each TearDown ends any open wait and clears the globals it
 * set.
 */
#include "IPAddressSet.h"
#include "Joblog.h"
#include "ListView.h"
#include "MainTimers.h"
#include "MonitorGlobals.h"
#include "UserTools.h"
#include "resource.h"

#include <scan-dialog/res/resource.h>

#include "block_builder.h"
#include "device_fixture.h"
#include "test_print.h"
#include "ui_support.h"

#include <Data/LinkState.h>
#include <platform/echo.h>
#include <platform/ui.h>
#include <platform/usb.h>
#include <platform/window_manager.h>
#include <win/commctrl.h>
#include <win/dialogs.h>
#include <win/iphlpapi.h>
#include <win/winsock.h>

#include <gtest/gtest.h>

namespace ui = platform::ui;

namespace {

class PageTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    host_ = TestWindow();
    // Attaching gives the MFC pages a CWnd parent for the raw window; TearDown detaches it before
    // destroying the window.
    hostObject_.Attach(host_);
    MainWindowHandle = host_;
  }
  void TearDown() override {
    // Ends any wait a test left open, so DataPending does not carry into the next test.
    DataArrived(host_, AwaitedRequest());
    MainWindowHandle = nullptr;
    JobLogWindow = nullptr;
    hostObject_.Detach();
    DestroyWindow(host_);
    DeviceTest::TearDown();
  }
  HWND host_ = nullptr;
  CWnd hostObject_;
};

TEST_F(PageTest, TheJobListShowsTheJobsThatArrived) {
  CJoblog page;
  ASSERT_TRUE(page.Create(IDD_JOB_LOG_PAGE, &hostObject_));
  // Creating the page publishes its window in JobLogWindow, which the data messages below are
  // posted to.
  EXPECT_EQ(JobLogWindow.load(), page.m_hWnd);
  UpdateTYVData([](tagTYVData& data) {
    for (int i = 0; i < 2; ++i) {
      TestBlock job = readBlock(16 + i);
      putText(job, 6, i == 0 ? "report.pdf" : "memo.txt");
      putText(job, 36, "alice");
      putWord(job, 56, 3);
      // Job 0 is Completed (2) and job 1 is Error (5). Rows show the last job first, so memo.txt
      // is row 0.
      putWord(job, 58, i == 0 ? 2 : 5);
      putDword(job, 60, 1000000000);
      std::copy(job.begin(), job.end(), data.JobArrayA[i]);
    }
  });
  // The page's data message ends the wait only while request 9 is the one awaited.
  AskForData(host_, 9);
  PostMessageW(JobLogWindow, WM_DATA_JOBLOG, 0, 0);
  ui::waitIdle();
  EXPECT_EQ(DataPending.load(), 0);
  HWND list = GetDlgItem(page.m_hWnd, IDC_JOB_LIST);
  ASSERT_EQ(listview::RowCount(list), 2);
  EXPECT_EQ(listview::CellText(list, 0, 1), L"memo.txt");
  EXPECT_EQ(listview::CellText(list, 0, 4), L"Error");
  EXPECT_EQ(listview::CellText(list, 1, 0), L"alice");
  EXPECT_EQ(listview::CellText(list, 1, 3), L"2001/9/9  1:46:40");

  // A late answer after another window asked leaves that wait alone.
  AskForData(host_, 40);
  PostMessageW(JobLogWindow, WM_DATA_JOBLOG, 0, 0);
  ui::waitIdle();
  // The job log page ends only request 9, so the wait for 40 stays open.
  EXPECT_EQ(DataPending.load(), 1);
  EXPECT_EQ(AwaitedRequest(), 40);
}

TEST_F(PageTest, UserToolsPrintListsAndAskForTheConfiguration) {
  ASSERT_TRUE(StartDevice(devsim::kSettingService)) << device_.lastError();
  SetDeviceAddress(WideAddress());
  NetworkMode = 1;
  // A PDL menu byte of 2 gives the report list four entries; a byte of 1 gives three.
  UpdateTYVData([](tagTYVData& data) { data.NormalUse[kStatusPdlMenuByte] = 2; });
  CUserTools page;
  ASSERT_TRUE(page.Create(IDD_USER_TOOLS_PAGE, &hostObject_));
  page.ShowWindow(SW_SHOW);
  HWND list = GetDlgItem(page.m_hWnd, IDC_REPORT_LIST);
  EXPECT_EQ(SendMessageW(list, CB_GETCOUNT, 0, 0), 4);
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(page.m_hWnd, IDC_SCAN)));  // model 0 has no scanner

  ui::userChoose(list, 3);
  ASSERT_TRUE(ui::click(page.m_hWnd, IDC_PRINT_REPORT));
  // Choice 3 must reach the device as the text command PSTYPELIST.
  ASSERT_TRUE(device_.waitForTexts(1, 10000));
  EXPECT_EQ(device_.commands()[0].value, "PSTYPELIST");

  // The device drops the PostScript list: the page follows at its next message.
  UpdateTYVData([](tagTYVData& data) { data.NormalUse[kStatusPdlMenuByte] = 1; });
  PostMessageW(list, WM_MOUSEMOVE, 0, 0);
  ui::waitIdle();
  EXPECT_EQ(SendMessageW(list, CB_GETCOUNT, 0, 0), 3);

  ASSERT_TRUE(ui::click(page.m_hWnd, IDC_PRINTER_CONFIGURATION));
  // The configuration button asks with request 40 and stays disabled while the answer is pending.
  EXPECT_EQ(RequestID.load(), 40);
  EXPECT_EQ(DataPending.load(), 1);
  EXPECT_EQ(ConfigRequested.load(), 1);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page.m_hWnd, IDC_PRINTER_CONFIGURATION)));
}

TEST_F(PageTest, ScanningOpensTheScanDialogOrSaysWhyNot) {
  ScanSwitch = 1;
  UpdateTYVData([](tagTYVData& data) { data.ModelIndex = 7; });
  CUserTools page;
  ASSERT_TRUE(page.Create(IDD_USER_TOOLS_PAGE, &hostObject_));
  page.ShowWindow(SW_SHOW);
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(page.m_hWnd, IDC_SCAN)));
  ui::AnsweredBoxes boxes;
  // Over the network the scan dialog opens with the device's address.
  ui::Hook scanDialog(
      ui::Match::dialog(mirvo::res::IDD_SCAN_DIALOG), [](HWND dialog) { ui::close(dialog); }, ui::Times::Always,
      ui::When::AtIdle);
  // In network mode, Scan uses the device address and no USB port is consulted.
  NetworkMode = 1;
  SetDeviceAddress(L"127.0.0.9");
  ui::click(page.m_hWnd, IDC_SCAN);
  EXPECT_EQ(scanDialog.runs(), 1);
  EXPECT_TRUE(boxes.shown.empty());
  NetworkMode = 0;
  SetCurrentPortName(L"USB001");
  ui::click(page.m_hWnd, IDC_SCAN);  // no USB printer: the message
  EXPECT_EQ(boxes.texts(), std::vector<std::wstring>{L"Scan can not work,please check usb port."});

  // A USB printer whose device shows no scanner interface: the TWAIN message.
  namespace usb = platform::usb;
  // Both published interfaces carry the same serial, the printer first and the still-image one
  // second, so only the last click finds a scanner on the same device.
  const std::filesystem::path socket = machine() / "device.sock";
  ASSERT_FALSE(
      usb::publishInterface({usb::InterfaceClass::Printer, L"VID_1C4E&PID_0463&MI_00", L"SCANTEST01", socket, 1, L""})
          .empty());
  boxes.shown.clear();
  ui::click(page.m_hWnd, IDC_SCAN);
  EXPECT_EQ(boxes.texts(),
            std::vector<std::wstring>{L"The scanner is not working. Please check the USB TWAIN driver is installed."});
  // With its scanner interface the device is found and the scan dialog opens.
  ASSERT_FALSE(usb::publishInterface(
                   {usb::InterfaceClass::StillImage, L"VID_1C4E&PID_0463&MI_01", L"SCANTEST01", socket, 0, L""})
                   .empty());
  boxes.shown.clear();
  ui::click(page.m_hWnd, IDC_SCAN);
  EXPECT_EQ(scanDialog.runs(), 2);
  SetCurrentPortName(L"");
  ScanSwitch = 0;
  // UpdateScanButton rereads ScanSwitch, and with ScanSwitch 0 it hides the button even for model
  // 7.
  page.UpdateScanButton();
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(page.m_hWnd, IDC_SCAN)));
  ScanSwitch = 1;
  // Every model index but the printers' 0 to 3 offers the Scan button.
  for (BYTE model : {0, 3, 4, 8, 9, 200}) {
    UpdateTYVData([&](tagTYVData& data) { data.ModelIndex = model; });
    page.UpdateScanButton();
    const bool shown = IsWindowVisible(GetDlgItem(page.m_hWnd, IDC_SCAN)) != FALSE;
    EXPECT_EQ(shown, model > 3) << int(model);
    EXPECT_EQ(IsWindowEnabled(GetDlgItem(page.m_hWnd, IDC_SCAN)) != FALSE, model > 3) << int(model);
  }
}

class IPAddressDialog : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    PrepareAddressSetting();
    ASSERT_TRUE(StartDevice(devsim::kBlockQueryService)) << device_.lastError();
  }
  void TearDown() override {
    platform::echo::setResponder({});
    DeviceTest::TearDown();
  }
  // inet_addr gives network byte order, while IPM_SETADDRESS takes the first octet in the high
  // byte, hence ntohl.
  static DWORD hostOrder(const std::string& text) { return ntohl(inet_addr(text.c_str())); }
};

TEST_F(IPAddressDialog, AnAddressTheDeviceTakesClosesTheDialog) {
  ui::AnsweredBoxes boxes;
  std::wstring maskShown, gatewayShown;
  bool okEnabledFirst = true;
  ui::Hook dialog(
      ui::Match::dialog(IDD_IP_ADDRESS_SET),
      [&](HWND window) {
        okEnabledFirst = IsWindowEnabled(GetDlgItem(window, IDOK));
        // A reserved address is refused at once.
        ui::type(ui::findControl(window, IDC_MAC_ADDRESS), L"0080921a2b3c");
        SendDlgItemMessageW(window, IDC_IP_ADDRESS, IPM_SETADDRESS, 0, static_cast<LPARAM>(hostOrder("127.0.0.1")));
        ui::click(window, IDOK);
        // The device's own address, with a blank mask and gateway.
        SendDlgItemMessageW(window, IDC_IP_ADDRESS, IPM_SETADDRESS, 0, static_cast<LPARAM>(hostOrder(address_)));
        // OK fills the blank mask from the class rule and the blank gateway with the address
        // itself, as the checks after DoModal show.
        ui::click(window, IDOK);
        wchar_t text[64];
        GetDlgItemTextW(window, IDC_SUBNET_MASK, text, 64);
        maskShown = text;
        GetDlgItemTextW(window, IDC_GATEWAY, text, 64);
        gatewayShown = text;
      },
      ui::Times::Once, ui::When::AtIdle);
  CIPAddressSet setting(nullptr);
  setting.DoModal();
  EXPECT_FALSE(okEnabledFirst);
  EXPECT_EQ(maskShown, L"0.0.0.0");  // a 127 address has no class mask
  EXPECT_EQ(gatewayShown, std::wstring(address_.begin(), address_.end()));
  EXPECT_EQ(boxes.texts(),
            (std::vector<std::wstring>{L"Setting IP Address failed. Try again.", L"IP Address has been set well."}));
  // The device's answer ended the wait.
  EXPECT_EQ(DataPending.load(), 0);
}

// Whatever the MAC field holds at OK that is not a whole address as the user
// gave it is refused there, with the focus back on the field and nothing sent.
TEST_F(IPAddressDialog, AMacTextThatIsNoWholeAddressIsRefusedAndNothingIsSent) {
  struct Case {
    const wchar_t* given;
    bool pasted;     // from the field's context menu, so no key filter sees it
    bool leftFirst;  // the focus left the field before OK, padding the text
    const wchar_t* shown;
  } cases[] = {
      {L"no:mac:here", true, false, L"00-00-00-00-00-00"},
      {L"0", false, false, L"00-00-00-00-00-00"},
      {L"-", false, false, L"00-00-00-00-00-00"},
      {L"--", false, false, L"00-00-00-00-00-00"},
      {L"12", false, false, L"12-00-00-00-00-00"},
      {L"12", false, true, L"12-00-00-00-00-00"},
      {L"0080921a2b3c4d", false, false, L"00-80-92-1a-2b-3c"},
  };
  std::vector<std::wstring> lines;
  // Every device log line is kept, to show at the end that no address request reached the device.
  device_.setLogger([&](const std::string& line) { lines.push_back(std::wstring(line.begin(), line.end())); });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    ui::AnsweredBoxes boxes;
    bool stillOpen = false, focusOnMac = false;
    std::wstring macShown;
    ui::Hook dialog(
        ui::Match::dialog(IDD_IP_ADDRESS_SET),
        [&](HWND window) {
          HWND mac = ui::findControl(window, IDC_MAC_ADDRESS);
          SendDlgItemMessageW(window, IDC_IP_ADDRESS, IPM_SETADDRESS, 0, static_cast<LPARAM>(hostOrder(address_)));
          if (c.pasted) {
            ui::setClipboardText(c.given);
            ui::type(mac, L"");
            SendMessageW(mac, WM_PASTE, 0, 0);
          } else {
            ui::type(mac, c.given);
          }
          if (c.leftFirst) {
            SetFocus(ui::findControl(window, IDC_IP_ADDRESS));
            SetFocus(mac);
          }
          ui::pressKey(mac, VK_RETURN);  // OK, with the focus in the field
          // A refused OK leaves the dialog open, shows the padded or cut text in the field and
          // puts the focus back there.
          stillOpen = IsWindowVisible(window) != FALSE;
          focusOnMac = GetFocus() == mac;
          macShown = platform::windowText(mac);
          ui::click(window, IDCANCEL);
        },
        ui::Times::Once, ui::When::AtIdle);
    CIPAddressSet setting(nullptr);
    setting.DoModal();
    EXPECT_EQ(boxes.texts(), std::vector<std::wstring>{L"Invalid Format Input!"});
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(macShown, c.shown);
    EXPECT_TRUE(focusOnMac);
    EXPECT_EQ(DataPending.load(), 0);
  }
  device_.setLogger({});
  // No log line mentions an address, so none of the cases sent a request.
  for (const auto& line : lines) EXPECT_EQ(line.find(L"address"), std::wstring::npos) << line;
}

TEST_F(IPAddressDialog, ClosingTheDialogWhileTheDeviceRefusesEndsTheWorker) {
  devsim::Faults faults;
  // The device refuses the address, so the request started by OK stays pending.
  faults.addressRefused = true;
  device_.setFaults(faults);
  ui::Hook dialog(
      ui::Match::dialog(IDD_IP_ADDRESS_SET),
      [&](HWND window) {
        ui::type(ui::findControl(window, IDC_MAC_ADDRESS), L"00-80-92-1A-2B-3C");
        SendDlgItemMessageW(window, IDC_IP_ADDRESS, IPM_SETADDRESS, 0, static_cast<LPARAM>(hostOrder(address_)));
        ui::click(window, IDOK);
        EXPECT_EQ(DataPending.load(), 1);
        // Alt+F4 closes the dialog while that request is still pending.
        ui::altF4(window);
      },
      ui::Times::Once, ui::When::AtIdle);
  CIPAddressSet setting(nullptr);
  setting.DoModal();
  // Closing the dialog ended the worker's wait.
  EXPECT_EQ(DataPending.load(), 0);
}

}  // namespace
