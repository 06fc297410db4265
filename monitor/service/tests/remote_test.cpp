// The remote-service page "@Corvane" against the simulated device, over the
// network and over USB: the proxy values, the port's range, the buttons the
// device's locks allow, Apply with the page read again, and an action to its
// outcome and to its time-out.
#include "service_fixture.h"

#include <RemoteExecute.h>
#include <TYVGDIPCL.h>

#include <devsim/block.h>

namespace servicetest {
namespace {

// Every test here looks at the remote-service page.
constexpr auto kPage = ConfigPageId::Remote;

class RemotePage : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    if (HasFatalFailure()) return;
    // This runs after the base SetUp, replacing its access mode 2 for this suite.
    AccessMode = 1;  // a level below service reaches the page too
  }
  void PrepareDevice(devsim::Device& dev) override {
    dev.editBlock(72, [](devsim::Block& b) { b[16] = 1; });  // the remote-service page
    dev.editBlock(104, [](devsim::Block& b) {
      b[34] = 5;  // proxy use: not a value the page knows
      // The port bytes are zero, yet the page shows 8080 and Apply later stores 8080.
      b[32] = b[33] = 0;
      b[35] = 1;  // the test call is offered
      b[36] = 2;  // and ready
    });
    dev.editBlock(102, [](devsim::Block& b) { devsim::putText(b, 5, 52, "proxy.example"); });
    dev.editBlock(91, [](devsim::Block& b) { devsim::putText(b, 23, 32, "svc"); });
    dev.editBlock(95, [](devsim::Block& b) { devsim::putText(b, 29, 32, "pw"); });
    dev.editBlock(93, [](devsim::Block& b) { devsim::putText(b, 29, 32, "REQ-7"); });
    dev.editBlock(99, [](devsim::Block& b) { devsim::putText(b, 5, 52, "Hall B"); });
  }
  HWND Button(CCfgPrinterSheet& object, int id) const { return Field(object, kPage, id); }
};

// Covers the proxy values shown, Apply sending the texts, the sheet staying open, and a fresh
// read.
TEST_P(RemotePage, ShowsTheProxyAndSendsWhatItReadThenReadsTheDeviceAgain) {
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ASSERT_TRUE(ShowPage(sheet, object, kPage));
    // The proxy use combo has no selection because 5 has no entry.
    EXPECT_EQ(Selected(Field(object, kPage, IDC_REMOTE_PROXY_USE)), L"");  // no entry for 5
    EXPECT_EQ(Text(Field(object, kPage, IDC_REMOTE_PORT)), L"8080");
    EXPECT_EQ(Text(Field(object, kPage, IDC_REMOTE_PROXY_HOST)), L"proxy.example");
    EXPECT_TRUE(IsWindowEnabled(Button(object, IDC_REMOTE_CONFIRM)));
    // The device locks Confirm meanwhile: only a new read shows it.
    device->editBlock(103, [](devsim::Block& b) { b[57] = 1; });
    Retype(Field(object, kPage, IDC_REMOTE_PROXY_USER), L"operator");
    ui::click(sheet, ID_APPLY_NOW);
    // The proxy use the page could not show is not sent.
    EXPECT_EQ(TakeApplied(), (Elements{{"HTTPPROXPORTNO", "8080"},
                                       {"HTTPPROXYHOST", "proxy.example"},
                                       {"HTTPPROXAUTUSR", "operator"},
                                       {"HTTPPROXAUTPASS", "pw"},
                                       {"INSTLID", "REQ-7"},
                                       {"INSTLREFSECTION", "Hall B"}}));
    // The sheet is still the open one after Apply.
    EXPECT_EQ(SheetWindowHandle, sheet);
    // The lock set before Apply appears only after the page reads the device again.
    EXPECT_TRUE(PumpUntil([&] { return !IsWindowEnabled(Button(object, IDC_REMOTE_CONFIRM)); }));
  });
  EXPECT_EQ(devsim::getNumber(device->block(104), 32, 2), 8080u);
  // The device keeps its unknown proxy use of 5.
  EXPECT_EQ(device->block(104)[34], 5);
}

TEST_P(RemotePage, ThePortStaysWithinItsRange) {
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ASSERT_TRUE(ShowPage(sheet, object, kPage));
    HWND port = Field(object, kPage, IDC_REMOTE_PORT);
    HWND spin = Field(object, kPage, IDC_REMOTE_PORT_SPIN);
    struct Case {
      std::wstring typed;
      bool up;
      std::wstring shown;
    };
    // These run in sequence on one sheet. 1 stepped down stays 1, 65535 stepped up stays 65535,
    // empty text stepped down shows 65535, 0 stepped up shows 1, and 8080 stepped up becomes 8081.
    for (const Case& c : {Case{L"1", false, L"1"}, Case{L"65535", true, L"65535"}, Case{L"", false, L"65535"},
                          Case{L"0", true, L"1"}, Case{L"8080", true, L"8081"}}) {
      Retype(port, c.typed);
      ClickSpin(spin, c.up);
      EXPECT_EQ(Text(port), c.shown) << c.typed;
    }
  });
}

TEST_P(RemotePage, TheButtonsFollowTheDevicesLocks) {
  struct Case {
    int block, byte;
    BYTE value;
    bool testCallShown, testCallEnabled, confirmEnabled, registerEnabled;
  };
  // Each case changes one byte. A zero at block 93 byte 29 clears the first character of the text
  // written there.
  const Case cases[] = {
      {104, 35, 0, false, true, true, true},
      {104, 36, 1, true, false, true, true},
      {93, 29, 0, true, true, false, false},
      {103, 58, 1, true, true, true, false},
  };
  for (const Case& c : cases) {
    const devsim::Block before = device->block(static_cast<std::uint8_t>(c.block));
    device->editBlock(static_cast<std::uint8_t>(c.block), [&](devsim::Block& b) { b[c.byte] = c.value; });
    // Each case opens a new sheet, so the page reads the altered block.
    RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
      ASSERT_TRUE(ShowPage(sheet, object, kPage));
      EXPECT_EQ(IsWindowVisible(Button(object, IDC_REMOTE_TEST_CALL)) != FALSE, c.testCallShown) << c.byte;
      if (c.testCallShown) {
        EXPECT_EQ(IsWindowEnabled(Button(object, IDC_REMOTE_TEST_CALL)) != FALSE, c.testCallEnabled) << c.byte;
      }
      EXPECT_EQ(IsWindowEnabled(Button(object, IDC_REMOTE_CONFIRM)) != FALSE, c.confirmEnabled) << c.byte;
      EXPECT_EQ(IsWindowEnabled(Button(object, IDC_REMOTE_REGISTER)) != FALSE, c.registerEnabled) << c.byte;
    });
    // The block is restored so the next case starts from the prepared device.
    device->setBlock(static_cast<std::uint8_t>(c.block), before);
  }
}

TEST_P(RemotePage, AnActionEndsWithItsOutcomeOrItsTimeOutAndThePageReadsItsDataAgain) {
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ASSERT_TRUE(ShowPage(sheet, object, kPage));
    HWND user = Field(object, kPage, IDC_REMOTE_PROXY_USER);
    Retype(user, L"typed");
    auto boxes = Boxes([&] { ui::click(Button(object, IDC_REMOTE_REGISTER)); });
    ASSERT_EQ(boxes.size(), 1u);
    // The registration succeeded, the action code is back to 0 and the execute dialog is gone.
    EXPECT_EQ(boxes[0].text, L"Registration has succeeded.");
    EXPECT_EQ(RemoteActionCode, 0);
    EXPECT_EQ(RemoteExecuteDialog.GetSafeHwnd(), nullptr);
    // The re-read replaces the typed user with the device's "svc".
    ASSERT_TRUE(PumpUntil([&] { return Text(user) == L"svc"; })) << "the page shows the device's values again";
    devsim::Faults faults;
    // With results withheld, the test call can only end by its time-out.
    faults.serviceResultsWithheld = true;
    device->setFaults(faults);
    boxes = Boxes([&] { ui::click(Button(object, IDC_REMOTE_TEST_CALL)); });
    ASSERT_EQ(boxes.size(), 1u);
    // The time-out box has an empty caption and leaves the sheet open.
    EXPECT_EQ(boxes[0].text, L"Failed to execute.");
    EXPECT_EQ(boxes[0].caption, L"");
    EXPECT_EQ(RemoteActionCode, 0);
    EXPECT_EQ(RemoteExecuteDialog.GetSafeHwnd(), nullptr);
    EXPECT_TRUE(IsWindowVisible(sheet));
  });
  // The device must have taken exactly these three commands, in this order.
  EXPECT_EQ(Commands(), (Elements{{"EXECUTEREGISTRATION", "ON"}, {"REMOTECONFIRM", "1"}, {"COMMUTEST", "ON"}}));
}

TEST_P(RemotePage, HelpOpensTheStatusTopicAndTheServicePagesNone) {
  AccessMode = 2;
  // A program path is set so the help request can name its file; it is emptied after the sheet
  // closes.
  ProgramPathStem = L"C:\\TAVRIN\\TAVRIN.";
  ui::clearShellRecords();
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ASSERT_TRUE(ShowPage(sheet, object, kPage));
    ASSERT_TRUE(ui::click(sheet, IDHELP));
    ASSERT_TRUE(ShowPage(sheet, object, ConfigPageId::SPMode4));
    ui::click(sheet, IDHELP);
  });
  ProgramPathStem.Empty();
  const auto requests = ui::helpRequests();
  // Help on the SP Mode 4 page adds no request, so exactly one is recorded.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].file, L"C:\\TAVRIN\\TAVRIN.CHM::/statusdisplay_rtf/IDH_STATUS.htm");
}

// Each test runs twice, once over the network and once over USB.
INSTANTIATE_TEST_SUITE_P(Links, RemotePage, ::testing::Values(Link::Network, Link::Usb), LinkName);

}  // namespace
}  // namespace servicetest
