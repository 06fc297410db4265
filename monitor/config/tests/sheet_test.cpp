// The configuration sheet and the protocol its pages share: which pages an
// opening shows, asking for data, the wait that only the awaited answer
// ends, Apply refused without data, Cancel, Help, and the main window's
// Printer Configuration button.
#include "config_fixture.h"

#include <AccessCode.h>
#include <MainTimers.h>
#include <SavedPrinter.h>
#include <TYVGDIPCL.h>
#include <TYVGDIPCLDlg.h>
#include <UserTools.h>

#include <device_fixture.h>
#include <layout_check.h>

#include <algorithm>

namespace configtest {
namespace {

using P = ConfigPageId;
using Pages = std::vector<ConfigPageId>;

constexpr int kPaperInputRequest = 11;

TEST(ConfigSheetPages, FollowTheAccessLevelThePrinterLanguageAndTheRemoteServiceFlag) {
  const Pages settings{P::PaperInput, P::Maintenance, P::System,   P::IPv6,
                       P::Network1,   P::Network2,    P::Network3, P::Wireless};
  const Pages service{P::SPMode1, P::SPMode2, P::SPMode3, P::SPMode4};
  auto join = [](std::initializer_list<Pages> parts) {
    Pages all;
    for (const Pages& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  struct Case {
    BYTE access, pdl, remote;
    Pages pages;
  };
  const Case cases[] = {
      {0, 1, 1, {P::PaperInput}},  // the empty code reaches Paper Input alone
      {0, 0, 0, {P::PaperInput}},
      {1, 0, 0, settings},
      {3, 0, 0, settings},
      {3, 1, 1, join({settings, {P::Printer, P::Remote}})},
      {1, 1, 2, join({settings, {P::Printer}})},
      {2, 1, 1, join({settings, {P::Printer, P::Remote}, service})},
      {2, 0, 1, join({settings, {P::Remote}, service})},
      {2, 1, 2, join({settings, {P::Printer}, service})},
      {4, 1, 0, join({settings, {P::Printer}, service})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ConfigSheetPages(c.access, c.pdl, c.remote), c.pages)
        << "access " << int(c.access) << " pdl " << int(c.pdl) << " remote " << int(c.remote);
  }
}

class ConfigSheet : public ConfigTest {};

TEST_P(ConfigSheet, OpensWithItsCaptionAndAsksOnlyWhenAPageIsShownAnew) {
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    EXPECT_EQ(SheetWindowHandle, sheet);
    EXPECT_FALSE(IsWindowEnabled(main_));
    ASSERT_TRUE(ShowPage(sheet, object, P::Maintenance));
    EXPECT_EQ(ActivePage, 2);
    // The tab already shown asks for nothing.
    RequestID = kRequestIdle;
    ui::userChoose(GetDlgItem(sheet, AFX_IDC_TAB_CONTROL), object.GetPageIndex(object.Page(P::Maintenance)));
    EXPECT_EQ(DataPending, 0);
    EXPECT_EQ(RequestID, kRequestIdle);
  });
  EXPECT_EQ(SheetWindowHandle, nullptr);
  EXPECT_EQ(ActivePage, 0);
  EXPECT_TRUE(IsWindowEnabled(main_));
  EXPECT_EQ(MaintenanceWindow.load(), nullptr);
}

TEST_P(ConfigSheet, TheEmptyAccessCodeReachesPaperInputAlone) {
  AccessMode = 0;
  std::vector<std::wstring> tabs;
  RunSheet([&](HWND sheet, CCfgPrinterSheet&) {
    SendMessageW(GetDlgItem(sheet, AFX_IDC_TAB_CONTROL), PLATFORM_WM_DUMP_ITEMS, 0, reinterpret_cast<LPARAM>(&tabs));
  });
  EXPECT_EQ(tabs, std::vector<std::wstring>{L"[0] Paper Input selected"});
}

TEST_P(ConfigSheet, EachNewVisitAsksAgainAndOnlyThePageShownSends) {
  std::vector<int> requests;
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ASSERT_TRUE(PumpUntil([] { return DataPending == 0; }));
    for (P page : {P::Maintenance, P::PaperInput, P::Maintenance}) {
      ASSERT_TRUE(ShowPage(sheet, object, page));
      requests.push_back(ActivePage);
    }
    // A change left on Maintenance is dropped: OK sends Network 3's group alone.
    Retype(Control(object, P::Maintenance, IDC_MAINT_TRAY1_HORIZ), L"5");
    ASSERT_TRUE(ShowPage(sheet, object, P::Network3));
    ui::click(sheet, IDOK);
  });
  EXPECT_EQ(requests, (std::vector<int>{2, 1, 2}));
  const Elements sent = TakeApplied();
  ASSERT_FALSE(sent.empty());
  EXPECT_TRUE(std::all_of(sent.begin(), sent.end(), [](const Element& e) { return e.first.starts_with("EMAIL"); }));
}

TEST_P(ConfigSheet, OnlyTheAwaitedAnswerEndsTheWaitAndAPageWithoutItsDataRefusesApply) {
  devsim::Faults faults;
  faults.lateMs = 10000;  // the page's blocks take 50 s or more to come
  device->setFaults(faults);
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ui::userChoose(GetDlgItem(sheet, AFX_IDC_TAB_CONTROL), object.GetPageIndex(object.Page(P::Maintenance)));
    ASSERT_EQ(DataPending, 1);
    // Were the wait ended by someone else, the page still sends nothing it never read.
    DataPending = 0;
    KillTimer(main_, IDT_TIMEOUT);
    ui::click(sheet, IDOK);
    EXPECT_TRUE(IsWindowVisible(sheet));
    // Another window asks meanwhile; a late answer for the page leaves that wait alone.
    AskForData(main_, 13);
    SendMessageW(MaintenanceWindow, WM_DATA_MAINTENANCE, 0, 0);
    EXPECT_EQ(DataPending, 1);
    EXPECT_EQ(AwaitedRequest(), 13);
    DataArrived(main_, 13);
  });
  EXPECT_TRUE(device->applied().empty());
}

TEST_P(ConfigSheet, CancelWhileAPageWaitsEndsTheWait) {
  devsim::Faults faults;
  faults.lateMs = 10000;
  device->setFaults(faults);
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ui::userChoose(GetDlgItem(sheet, AFX_IDC_TAB_CONTROL), object.GetPageIndex(object.Page(P::Maintenance)));
    ASSERT_EQ(DataPending, 1);
    ui::click(sheet, IDCANCEL);
  });
  EXPECT_EQ(DataPending, 0);
  // The answer that comes after the sheet has gone finds no window. The
  // reader serves one request at a time: once it has taken the page's
  // request, the next request's message says that it has served the page's.
  ASSERT_TRUE(PumpUntil([] { return RequestID == kRequestIdle; }, std::chrono::seconds(30)));
  PaperInputWindow = main_;
  RequestID = kPaperInputRequest;
  EXPECT_TRUE(devsim::testing::eventually(
      [&] {
        MSG arrived{};
        return PeekMessageW(&arrived, main_, WM_DATA_PAPERINPUT, WM_DATA_PAPERINPUT, PM_REMOVE) != FALSE;
      },
      std::chrono::seconds(30)));
  PaperInputWindow = nullptr;
  EXPECT_EQ(MaintenanceWindow.load(), nullptr);
}

TEST_P(ConfigSheet, HelpOpensTheTopicOfThePageShown) {
  ProgramPathStem = L"C:\\TAVRIN\\TAVRIN.";
  ui::clearShellRecords();
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ASSERT_TRUE(ShowPage(sheet, object, P::Maintenance));
    ASSERT_TRUE(ui::click(sheet, IDHELP));
    // A service page has no topic.
    ActivePage = 15;
    ui::click(sheet, IDHELP);
    ActivePage = 2;
  });
  const auto requests = ui::helpRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].file, L"C:\\TAVRIN\\TAVRIN.CHM::/statusdisplay_rtf/IDH_MAINTE.htm");
  EXPECT_EQ(requests[0].command, HH_DISPLAY_TOPIC);
  ProgramPathStem.Empty();
}

INSTANTIATE_TEST_SUITE_P(Links, ConfigSheet, ::testing::Values(Link::Network, Link::Usb), LinkName);

// The pages' layout: on every page of the sheet, the service pages
// included, no shown control covers part of another (a group box holds the
// controls it frames whole), with and without the printer languages, which
// move the System page's controls.
class SheetLayout : public ConfigTest {
 protected:
  static constexpr std::uint8_t kStatus = 127;
  void PrepareDevice(devsim::Device& dev) override {
    dev.editBlock(72, [](devsim::Block& b) { b[16] = 1; });  // the remote-service page
  }

  // Every page of the sheet, each shown with its device data: its overlaps.
  void ExpectNoPageOverlaps(const Pages& expected) {
    RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
      Pages shown;
      for (ConfigPageId id : kPages) {
        if (object.GetPageIndex(object.Page(id)) < 0) continue;
        ASSERT_TRUE(ShowPage(sheet, object, id)) << static_cast<int>(id);
        shown.push_back(id);
        const std::wstring caption = object.Page(id)->GetCaption().GetString();
        EXPECT_EQ(layout::controlsCovering(object.Page(id)->m_hWnd), "")
            << "on " << std::string(caption.begin(), caption.end());
      }
      EXPECT_EQ(shown, expected);
    });
  }

  static constexpr ConfigPageId kPages[] = {P::PaperInput, P::Maintenance, P::System,   P::IPv6,    P::Network1,
                                            P::Network2,   P::Network3,    P::Wireless, P::Printer, P::Remote,
                                            P::SPMode1,    P::SPMode2,     P::SPMode3,  P::SPMode4};
};

TEST_P(SheetLayout, NoShownControlCoversAnotherOnAnyPage) {
  {
    SCOPED_TRACE("with the printer languages");
    ExpectNoPageOverlaps({P::PaperInput, P::Maintenance, P::System, P::IPv6, P::Network1, P::Network2, P::Network3,
                          P::Wireless, P::Printer, P::Remote, P::SPMode1, P::SPMode2, P::SPMode3, P::SPMode4});
  }
  device->editBlock(kStatus, [](devsim::Block& b) { b[51] = 0; });
  ASSERT_TRUE(devsim::testing::eventually([] {
    BYTE status[kDeviceBlockSize] = {};
    CopyBlockSlot(kStatus, status);
    return status[kStatusPdlMenuByte] == 0;
  }));
  SCOPED_TRACE("without the printer languages");
  ExpectNoPageOverlaps({P::PaperInput, P::Maintenance, P::System, P::IPv6, P::Network1, P::Network2, P::Network3,
                        P::Wireless, P::Remote, P::SPMode1, P::SPMode2, P::SPMode3, P::SPMode4});
}

INSTANTIATE_TEST_SUITE_P(Links, SheetLayout, ::testing::Values(Link::Network), LinkName);

// Every dialog template of Tavrin, laid out by the template alone (the pages
// and the service pages, its dialogs and boxes): no control covers another.
TEST(TavrinDialogs, NoTemplateLaysOneControlOverAnother) { EXPECT_EQ(layout::templatesCovering(nullptr), ""); }

// The program's own path: the Printer Configuration button, the device's
// answer, and the sheet.
class PrinterConfigurationButton : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    InstallConfigurationSheet();
    ProgramPathStem = L"C:\\TAVRIN\\TAVRIN.";
  }
  void TearDown() override {
    SetConfigurationSheetRunner(nullptr);
    ActivePage = 0;
    DeviceTest::TearDown();
  }
};

TEST_F(PrinterConfigurationButton, OpensTheSheetOnAnUnprotectedDevice) {
  ASSERT_TRUE(StartDevice()) << device_.lastError();
  ASSERT_TRUE(StorePrinterChoice({CString(WideAddress()), NetworkPrinterMarker}));
  std::vector<std::wstring> tabs;
  bool buttonGreyWhileOpen = false;
  ui::Hook sheetHook(
      ui::Match::titled(L"Printer Configuration"),
      [&](HWND sheet) {
        SendMessageW(GetDlgItem(sheet, AFX_IDC_TAB_CONTROL), PLATFORM_WM_DUMP_ITEMS, 0,
                     reinterpret_cast<LPARAM>(&tabs));
        buttonGreyWhileOpen = !IsWindowEnabled(ui::findControl(MainWindowHandle, IDC_PRINTER_CONFIGURATION));
        ui::click(sheet, IDCANCEL);
      },
      ui::Times::Once, ui::When::AtIdle);
  RunMonitor([&](HWND, HWND tools) {
    ASSERT_TRUE(ui::click(tools, IDC_PRINTER_CONFIGURATION));
    EXPECT_TRUE(PumpUntil([&] { return sheetHook.runs() == 1; }));
    EXPECT_TRUE(PumpUntil([&] { return IsWindowEnabled(GetDlgItem(tools, IDC_PRINTER_CONFIGURATION)) != FALSE; }));
  });
  ASSERT_EQ(sheetHook.runs(), 1);
  EXPECT_TRUE(buttonGreyWhileOpen);
  ASSERT_FALSE(tabs.empty());
  EXPECT_EQ(tabs[0], L"[0] Paper Input selected");
}

TEST_F(PrinterConfigurationButton, ADeviceThatStopsAnsweringClosesTheSheet) {
  ASSERT_TRUE(StartDevice()) << device_.lastError();
  ASSERT_TRUE(StorePrinterChoice({CString(WideAddress()), NetworkPrinterMarker}));
  bool closedByHousekeeping = false;
  ui::Hook sheetHook(
      ui::Match::titled(L"Printer Configuration"),
      [&](HWND) {
        devsim::Faults faults;
        faults.silent = true;
        device_.setFaults(faults);
        closedByHousekeeping = PumpUntil([] { return SheetWindowHandle == nullptr; }, std::chrono::seconds(60));
      },
      ui::Times::Once, ui::When::AtIdle);
  ui::Hook boxes(
      ui::Match::messageBox(), [](HWND box) { ui::answer(box, IDOK); }, ui::Times::Always);
  RunMonitor([&](HWND, HWND tools) {
    ASSERT_TRUE(ui::click(tools, IDC_PRINTER_CONFIGURATION));
    EXPECT_TRUE(PumpUntil([&] { return sheetHook.runs() == 1; }));
  });
  ASSERT_EQ(sheetHook.runs(), 1);
  EXPECT_TRUE(closedByHousekeeping);
  EXPECT_EQ(ActivePage, 0);
  EXPECT_EQ(PaperInputWindow.load(), nullptr);
}

}  // namespace
}  // namespace configtest
