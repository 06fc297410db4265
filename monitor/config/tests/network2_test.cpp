// The Network 2 page against the simulated device, over the network and
// over USB: the SMTP and SNMP texts split over their blocks, the e-mail and
// server checks, the port's range, the group's text, IPsec only where the
// device offers it, and the round trip.
#include "config_fixture.h"

#include <cstring>

namespace configtest {
namespace {

// At 53 characters this is longer than the 50 bytes that block 68 holds from offset 6. Its last 3
// characters therefore go into block 69, and the page has to join the two blocks to show the whole
// name.
constexpr char kServer[] = "mail-gateway.for-the-whole-office.example-company.com";  // 53 characters

// Each test starts from a device seeded by PrepareDevice and runs once per link. The IPsec
// subclass changes only one profile switch, through IPsecOffered.
class Network2Page : public ConfigTest {
 protected:
  // Starts from a default profile and sets only accessProtection, so a subclass that overrides
  // IPsecOffered changes nothing else about the device.
  devsim::Profile DeviceProfile() const override {
    devsim::Profile profile;
    profile.accessProtection = IPsecOffered();  // block 1 byte 57 also shows IPsec
    return profile;
  }
  // By default IPsec is not offered, so the base tests expect the IPsec list hidden and no
  // IPSECACTIVATED element in what Apply sends.
  virtual bool IPsecOffered() const { return false; }
  void PrepareDevice(devsim::Device& dev) override {
    dev.editBlock(6, [](devsim::Block& b) {
      // The 1 here is the list index the first test expects, and the reason Apply sends SMTPAUTH.
      b[39] = 1;              // SMTP authentication
      // The port is stored low byte first: 25, 0 gives "25". After 65535 is applied, byte 40 holds
      // its low byte, 0xFF.
      b[40] = 25, b[41] = 0;  // port 25
      std::memset(&b[42], 0, 22);
      std::memcpy(&b[42], "admin", 5);  // the address goes on in block 42 all the same
    });
    dev.editBlock(42, [](devsim::Block& b) {
      std::memset(&b[6], 0, 42);
      std::memcpy(&b[6], "@example.com", 12);
    });
    // Exactly 50 bytes with no terminator, so the name fills this slot to its end and carries on
    // in block 69.
    dev.editBlock(68, [](devsim::Block& b) { std::memcpy(&b[6], kServer, 50); });
    dev.editBlock(69, [](devsim::Block& b) {
      std::memset(&b[6], 0, 14);
      // kServer + 50 is the 3-character tail. The 14 zeroed bytes end the text right after it.
      std::memcpy(&b[6], kServer + 50, 3);
    });
    dev.editBlock(9, [](devsim::Block& b) {
      std::memset(&b[5], 0, 47);
      // The leading blank is trimmed on display. The trimmed "public" then differs from the
      // device, which is why Apply starts enabled and why the round trip sends "public".
      std::memcpy(&b[5], " public", 7);
      // This text at offset 20 is what Apply sends as SMTPUSERNAME.
      std::memcpy(&b[20], "mailer", 6);
    });
    dev.editBlock(10, [](devsim::Block& b) {
      std::memset(&b[26], 0, 32);
      std::memcpy(&b[26], "secret", 6);
    });
    dev.editBlock(8, [](devsim::Block& b) {
      std::memset(&b[38], 0, 26);
      // This text is what Apply sends as SNMPIPADDR.
      std::memcpy(&b[38], "manager.example", 15);
    });
    // With IPsec offered, the list shows no selection (CB_GETCURSEL -1). With it hidden, the value
    // stays 7 after Apply.
    dev.editBlock(82, [](devsim::Block& b) { b[8] = 7; });  // IPsec out of range: no selection
  }
  static HWND Field(CCfgPrinterSheet& sheet, int id) { return Control(sheet, ConfigPageId::Network2, id); }
};

TEST_P(Network2Page, ShowsTheTextsJoinedFromTheirBlocks) {
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ASSERT_TRUE(ShowPage(sheet, object, ConfigPageId::Network2));
    EXPECT_EQ(Text(Field(object, IDC_NET2_SERVER)), AnsiWide(kServer));
    EXPECT_EQ(Text(Field(object, IDC_NET2_MAIL)), L"admin@example.com");
    EXPECT_EQ(Text(Field(object, IDC_NET2_COMMUNITY)), L"public");
    EXPECT_EQ(Text(Field(object, IDC_NET2_PORT)), L"25");
    EXPECT_EQ(Text(Field(object, IDC_NET2_PASSWORD)), L"secret");
    EXPECT_EQ(SendMessageW(Field(object, IDC_NET2_SMTP_AUTH), CB_GETCURSEL, 0, 0), 1);
    EXPECT_FALSE(IsWindowVisible(Field(object, IDC_NET2_IPSEC)));
    // The community's leading blank was dropped: the page differs from the device.
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(sheet, ID_APPLY_NOW)));
  });
}

TEST_P(Network2Page, RefusesAnAddressOrServerTheDeviceCannotUse) {
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ASSERT_TRUE(ShowPage(sheet, object, ConfigPageId::Network2));
    struct Case {
      int field;
      std::wstring text;
    };
    // Addresses need exactly one '@' with text on both sides, and no part may start or end with a
    // dot or contain two dots in a row. Server names are refused for a leading, trailing or
    // doubled dot, or a space.
    const Case cases[] = {{IDC_NET2_MAIL, L"@a"},         {IDC_NET2_MAIL, L"a@"},     {IDC_NET2_MAIL, L"a@@b"},
                          {IDC_NET2_MAIL, L".a@b"},       {IDC_NET2_MAIL, L"a.@b"},   {IDC_NET2_MAIL, L"a@.b"},
                          {IDC_NET2_MAIL, L"a@b."},       {IDC_NET2_MAIL, L"a..b@c"}, {IDC_NET2_MAIL, L"ab"},
                          {IDC_NET2_SERVER, L"a..b"},     {IDC_NET2_SERVER, L".a"},   {IDC_NET2_SERVER, L"a."},
                          {IDC_NET2_SERVER, L"mail host"}};
    for (const Case& c : cases) {
      const std::wstring before = Text(Field(object, c.field));
      Paste(Field(object, c.field), c.text);
      const auto boxes = CollectMessages([&] { ui::click(sheet, ID_APPLY_NOW); });
      // Exactly one message box is expected per case. Streaming c.text names the case that failed.
      ASSERT_EQ(boxes.size(), 1u) << c.text;
      EXPECT_EQ(boxes[0].text, L"Invalid Format Input!");
      EXPECT_EQ(boxes[0].icon(), static_cast<UINT>(MB_ICONHAND));
      EXPECT_EQ(GetFocus(), Field(object, c.field)) << c.text;
      // Restoring the previous text keeps each later case to a single invalid field.
      Paste(Field(object, c.field), before);
    }
    EXPECT_EQ(TextsTaken(), 0u);
    // Allowed: labels with '-', '_' and ':'; dots inside the parts of an address.
    Paste(Field(object, IDC_NET2_SERVER), L"mail-1.ex_am:ple");
    Paste(Field(object, IDC_NET2_MAIL), L"a.b@c.d");
    ui::click(sheet, ID_APPLY_NOW);
    const Elements sent = TakeApplied();
    // std::find is used instead of comparing the whole list, because only these two fields are
    // checked here.
    EXPECT_NE(std::find(sent.begin(), sent.end(), Element{"SMTPSERVERADDR", "mail-1.ex_am:ple"}), sent.end());
    EXPECT_NE(std::find(sent.begin(), sent.end(), Element{"SMTPADMINEMALADDR", "a.b@c.d"}), sent.end());
  });
}

TEST_P(Network2Page, ApplySendsTheGroupWithThePortInRangeAndTheTextsRoundTrip) {
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ASSERT_TRUE(ShowPage(sheet, object, ConfigPageId::Network2));
    // 99999 is out of range and is sent as 65535, the top of the port's range.
    Retype(Field(object, IDC_NET2_PORT), L"99999");
    ui::click(sheet, IDOK);
  });
  // Hidden, IPsec sends nothing.
  EXPECT_EQ(TakeApplied(), (Elements{{"SNMPCMMNAME", "public"},
                                     {"SNMPIPADDR", "manager.example"},
                                     {"SMTPAUTH", "SMTPAUTH"},
                                     {"SMTPSERVERADDR", kServer},
                                     {"SMTPPORTNO", "65535"},
                                     {"SMTPUSERNAME", "mailer"},
                                     {"SMTPPASSWORD", "secret"},
                                     {"SMTPADMINEMALADDR", "admin@example.com"}}));
  EXPECT_EQ(device->block(6)[40], 0xFF);
  // The hidden IPsec list sent nothing, so the device keeps the out-of-range 7.
  EXPECT_EQ(device->block(82)[8], 7);
  // A second sheet re-reads the device. Apply now starts disabled, because the device holds what
  // the page shows, including the trimmed community.
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ASSERT_TRUE(ShowPage(sheet, object, ConfigPageId::Network2));
    EXPECT_EQ(Text(Field(object, IDC_NET2_PORT)), L"65535");
    EXPECT_EQ(Text(Field(object, IDC_NET2_SERVER)), AnsiWide(kServer));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(sheet, ID_APPLY_NOW)));
    // The spin holds the port within its range.
    ClickSpin(Field(object, IDC_NET2_PORT_SPIN), true);
    EXPECT_EQ(Text(Field(object, IDC_NET2_PORT)), L"65535");
    // Traced: 0 is below the range, and one click down yields 1, not -1, so the spin brings the
    // value back into range.
    Retype(Field(object, IDC_NET2_PORT), L"0");
    ClickSpin(Field(object, IDC_NET2_PORT_SPIN), false);
    EXPECT_EQ(Text(Field(object, IDC_NET2_PORT)), L"1");
  });
}

INSTANTIATE_TEST_SUITE_P(Links, Network2Page, ::testing::Values(Link::Network, Link::Usb), LinkName);

class Network2PageWithIPsec : public Network2Page {
 protected:
  bool IPsecOffered() const override { return true; }
};

// IPsec starts with no selection because of the 7 in block 82. Choosing index 1 sends ON and
// writes 1 back to byte 8.
TEST_P(Network2PageWithIPsec, ShowsAndSendsIPsec) {
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ASSERT_TRUE(ShowPage(sheet, object, ConfigPageId::Network2));
    EXPECT_TRUE(IsWindowVisible(Field(object, IDC_NET2_IPSEC)));
    EXPECT_EQ(SendMessageW(Field(object, IDC_NET2_IPSEC), CB_GETCURSEL, 0, 0), -1);
    ui::userChoose(Field(object, IDC_NET2_IPSEC), 1);
    ui::click(sheet, IDOK);
  });
  const Elements sent = TakeApplied();
  // Nine is the eight elements of the base group plus IPSECACTIVATED, which comes last.
  ASSERT_EQ(sent.size(), 9u);
  EXPECT_EQ(sent.back(), (Element{"IPSECACTIVATED", "ON"}));
  EXPECT_EQ(device->block(82)[8], 1);
}

INSTANTIATE_TEST_SUITE_P(Links, Network2PageWithIPsec, ::testing::Values(Link::Network), LinkName);

}  // namespace
}  // namespace configtest
