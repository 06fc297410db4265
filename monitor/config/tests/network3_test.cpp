// The Network 3 page against the simulated device, over the network and
// over USB: the two alerts shown, the address checks, the sixteen options
// in table order, and the round trip of a changed address.
#include "config_fixture.h"

#include <cstring>

namespace configtest {
namespace {

// 20 characters fill block 11 from offset 42, so the first address carries on with "@example.com"
// from block 13.
constexpr char kLongFirstPart[] = "alerts.for.the.first";  // 20 characters: the address continues in block 13

class Network3Page : public ConfigTest {
 protected:
  // The byte at offset 5 of blocks 11 and 12 sets each alert's check boxes, which the first test
  // lists one by one.
  void PrepareDevice(devsim::Device& dev) override {
    dev.editBlock(11, [](devsim::Block& b) {
      b[5] = 0x26;  // no paper, near empty, jam
      // The two leading blanks are trimmed on display, so the page differs from the device and
      // Apply starts enabled.
      std::memcpy(&b[6], "  Office", 8);
      std::memcpy(&b[42], kLongFirstPart, 20);
    });
    dev.editBlock(13, [](devsim::Block& b) { std::memcpy(&b[6], "@example.com", 12); });
    dev.editBlock(12, [](devsim::Block& b) {
      b[5] = 0x98;  // empty, cover open, service required
      std::memcpy(&b[6], "Desk", 4);
      // This address is 16 characters long and is expected to be shown as it is.
      std::memcpy(&b[38], "desk@example.org", 16);
    });
    dev.editBlock(14, [](devsim::Block& b) { std::memcpy(&b[6], "ignored", 7); });
  }
  static HWND Field(CCfgPrinterSheet& sheet, int id) { return Control(sheet, ConfigPageId::Network3, id); }
  // True only for BST_CHECKED, so any other check state counts as unchecked.
  static bool Checked(CCfgPrinterSheet& sheet, int id) {
    return SendMessageW(Field(sheet, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
  }
};

TEST_P(Network3Page, ShowsBothAlertsFromTheDevice) {
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ASSERT_TRUE(ShowPage(sheet, object, ConfigPageId::Network3));
    EXPECT_EQ(Text(Field(object, IDC_NET3_ALERT1_NAME)), L"Office");
    EXPECT_EQ(Text(Field(object, IDC_NET3_ALERT1_ADDRESS)), L"alerts.for.the.first@example.com");
    EXPECT_EQ(Text(Field(object, IDC_NET3_ALERT2_NAME)), L"Desk");
    EXPECT_EQ(Text(Field(object, IDC_NET3_ALERT2_ADDRESS)), L"desk@example.org");
    const std::pair<int, bool> boxes[] = {
        {IDC_NET3_ALERT1_NO_PAPER, true},  {IDC_NET3_ALERT1_NEAR_EMPTY, true},  {IDC_NET3_ALERT1_JAM, true},
        {IDC_NET3_ALERT1_EMPTY, false},    {IDC_NET3_ALERT1_SERVICE, false},    {IDC_NET3_ALERT1_COVER_OPEN, false},
        {IDC_NET3_ALERT2_NO_PAPER, false}, {IDC_NET3_ALERT2_NEAR_EMPTY, false}, {IDC_NET3_ALERT2_JAM, false},
        {IDC_NET3_ALERT2_EMPTY, true},     {IDC_NET3_ALERT2_SERVICE, true},     {IDC_NET3_ALERT2_COVER_OPEN, true}};
    // Streaming the control id names the box whose state differs.
    for (auto [box, on] : boxes) EXPECT_EQ(Checked(object, box), on) << box;
    // The name lost its leading blanks, so the page differs from the device.
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(sheet, ID_APPLY_NOW)));
  });
}

TEST_P(Network3Page, RefusesAnAddressTheDeviceCannotUseWithTheFocusOnIt) {
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ASSERT_TRUE(ShowPage(sheet, object, ConfigPageId::Network3));
    struct Case {
      int field;
      std::wstring address;
    };
    // Each case puts a single bad address in one field. The last case checks that the second alert
    // is validated as well: its address has two '@'.
    const Case refused[] = {{IDC_NET3_ALERT1_ADDRESS, L"ab"},     {IDC_NET3_ALERT1_ADDRESS, L"@a"},
                            {IDC_NET3_ALERT1_ADDRESS, L"a@"},     {IDC_NET3_ALERT1_ADDRESS, L"a@@b"},
                            {IDC_NET3_ALERT1_ADDRESS, L".a@b"},   {IDC_NET3_ALERT1_ADDRESS, L"a.@b"},
                            {IDC_NET3_ALERT1_ADDRESS, L"a@.b"},   {IDC_NET3_ALERT1_ADDRESS, L"a@b."},
                            {IDC_NET3_ALERT1_ADDRESS, L"a..b@c"}, {IDC_NET3_ALERT2_ADDRESS, L"a@b@c"}};
    for (const Case& c : refused) {
      Retype(Field(object, c.field), c.address);
      const auto boxes = CollectMessages([&] { ui::click(sheet, ID_APPLY_NOW); });
      ASSERT_EQ(boxes.size(), 1u) << c.address;
      EXPECT_EQ(boxes[0].text, L"Invalid Format Input!");
      EXPECT_EQ(boxes[0].caption, L"Information");
      EXPECT_EQ(boxes[0].icon(), static_cast<UINT>(MB_ICONHAND));
      EXPECT_EQ(GetFocus(), Field(object, c.field)) << c.address;
      // A valid address goes back in before the next case, so each apply fails on one field only.
      Retype(Field(object, c.field), L"ok@example.org");
    }
    EXPECT_EQ(TextsTaken(), 0u);
    // What the rules let through goes out.
    for (const std::wstring good : {L"", L"a@b", L"a.b@c.d", L"a@c.d."}) {
      Retype(Field(object, IDC_NET3_ALERT1_ADDRESS), good);
      const auto boxes = CollectMessages([&] { EXPECT_TRUE(ui::click(sheet, ID_APPLY_NOW)) << good; });
      EXPECT_TRUE(boxes.empty()) << good;
      const Elements sent = TakeApplied();
      ASSERT_GE(sent.size(), 2u);
      // EMAIL1ADDRESS is second in table order, right after EMAIL1NAME. AnsiOf gives the narrow
      // form the element holds.
      EXPECT_EQ(sent[1], (Element{"EMAIL1ADDRESS", AnsiOf(good)}));
    }
  });
}

TEST_P(Network3Page, ApplySendsAllSixteenInTableOrderAndTheAddressRoundTrips) {
  // 30 characters split as 20 in block 12 from offset 38 plus 10 in block 14 from offset 6.
  const std::wstring thirty = L"someone.with.a.long@example.ab";  // 30 characters
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ASSERT_TRUE(ShowPage(sheet, object, ConfigPageId::Network3));
    Retype(Field(object, IDC_NET3_ALERT2_ADDRESS), thirty);
    // The first alert's jam box started checked, so this click sends EMAIL1JAM as OFF.
    ui::click(Field(object, IDC_NET3_ALERT1_JAM));  // off now
    ui::click(sheet, IDOK);
  });
  // Order: both names and addresses first, then the six options of alert 1, then the six of alert
  // 2.
  EXPECT_EQ(TakeApplied(), (Elements{{"EMAIL1NAME", "Office"},
                                     {"EMAIL1ADDRESS", "alerts.for.the.first@example.com"},
                                     {"EMAIL2NAME", "Desk"},
                                     {"EMAIL2ADDRESS", "someone.with.a.long@example.ab"},
                                     {"EMAIL1LOWTONER", "ON"},
                                     {"EMAIL1NOTONER", "OFF"},
                                     {"EMAIL1NOPAPER", "ON"},
                                     {"EMAIL1JAM", "OFF"},
                                     {"EMAIL1DOOROPEN", "OFF"},
                                     {"EMAIL1SC", "OFF"},
                                     {"EMAIL2LOWTONER", "OFF"},
                                     {"EMAIL2NOTONER", "ON"},
                                     {"EMAIL2NOPAPER", "OFF"},
                                     {"EMAIL2JAM", "OFF"},
                                     {"EMAIL2DOOROPEN", "ON"},
                                     {"EMAIL2SC", "ON"}}));
  // The record holds the address split 20 + 10, as the device does.
  BYTE block12[kDeviceBlockSize] = {}, block14[kDeviceBlockSize] = {};
  CopyBlockSlot(12, block12);
  CopyBlockSlot(14, block14);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&block12[38]), 20), "someone.with.a.long@");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&block14[6]), 11), std::string("example.ab\0", 11));
  // Offset 16 is 6 + 10, the byte just after the address's tail, so the stored address ends there.
  EXPECT_EQ(device->block(14)[16], 0);
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ASSERT_TRUE(ShowPage(sheet, object, ConfigPageId::Network3));
    EXPECT_EQ(Text(Field(object, IDC_NET3_ALERT2_ADDRESS)), thirty);
    EXPECT_FALSE(Checked(object, IDC_NET3_ALERT1_JAM));
    // The device now holds what the page shows.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(sheet, ID_APPLY_NOW)));
  });
}

INSTANTIATE_TEST_SUITE_P(Links, Network3Page, ::testing::Values(Link::Network, Link::Usb), LinkName);

}  // namespace
}  // namespace configtest
