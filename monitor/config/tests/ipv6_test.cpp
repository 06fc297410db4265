// The IPv6 page against the simulated device, over the network and over
// USB: the device's addresses, the DNS texts of each method, the prefix and
// character checks on what is sent, the group's text, the restart notice
// that closes the sheet, and the round trip.
#include "config_fixture.h"

#include <cstring>

namespace configtest {
namespace {

// Tests the IPv6 page over each link against a device whose blocks 73 to 85 hold the address and
// DNS texts and whose block 82 holds the switches and the prefix. PutText copies a text from byte
// 6 of a block without its terminator, so PrepareDevice clears that field before writing it. Each
// test opens the sheet with RunSheet, chooses the IPv6 tab with ShowPage and reads or drives the
// controls through Field and Selection. After the sheet ends, TakeApplied returns what the device
// applied.
void PutText(devsim::Block& b, const char* text) { std::memcpy(&b[6], text, std::strlen(text)); }

class IPv6Page : public ConfigTest {
 protected:
  void PrepareDevice(devsim::Device& dev) override {
    // The tests below show 73 in the DHCP address, 75 as the router, 76 as the link-local address,
    // 77 in the manual address, 78 sent as IPV6GATEWAY, 79 as the automatic primary DNS, 81 as the
    // automatic domain, and 83 and 84 sent as the manual DNS servers.
    const std::pair<int, const char*> texts[] = {{73, "2001:db8::10"}, {74, "2001:db8::2a0:1"}, {75, "fe80::1"},
                                                 {76, "fe80::2a0:1"},  {77, "2001:db8::5"},     {78, "2001:db8::1"},
                                                 {79, "2001:db8::53"}, {80, "2001:db8::54"},    {81, "auto.example"},
                                                 {83, "fd00::53"},     {84, "fd00::54"},        {85, "manual.example"}};
    // The init-capture gives each lambda its own copy of the pointer to a string literal, which
    // outlives the edit.
    for (auto [block, text] : texts)
      dev.editBlock(static_cast<std::uint8_t>(block), [text = text](devsim::Block& b) {
        // Bytes 6 through 63 are cleared so that nothing of the old content trails after a shorter
        // text.
        std::memset(&b[6], 0, 58);
        PutText(b, text);
      });
    // With automatic DNS on, the page opens with index 1 in the DNS method list, as the first test
    // checks.
    dev.editBlock(82, [](devsim::Block& b) {
      b[5] = 1;   // DHCPv6 on
      b[6] = 64;  // prefix
      b[7] = 1;   // IPv6 on
      b[9] = 1;   // automatic DNS
    });
  }
  static HWND Field(CCfgPrinterSheet& sheet, int id) { return Control(sheet, ConfigPageId::IPv6, id); }
  // Returns the selected index of a list, or CB_ERR (-1) when nothing is selected.
  static int Selection(CCfgPrinterSheet& sheet, int id) {
    return static_cast<int>(SendMessageW(Field(sheet, id), CB_GETCURSEL, 0, 0));
  }
  // Pasted text passes no key filter.
};

// The page matches the device when it opens, so Apply starts disabled and turns on only while a
// choice differs from the device.
TEST_P(IPv6Page, ShowsTheDevicesAddressesAndTheDnsTextsOfEachMethod) {
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ASSERT_TRUE(ShowPage(sheet, object, ConfigPageId::IPv6));
    EXPECT_EQ(Text(Field(object, IDC_IPV6_DHCP_ADDRESS)), L"2001:db8::10");
    EXPECT_EQ(Text(Field(object, IDC_IPV6_ROUTER)), L"fe80::1");
    EXPECT_EQ(Text(Field(object, IDC_IPV6_LINK_LOCAL_ADDRESS)), L"fe80::2a0:1");
    EXPECT_EQ(Text(Field(object, IDC_IPV6_MANUAL_ADDRESS)), L"2001:db8::5");
    EXPECT_EQ(Text(Field(object, IDC_IPV6_PREFIX)), L"64");
    EXPECT_EQ(Selection(object, IDC_IPV6_DNS_METHOD), 1);
    EXPECT_EQ(Text(Field(object, IDC_IPV6_DOMAIN)), L"auto.example");
    EXPECT_FALSE(IsWindowEnabled(Field(object, IDC_IPV6_PRIMARY_DNS)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(sheet, ID_APPLY_NOW)));
    // Manual DNS shows the device's manual texts, dropping what was typed.
    ui::userChoose(Field(object, IDC_IPV6_DNS_METHOD), 0);
    EXPECT_EQ(Text(Field(object, IDC_IPV6_PRIMARY_DNS)), L"fd00::53");
    EXPECT_TRUE(IsWindowEnabled(Field(object, IDC_IPV6_PRIMARY_DNS)));
    // Manual DNS differs from the device's automatic method, so the page now counts as changed.
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(sheet, ID_APPLY_NOW)));
    ui::userChoose(Field(object, IDC_IPV6_DNS_METHOD), 1);
    EXPECT_EQ(Text(Field(object, IDC_IPV6_PRIMARY_DNS)), L"2001:db8::53");
    // Going back to the device's method clears the change and disables Apply again.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(sheet, ID_APPLY_NOW)));
    // IPv6 off greys the manual address, keeping its text.
    ui::userChoose(Field(object, IDC_IPV6_ENABLE), 0);
    EXPECT_FALSE(IsWindowEnabled(Field(object, IDC_IPV6_MANUAL_ADDRESS)));
    EXPECT_EQ(Text(Field(object, IDC_IPV6_MANUAL_ADDRESS)), L"2001:db8::5");
  });
}

// Pasting puts each text in the field unfiltered, so only the check made on Apply can refuse it.
TEST_P(IPv6Page, RefusesWhatItWouldSendWithTheFocusOnTheField) {
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ASSERT_TRUE(ShowPage(sheet, object, ConfigPageId::IPv6));
    ui::userChoose(Field(object, IDC_IPV6_DNS_METHOD), 0);
    struct Case {
      int field;
      std::wstring text;
      std::wstring message;
      UINT icon;
    };
    const std::wstring invalid = L"Invalid Format Input!", prefix = L"Prefix length is out of range.";
    // An empty prefix fails the range check, like 129 does. The prefix message carries no icon,
    // while a format error shows the hand icon.
    const Case cases[] = {{IDC_IPV6_PREFIX, L"129", prefix, 0},
                          {IDC_IPV6_PREFIX, L"", prefix, 0},
                          {IDC_IPV6_DOMAIN, L"a b", invalid, MB_ICONHAND},
                          {IDC_IPV6_DOMAIN, L"a/b", invalid, MB_ICONHAND},
                          {IDC_IPV6_PRIMARY_DNS, L"192.168.1.1", invalid, MB_ICONHAND},
                          {IDC_IPV6_SECONDARY_DNS, L"fd00::g", invalid, MB_ICONHAND}};
    for (const Case& c : cases) {
      // The old text is restored after each case, so each Apply meets only one bad field.
      const std::wstring before = Text(Field(object, c.field));
      Paste(Field(object, c.field), c.text);
      EXPECT_EQ(Text(Field(object, c.field)), c.text);
      const auto boxes = CollectMessages([&] { ui::click(sheet, ID_APPLY_NOW); });
      ASSERT_EQ(boxes.size(), 1u) << c.text;
      EXPECT_EQ(boxes[0].text, c.message) << c.text;
      EXPECT_EQ(boxes[0].caption, L"Information");
      EXPECT_EQ(boxes[0].icon(), c.icon) << c.text;
      EXPECT_EQ(GetFocus(), Field(object, c.field)) << c.text;
      Paste(Field(object, c.field), before);
    }
    // Refused texts reach the device neither as settings nor as refused texts.
    EXPECT_EQ(TextsTaken(), 0u);
    // With IPv6 off, neither the address nor its prefix is sent, so neither is checked.
    Paste(Field(object, IDC_IPV6_PREFIX), L"200");
    // With IPv6 off and automatic DNS selected, the prefix of 200 is skipped by the checks, so the
    // restart notice is the only box.
    ui::userChoose(Field(object, IDC_IPV6_ENABLE), 0);
    ui::userChoose(Field(object, IDC_IPV6_DNS_METHOD), 1);
    const auto boxes = CollectMessages([&] { ui::click(sheet, ID_APPLY_NOW); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"The settings will become effective after restart of the printer.");
    EXPECT_EQ(boxes[0].icon(), static_cast<UINT>(MB_ICONEXCLAMATION));
  });
  // Only three elements go out. The manual address, prefix, gateway and DNS texts are all left out
  // when IPv6 is off and DNS is automatic.
  EXPECT_EQ(TakeApplied(), (Elements{{"IPV6DHCP", "ON"}, {"IPV6ACTIVIVATED", "OFF"}, {"IPV6DNSMETHOD", "AUTO"}}));
  // Accepting the restart notice closes the sheet, which clears the sheet's global handle.
  EXPECT_EQ(SheetWindowHandle, nullptr);
}

TEST_P(IPv6Page, ApplySendsTheGroupTellsOfTheRestartClosesTheSheetAndRoundTrips) {
  std::vector<ui::MessageBoxInfo> boxes;
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ASSERT_TRUE(ShowPage(sheet, object, ConfigPageId::IPv6));
    ui::userChoose(Field(object, IDC_IPV6_DNS_METHOD), 0);
    Retype(Field(object, IDC_IPV6_MANUAL_ADDRESS), L"2001:db8::77");
    Retype(Field(object, IDC_IPV6_PREFIX), L"48");
    Retype(Field(object, IDC_IPV6_DOMAIN), L"office.example");
    boxes = CollectMessages([&] { ui::click(sheet, ID_APPLY_NOW); });
  });
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, L"The settings will become effective after restart of the printer.");
  // The gateway and the manual DNS servers were not touched, but they go out with the device's
  // values from blocks 78, 83 and 84.
  EXPECT_EQ(TakeApplied(), (Elements{{"IPV6DHCP", "ON"},
                                     {"MANUALADDRESS", "2001:db8::77"},
                                     {"PREFIXLENGTH", "48"},
                                     {"IPV6GATEWAY", "2001:db8::1"},
                                     {"IPV6ACTIVIVATED", "ON"},
                                     {"IPV6DNSMETHOD", "MANUAL"},
                                     {"IPV6MANAULPRIMARYDNS", "fd00::53"},
                                     {"IPV6MANUALSECONDARYDNS", "fd00::54"},
                                     {"IPV6MANUALDOMAINNAME", "office.example"}}));
  EXPECT_EQ(SheetWindowHandle, nullptr);
  // The page reads the device again, so the sent values come back. Apply is disabled because the
  // page equals the device.
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ASSERT_TRUE(ShowPage(sheet, object, ConfigPageId::IPv6));
    EXPECT_EQ(Text(Field(object, IDC_IPV6_MANUAL_ADDRESS)), L"2001:db8::77");
    EXPECT_EQ(Text(Field(object, IDC_IPV6_PREFIX)), L"48");
    EXPECT_EQ(Selection(object, IDC_IPV6_DNS_METHOD), 0);
    EXPECT_EQ(Text(Field(object, IDC_IPV6_DOMAIN)), L"office.example");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(sheet, ID_APPLY_NOW)));
  });
}

TEST_P(IPv6Page, APrefixAboveTheRangeShowsEmptyAndMarksThePage) {
  // This edit comes after SetUp's read, so the page can show it only because choosing the tab
  // reads the blocks again.
  device->editBlock(82, [](devsim::Block& b) { b[6] = 200; });
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ASSERT_TRUE(ShowPage(sheet, object, ConfigPageId::IPv6));
    // A prefix above the range shows as an empty field. The empty text differs from the device's
    // byte, so the page counts as changed.
    EXPECT_EQ(Text(Field(object, IDC_IPV6_PREFIX)), L"");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(sheet, ID_APPLY_NOW)));
  });
}

// Every test runs once over the network and once over USB, named by LinkName.
INSTANTIATE_TEST_SUITE_P(Links, IPv6Page, ::testing::Values(Link::Network, Link::Usb), LinkName);

}  // namespace
}  // namespace configtest
