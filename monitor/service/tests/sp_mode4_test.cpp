// SP Mode 4 against the simulated device, over the network and over USB:
// texts joined across their blocks, Apply's twelve options with the sheet
// kept open, and the remote-service actions to their outcome, their refusal
// and their time-out.
#include "service_fixture.h"

#include <RemoteExecute.h>

#include <devsim/block.h>
#include <platform/window_manager.h>

namespace servicetest {
namespace {

constexpr auto kPage = ConfigPageId::SPMode4;
// The URL is longer than its first block's 58-byte field, so it is split: the first 58 characters
// go in block 92 and the rest in block 93. The page must join them.
const std::string kGatewayUrl = "https://gateway.corvane.example/registration/device/0123456789/v2";  // 66

class SPMode4Page : public ServiceTest {
 protected:
  // Block 93 carries both the URL's tail at offset 5 and the installation id at offset 29. The
  // certificate URL's first part is shorter than its field and is still joined with block 98's
  // text.
  void PrepareDevice(devsim::Device& dev) override {
    dev.editBlock(91, [](devsim::Block& b) { devsim::putText(b, 5, 18, "ID2-0001"); });
    dev.editBlock(92, [&](devsim::Block& b) { devsim::putText(b, 5, 58, kGatewayUrl.substr(0, 58)); });
    dev.editBlock(93, [&](devsim::Block& b) {
      devsim::putText(b, 5, 24, kGatewayUrl.substr(58));
      devsim::putText(b, 29, 32, "INST-42");
    });
    dev.editBlock(95, [](devsim::Block& b) { devsim::putText(b, 29, 32, "s3cret!pass"); });
    dev.editBlock(97, [](devsim::Block& b) { devsim::putText(b, 28, 34, "cert.example"); });  // ends early
    dev.editBlock(98, [](devsim::Block& b) { devsim::putText(b, 5, 48, "/renew"); });
    dev.editBlock(99, [](devsim::Block& b) { devsim::putText(b, 5, 52, "HUB-ROOM-1"); });
  }

  // Runs one remote action from SP Mode 4 and returns the boxes it showed.
  std::vector<ui::MessageBoxInfo> RunAction(HWND sheet, CCfgPrinterSheet& object, int button) {
    EXPECT_TRUE(ShowPage(sheet, object, kPage));
    auto boxes = Boxes([&] { ui::click(Field(object, kPage, button)); });
    EXPECT_EQ(SPMode4ActionCode, 0);
    EXPECT_EQ(SPMode4ExecuteDialog.GetSafeHwnd(), nullptr) << "the wait has ended";
    return boxes;
  }
};

// Apply starts disabled, and the retyped rescue URL enables it. The joined texts go out whole.
// Fields the device left empty are sent as empty strings. The captured trace must not contain the
// password.
TEST_P(SPMode4Page, ShowsTextsJoinedAcrossTheirBlocksAndSendsAllTwelveWithTheSheetKept) {
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ASSERT_TRUE(ShowPage(sheet, object, kPage));
    EXPECT_EQ(Text(Field(object, kPage, IDC_SP4_GW_URL)), AnsiWide(kGatewayUrl));
    EXPECT_EQ(Text(Field(object, kPage, IDC_SP4_CERT_GW_URL)), L"cert.example/renew");
    EXPECT_EQ(Text(Field(object, kPage, IDC_SP4_PROXY_PASSWORD)), L"s3cret!pass");
    EXPECT_FALSE(IsWindowEnabled(Field(object, kPage, IDC_SP4_REF_SECTION)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(sheet, ID_APPLY_NOW)));
    Retype(Field(object, kPage, IDC_SP4_RESCUE_GW_URL), L"rescue.example");
    platform::trace::Capture trace;
    ui::click(sheet, ID_APPLY_NOW);
    EXPECT_EQ(TakeApplied(), (Elements{{"ID2CODEDISPLAY", "ID2-0001"},
                                       {"GWURL", kGatewayUrl},
                                       {"RESCUEGWURL", "rescue.example"},
                                       {"HTTPPROXYHOST", ""},
                                       {"HTTPPROXAUTUSR", ""},
                                       {"HTTPPROXAUTPASS", "s3cret!pass"},
                                       {"CERUPDTREQID", ""},
                                       {"CERTMACROVSN", ""},
                                       {"CERTPACVSN", ""},
                                       {"CERTGWURL", "cert.example/renew"},
                                       {"INSTLID", "INST-42"},
                                       {"INSTLREFSECTION", "HUB-ROOM-1"}}));
    EXPECT_FALSE(trace.contains(L"s3cret")) << "no trace shows the password";
    EXPECT_EQ(SheetWindowHandle, sheet) << "the sheet stays open, and the main window keeps its hold on it";
  });
}

// One row of the outcome test: the button to click, the result byte the device answers with, the
// expected box text, and the two elements the device should take.
struct Outcome {
  int button;
  std::uint8_t result;
  std::wstring text;
  Element command, acknowledgement;
};

// Result 2 shows success and 1 shows failure. The REMOTECONFIRM value follows the action, not the
// result: confirm sends 0, register 1 and test call 2. The acknowledgement can arrive after the
// box, so the test waits for both commands.
TEST_P(SPMode4Page, EachActionShowsTheDevicesOutcomeAndAcknowledgesIt) {
  const Outcome outcomes[] = {
      {IDC_SP4_CONFIRM, 2, L"Confirmation has succeeded.", {"EXECUTEREFERENCE", "ON"}, {"REMOTECONFIRM", "0"}},
      {IDC_SP4_REGISTER, 1, L"Registration has failed.", {"EXECUTEREGISTRATION", "ON"}, {"REMOTECONFIRM", "1"}},
      {IDC_SP4_TEST_CALL, 2, L"The service test call has succeeded.", {"COMMUTEST", "ON"}, {"REMOTECONFIRM", "2"}},
  };
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    for (const Outcome& o : outcomes) {
      device->setRemoteAnswer({o.result, 2000});
      const std::size_t before = device->commands().size();
      const auto boxes = RunAction(sheet, object, o.button);
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, o.text);
      EXPECT_EQ(boxes[0].caption, L"Information");
      ASSERT_TRUE(devsim::testing::eventually([&] { return device->commands().size() == before + 2; }));
      const Elements sent = Commands();
      EXPECT_EQ(sent[before], o.command);
      EXPECT_EQ(sent[before + 1], o.acknowledgement);
    }
  });
}

// The wait is modal over the sheet: neither a tab nor Cancel ends it, and the
// outcome is still read and acknowledged.
TEST_P(SPMode4Page, TheSheetIsHeldWhileAnActionRunsAndItsOutcomeIsAcknowledged) {
  devsim::Faults faults;
  faults.serviceResultsWithheld = true;  // the test gives the outcome once it has tried the sheet
  device->setFaults(faults);
  // The flags start true, so the checks fail if the hook never ran.
  bool sheetEnabled = true, tabTaken = true, cancelTaken = true;
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ASSERT_TRUE(ShowPage(sheet, object, kPage));
    const int otherTab = object.GetPageIndex(object.Page(ConfigPageId::System));
    // At idle, once, while the remote-execute dialog waits, the hook records whether the sheet was
    // disabled, tries a tab and Cancel, then writes the outcome byte the page is waiting for.
    ui::Hook wait(
        ui::Match::dialog(IDD_REMOTE_EXECUTE),
        [&](HWND) {
          sheetEnabled = IsWindowEnabled(sheet) != FALSE;
          tabTaken = ui::userChoose(GetDlgItem(sheet, AFX_IDC_TAB_CONTROL), otherTab);
          cancelTaken = ui::click(sheet, IDCANCEL);
          device->editBlock(103, [](devsim::Block& b) { b[62] = 2; });  // the test call succeeded
        },
        ui::Times::Once, ui::When::AtIdle);
    const auto boxes = RunAction(sheet, object, IDC_SP4_TEST_CALL);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"The service test call has succeeded.");
    // The tab attempt did not change the page, and the sheet is enabled again once the wait ends.
    EXPECT_EQ(ActivePage, kSPMode4Page);
    EXPECT_TRUE(IsWindowVisible(sheet));
    EXPECT_TRUE(IsWindowEnabled(sheet));
  });
  EXPECT_FALSE(sheetEnabled);
  EXPECT_FALSE(tabTaken);
  EXPECT_FALSE(cancelTaken);
  // The acknowledgement's value is not checked here, only its command.
  ASSERT_TRUE(devsim::testing::eventually([&] { return device->commands().size() == 2; }));
  EXPECT_EQ(Commands()[0], (Element{"COMMUTEST", "ON"}));
  EXPECT_EQ(Commands()[1].first, "REMOTECONFIRM");
}

// Block 103 byte 58 locks Register. A zero first byte in block 93 at offset 29 empties the
// installation id, which refuses Confirm. Neither refusal sends anything, and Test Call still runs
// under both.
TEST_P(SPMode4Page, TheDevicesLocksAndAMissingInstallationIdRefuseOnlyTheirActions) {
  device->editBlock(103, [](devsim::Block& b) { b[58] = 1; });  // Register locked
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    auto boxes = RunAction(sheet, object, IDC_SP4_REGISTER);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"Failed to execute.");
    EXPECT_EQ(boxes[0].caption, L"Information");
    EXPECT_TRUE(device->commands().empty());
    device->editBlock(93, [](devsim::Block& b) { b[29] = 0; });  // no installation id
    EXPECT_EQ(RunAction(sheet, object, IDC_SP4_CONFIRM)[0].text, L"Failed to execute.");
    EXPECT_TRUE(device->commands().empty());
    EXPECT_EQ(RunAction(sheet, object, IDC_SP4_TEST_CALL)[0].text, L"The service test call has succeeded.");
  });
  EXPECT_EQ(Commands().front(), (Element{"COMMUTEST", "ON"}));
}

// The lock is set after the page has read its data, and KeepDataBack holds the fresh read. Confirm
// is refused because the lock could not be read again, and nothing is sent.
TEST_P(SPMode4Page, LocksThatCouldNotBeReadAfreshRefuseTheAction) {
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ASSERT_TRUE(ShowPage(sheet, object, kPage));
    // The page's data shows no lock; the device now holds one but answers late.
    device->editBlock(103, [](devsim::Block& b) { b[57] = 1; });
    KeepDataBack();
    const auto boxes = Boxes([&] { ui::click(Field(object, kPage, IDC_SP4_CONFIRM)); });
    EXPECT_EQ(boxes[0].text, L"Failed to execute.");
  });
  EXPECT_TRUE(device->commands().empty());
}

// Both links fail to take the command, so the failure is shown at once and no request is left
// waiting.
TEST_P(SPMode4Page, AnActionThatReachesNoDeviceIsReportedWithoutAWait) {
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ASSERT_TRUE(ShowPage(sheet, object, kPage));
    devsim::Faults faults;
    faults.tcpRefused = true;    // the network device takes no connection
    faults.usbSetFailsFrom = 0;  // the USB device stalls every SET
    device->setFaults(faults);
    const auto boxes = RunAction(sheet, object, IDC_SP4_TEST_CALL);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"Wrong communication with printer.");
    EXPECT_EQ(RequestID, kRequestIdle) << "no outcome is awaited";
  });
  EXPECT_TRUE(device->commands().empty());
}

// With no outcome, the wait ends in "Failed to execute." with an empty caption and an exclamation
// icon. No acknowledgement follows the command.
TEST_P(SPMode4Page, AnActionWithoutOutcomeEndsAfterItsTimeOut) {
  devsim::Faults faults;
  faults.serviceResultsWithheld = true;
  device->setFaults(faults);
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    const auto boxes = RunAction(sheet, object, IDC_SP4_CONFIRM);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"Failed to execute.");
    EXPECT_EQ(boxes[0].caption, L"");
    EXPECT_EQ(boxes[0].icon(), static_cast<UINT>(MB_ICONEXCLAMATION));
    EXPECT_EQ(RequestID, kRequestIdle);
    EXPECT_TRUE(IsWindowVisible(sheet));
  });
  EXPECT_EQ(Commands(), (Elements{{"EXECUTEREFERENCE", "ON"}})) << "no acknowledgement";
}

// Each test runs once per link.
INSTANTIATE_TEST_SUITE_P(Links, SPMode4Page, ::testing::Values(Link::Network, Link::Usb), LinkName);

}  // namespace
}  // namespace servicetest
