// The Network 1 page against the simulated device, over the network and
// over USB: the information rows, the address sets by DHCP and DNS method,
// the addresses a device cannot take, the checks on what is sent, the
// group's text with the restart notice, and the Wi-Fi Direct texts.
#include "config_fixture.h"

#include <win/commctrl.h>

#include <cstring>

namespace configtest {
namespace {

// Tests the Network 1 page over both links with a wireless device, and over the network alone
// without one. PrepareDevice fills blocks 4 to 90 before the device serves. PutAddress writes four
// octets at an offset, and HostOrder packs them with the first octet highest, the form
// IPM_GETADDRESS returns. That way Address (the control) and DeviceAddress (the live block)
// compare as plain DWORDs. Each test drives the page inside RunSheet, then checks what was sent
// with TakeApplied or what the device kept with DeviceAddress.
void PutAddress(devsim::Block& b, int at, std::array<std::uint8_t, 4> a) { std::memcpy(&b[at], a.data(), 4); }
DWORD HostOrder(BYTE a, BYTE b, BYTE c, BYTE d) { return (DWORD{a} << 24) | (b << 16) | (c << 8) | d; }

class Network1Page : public ConfigTest {
 protected:
  // The simulated device has Wi-Fi only when Wireless() says so, and the subclass further down
  // turns it off.
  devsim::Profile DeviceProfile() const override {
    devsim::Profile profile;
    profile.wifi = Wireless();
    return profile;
  }
  virtual bool Wireless() const { return true; }
  void PrepareDevice(devsim::Device& dev) override {
    // With DHCP on, the page shows the DHCP-assigned address from byte 48 in the greyed IP field.
    dev.editBlock(4, [](devsim::Block& b) {
      b[63] = 1;  // DHCP on
      PutAddress(b, 48, {10, 0, 0, 50});
      PutAddress(b, 52, {255, 255, 255, 0});
    });
    dev.editBlock(5, [](devsim::Block& b) {
      b[8] = 120, b[9] = 0;  // USB time-out 120 s: shown as 60
      // The time-out is stored low byte first: 44 + 1 × 256 = 300, sent as NETWORKTIMEOUT 300.
      b[6] = 44, b[7] = 1;   // network time-out 300 s
      PutAddress(b, 10, {10, 0, 0, 1});
      // Byte 58 of block 5 is the wireless switch, sent as WIFIACTIVATED ON.
      b[58] = 1;
    });
    // This is the manual address set. Its IP address at byte 10 replaces the DHCP one when DHCP is
    // turned off.
    dev.editBlock(6, [](devsim::Block& b) {
      PutAddress(b, 10, {192, 168, 1, 20});
      PutAddress(b, 14, {255, 255, 255, 0});
      PutAddress(b, 18, {192, 168, 1, 1});
      PutAddress(b, 22, {192, 168, 1, 53});
    });
    // The Wi-Fi Direct SSID takes up to 32 bytes from byte 13 and is sent as WIFIDIRECTSSID.
    dev.editBlock(90, [](devsim::Block& b) {
      std::memset(&b[13], 0, 32);
      std::memcpy(&b[13], "DIRECT-office", 13);
      b[45] = 0;
    });
    dev.editBlock(7, [](devsim::Block& b) {
      b[57] = 0;  // no fixed USB port
      b[56] = 0;  // manual DNS
      std::memset(&b[5], 0, 32);
      std::memcpy(&b[5], "office.example", 14);
    });
    dev.editBlock(45, [](devsim::Block& b) {
      b[39] = 0;
      std::memset(&b[40], 0, 16);
    });
    // The Wi-Fi Direct password starts at byte 20 and is sent as WIFIDIRECTPASSWORD.
    dev.editBlock(69, [](devsim::Block& b) {
      std::memset(&b[20], 0, 32);
      std::memcpy(&b[20], "direct-pass", 11);
    });
  }
  static HWND Field(CCfgPrinterSheet& sheet, int id) { return Control(sheet, ConfigPageId::Network1, id); }
  // The IP control writes its address into `a`; an empty control leaves it at 0.
  static DWORD Address(CCfgPrinterSheet& sheet, int id) {
    DWORD a = 0;
    SendMessageW(Field(sheet, id), IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&a));
    return a;
  }
  // An address as the device holds it (its address follows where it listens).
  DWORD DeviceAddress(std::uint8_t block, int at) const {
    // This reads the device's current block, so after a send it shows what the device kept, not
    // the monitor's copy.
    const devsim::Block b = device->block(block);
    return HostOrder(b[at], b[at + 1], b[at + 2], b[at + 3]);
  }
};

TEST_P(Network1Page, ShowsTheDeviceAndSwapsTheAddressSetsWithDhcp) {
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ASSERT_TRUE(ShowPage(sheet, object, ConfigPageId::Network1));
    const std::wstring dump = ui::dump(Field(object, IDC_NET1_INFO));
    EXPECT_NE(dump.find(L"192.168.19.1"), std::wstring::npos) << dump;
    EXPECT_NE(dump.find(L"Ethernet"), std::wstring::npos);
    // A stored USB time-out of 120 s selects index 1, which is shown as 60.
    EXPECT_EQ(SendMessageW(Field(object, IDC_NET1_USB_TIMEOUT), CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(Address(object, IDC_NET1_IP), DeviceAddress(4, 48));
    EXPECT_FALSE(IsWindowEnabled(Field(object, IDC_NET1_IP)));
    // Turning DHCP off swaps in block 6's address and enables the field. Turning it back on
    // restores the DHCP address.
    ui::userChoose(Field(object, IDC_NET1_DHCP), 0);
    EXPECT_EQ(Address(object, IDC_NET1_IP), DeviceAddress(6, 10));
    EXPECT_TRUE(IsWindowEnabled(Field(object, IDC_NET1_IP)));
    ui::userChoose(Field(object, IDC_NET1_DHCP), 1);
    EXPECT_EQ(Address(object, IDC_NET1_IP), DeviceAddress(4, 48));
  });
}

// OK with nothing changed still sends the whole group. With DHCP on, no address, mask or gateway
// element goes out.
TEST_P(Network1Page, ApplyWithDhcpSendsNoAddressTellsOfTheRestartAndCloses) {
  std::vector<ui::MessageBoxInfo> boxes;
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ASSERT_TRUE(ShowPage(sheet, object, ConfigPageId::Network1));
    boxes = CollectMessages([&] { ui::click(sheet, IDOK); });
  });
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, L"The settings will become effective after restart of the printer.");
  EXPECT_EQ(SheetWindowHandle, nullptr);
  EXPECT_EQ(TakeApplied(), (Elements{{"DHCP", "ON"},
                                     {"DNSSET", "MANUAL"},
                                     {"USBTIMEOUT", "60"},
                                     {"NETWORKTIMEOUT", "300"},
                                     {"USBSERFLAG", "OFF"},
                                     {"WIFIACTIVATED", "ON"},
                                     {"ETHERNETSPEED", "AUTO"},
                                     {"WIFIDIRECTSSID", "DIRECT-office"},
                                     {"WIFIDIRECTPASSWORD", "direct-pass"},
                                     {"WIFITYPE", "24GHZ"}}));
}

TEST_P(Network1Page, AnAddressADeviceCannotTakeIsPutBackAndNotSent) {
  const DWORD stored = DeviceAddress(6, 10);
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ASSERT_TRUE(ShowPage(sheet, object, ConfigPageId::Network1));
    ui::userChoose(Field(object, IDC_NET1_DHCP), 0);
    SendMessageW(Field(object, IDC_NET1_IP), IPM_SETADDRESS, 0, static_cast<LPARAM>(HostOrder(127, 0, 0, 1)));
    SendMessageW(Field(object, IDC_NET1_MASK), IPM_SETADDRESS, 0, 0);
    CollectMessages([&] { ui::click(sheet, IDOK); });
  });
  const Elements sent = TakeApplied();
  // The loopback address is put back rather than sent, while the zero mask goes out as 0.0.0.0.
  EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](const Element& e) { return e.first == "IPADDR"; }), 0);
  EXPECT_NE(std::find(sent.begin(), sent.end(), Element{"SUBNETMASK", "0.0.0.0"}), sent.end());
  // The device keeps its stored manual address.
  EXPECT_EQ(DeviceAddress(6, 10), stored);
}

TEST_P(Network1Page, RefusesAManualDomainOrPasswordTheDeviceCannotUse) {
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ASSERT_TRUE(ShowPage(sheet, object, ConfigPageId::Network1));
    struct Case {
      int field;
      std::wstring text;
    };
    // The cases are a domain with an empty label, a domain starting with a dot, passwords of 7 and
    // 33 characters, and an SSID with a non-ASCII character.
    const Case cases[] = {{IDC_NET1_DOMAIN, L"a..b"},
                          {IDC_NET1_DOMAIN, L".a"},
                          {IDC_NET1_PASSWORD, L"7 chars"},
                          {IDC_NET1_PASSWORD, std::wstring(33, L'p')},
                          {IDC_NET1_SSID, L"caf\u00e9"}};
    for (const Case& c : cases) {
      const std::wstring before = Text(Field(object, c.field));
      Paste(Field(object, c.field), c.text);
      const auto boxes = CollectMessages([&] { ui::click(sheet, ID_APPLY_NOW); });
      ASSERT_EQ(boxes.size(), 1u) << c.text.size();
      EXPECT_EQ(boxes[0].text, L"Invalid Format Input!");
      EXPECT_EQ(GetFocus(), Field(object, c.field));
      Paste(Field(object, c.field), before);
    }
    EXPECT_EQ(TextsTaken(), 0u);
    // An empty domain passes the checks and is sent as an empty DNSDOMAINNAME.
    Paste(Field(object, IDC_NET1_DOMAIN), L"");
    Paste(Field(object, IDC_NET1_SSID), std::wstring(32, L's'));
    CollectMessages([&] { ui::click(sheet, IDOK); });
  });
  const Elements sent = TakeApplied();
  EXPECT_NE(std::find(sent.begin(), sent.end(), Element{"DNSDOMAINNAME", ""}), sent.end());
  // A 32-character SSID goes out whole.
  EXPECT_NE(std::find(sent.begin(), sent.end(), Element{"WIFIDIRECTSSID", std::string(32, 's')}), sent.end());
}

INSTANTIATE_TEST_SUITE_P(Links, Network1Page, ::testing::Values(Link::Network, Link::Usb), LinkName);

class Network1PageWithoutWireless : public Network1Page {
 protected:
  // Without wireless, the device's profile has no Wi-Fi and the page greys its Wi-Fi Direct
  // fields.
  bool Wireless() const override { return false; }
};

TEST_P(Network1PageWithoutWireless, AGreyedPasswordNeverBlocksApplyAndIsNotSent) {
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ASSERT_TRUE(ShowPage(sheet, object, ConfigPageId::Network1));
    EXPECT_FALSE(IsWindowEnabled(Field(object, IDC_NET1_PASSWORD)));
    // The field is disabled, so its text is set directly. The check then has to skip it for OK to
    // succeed.
    SetWindowTextW(Field(object, IDC_NET1_PASSWORD), L"short");
    const auto boxes = CollectMessages([&] { ui::click(sheet, IDOK); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"The settings will become effective after restart of the printer.");
  });
  const Elements sent = TakeApplied();
  // No Wi-Fi Direct element is sent, yet WIFITYPE still goes out.
  for (const Element& e : sent) EXPECT_FALSE(e.first.starts_with("WIFIDIRECT")) << e.first;
  EXPECT_NE(std::find(sent.begin(), sent.end(), Element{"WIFITYPE", "24GHZ"}), sent.end());
}

// This suite runs over the network link only.
INSTANTIATE_TEST_SUITE_P(Links, Network1PageWithoutWireless, ::testing::Values(Link::Network), LinkName);

}  // namespace
}  // namespace configtest
