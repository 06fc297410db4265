// The Wireless page against the simulated device, over the network and over
// USB: the interface's state, the settings by authentication and
// encryption, the checks on what is sent, the group's text and its round
// trip, and a device set up by WPS that is shown greyed and sent nothing.
#include "config_fixture.h"

#include <cstring>

namespace configtest {
namespace {

// Its 21 characters fill block 87 from byte 42; the 22 zeroed bytes there leave a zero at byte 63,
// the block's last.
constexpr char kPassphrase[] = "correct horse battery";

// Fixture for the Wireless page: a device profile with Wi-Fi, and blocks 5 and 86 to 88 written by
// PrepareDevice, so every test starts from the same interface and settings.
class WirelessPage : public ConfigTest {
 protected:
  devsim::Profile DeviceProfile() const override {
    devsim::Profile profile;
    profile.wifi = true;
    return profile;
  }
  // Written to block 87, byte 5; it is 0 here, and the WPS fixture below overrides it with 1 to
  // get the greyed page that sends nothing.
  virtual BYTE ConfigMethod() const { return 0; }
  void PrepareDevice(devsim::Device& dev) override {
    dev.editBlock(5, [](devsim::Block& b) { b[58] = 1; });
    dev.editBlock(86, [](devsim::Block& b) {
      const BYTE mac[] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x5A};
      std::memcpy(&b[5], mac, 6);
      b[11] = 0;  // infrastructure
      // The whole 32-byte SSID field is zeroed first, so no byte after "office" is left over from
      // earlier data.
      std::memset(&b[12], 0, 32);
      std::memcpy(&b[12], "office", 6);
      b[44] = 0, b[45] = 80, b[46] = 2;
    });
    dev.editBlock(87, [this](devsim::Block& b) {
      b[5] = ConfigMethod();
      std::memset(&b[6], 0, 32);
      std::memcpy(&b[6], "office", 6);
      b[38] = 0, b[39] = 6, b[40] = 2, b[41] = 2;  // WPA2-PSK with AES
      std::memset(&b[42], 0, 22);
      std::memcpy(&b[42], kPassphrase, 21);
    });
    dev.editBlock(88, [](devsim::Block& b) {
      std::memset(&b[5], 0, 40);
      b[45] = 0, b[46] = 0, b[47] = 0;
    });
  }
  static HWND Field(CCfgPrinterSheet& sheet, int id) { return Control(sheet, ConfigPageId::Wireless, id); }
  // Returns the text of a combo box's selected item, or an empty string when CB_GETCURSEL finds no
  // selection and returns CB_ERR (-1).
  static std::wstring Selected(CCfgPrinterSheet& sheet, int list) {
    const auto at = SendMessageW(Field(sheet, list), CB_GETCURSEL, 0, 0);
    if (at < 0) return L"";
    wchar_t text[64] = {};
    SendMessageW(Field(sheet, list), CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text));
    return text;
  }
};

TEST_P(WirelessPage, ShowsTheInterfaceAndTheSettingsOfItsAuthentication) {
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ASSERT_TRUE(ShowPage(sheet, object, ConfigPageId::Wireless));
    // The six bytes written at block 86, byte 5, shown as colon-separated hex.
    EXPECT_EQ(Text(Field(object, IDC_WL_MAC)), L"02:11:22:33:44:5A");
    EXPECT_EQ(Text(Field(object, IDC_WL_STATUS)), L"Connected");
    EXPECT_EQ(Text(Field(object, IDC_WL_SIGNAL)), L"80% Fair");
    EXPECT_EQ(Text(Field(object, IDC_WL_CHANNEL)), L"Unavailable");
    EXPECT_EQ(Selected(object, IDC_WL_AUTHENTICATION), L"WPA2-PSK");
    EXPECT_EQ(Selected(object, IDC_WL_ENCRYPTION), L"CCMP (AES)");
    // With WPA2-PSK selected, the encryption list offers a single entry.
    EXPECT_EQ(SendMessageW(Field(object, IDC_WL_ENCRYPTION), CB_GETCOUNT, 0, 0), 1);
    EXPECT_TRUE(IsWindowEnabled(Field(object, IDC_WL_WPA)));
    EXPECT_FALSE(IsWindowEnabled(Field(object, IDC_WL_WEP_KEY)));
    EXPECT_FALSE(IsWindowVisible(Field(object, IDC_WL_ADHOC_CHANNEL)));
    // Showing the data marked nothing.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(sheet, ID_APPLY_NOW)));
  });
}

TEST_P(WirelessPage, ChecksWhatItSendsAndNothingGreyed) {
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ASSERT_TRUE(ShowPage(sheet, object, ConfigPageId::Wireless));
    // A greyed WEP key that would not pass never blocks Apply.
    SetWindowTextW(Field(object, IDC_WL_WEP_KEY), L"xyz");
    struct Case {
      int field;
      std::wstring text;
    };
    // Each value breaks a different rule: a 7-character passphrase is too short; 64 characters
    // ending in 'g' are neither printable text of at most 63 nor 64 hex digits; and the SSID holds
    // a non-ASCII letter.
    const Case refused[] = {
        {IDC_WL_WPA, L"7chars!"}, {IDC_WL_WPA, std::wstring(63, L'a') + L"g"}, {IDC_WL_SSID, L"caf\u00e9"}};
    for (const Case& c : refused) {
      const std::wstring before = Text(Field(object, c.field));
      Paste(Field(object, c.field), c.text);
      const auto boxes = CollectMessages([&] { ui::click(sheet, ID_APPLY_NOW); });
      // The streamed length names the failing case, since the three texts differ in length (7, 64
      // and 4).
      ASSERT_EQ(boxes.size(), 1u) << c.text.size();
      EXPECT_EQ(boxes[0].text, L"Invalid Format Input!");
      EXPECT_EQ(boxes[0].icon(), static_cast<UINT>(MB_ICONHAND));
      // The refused field takes the focus, so the user lands on what to correct.
      EXPECT_EQ(GetFocus(), Field(object, c.field));
      // Restoring the field means the next case fails only on its own field.
      Paste(Field(object, c.field), before);
    }
    // After all three refusals no command text was taken, so a refused Apply sends nothing.
    EXPECT_EQ(TextsTaken(), 0u);
  });
}

TEST_P(WirelessPage, APassphraseOfPrintableTextOrSixtyFourHexDigitsGoesOut) {
  // The two edges of the accepted forms are 63 printable characters and exactly 64 hex digits,
  // each tried on a fresh sheet.
  for (const std::wstring& good : {std::wstring(63, L'~'), std::wstring(64, L'F')}) {
    RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
      ASSERT_TRUE(ShowPage(sheet, object, ConfigPageId::Wireless));
      Paste(Field(object, IDC_WL_WPA), good);
      const auto boxes = CollectMessages([&] { ui::click(sheet, IDOK); });
      EXPECT_TRUE(boxes.empty());
    });
    // Takes the elements that the OK click applied, once the sheet has closed.
    const Elements sent = TakeApplied();
    ASSERT_EQ(sent.size(), 6u);  // SSID, mode, authentication, encryption, passphrase, method
    // The passphrase goes out unchanged, in its ANSI form, under the keyword WPAPASS.
    EXPECT_EQ(sent[4], (Element{"WPAPASS", AnsiOf(good)}));
  }
}

// Each Wireless test runs once over the network and once over USB.
INSTANTIATE_TEST_SUITE_P(Links, WirelessPage, ::testing::Values(Link::Network, Link::Usb), LinkName);

class WirelessPageSetUpByWps : public WirelessPage {
 protected:
  // Marks the device as set up by WPS through block 87, byte 5.
  BYTE ConfigMethod() const override { return 1; }
};

TEST_P(WirelessPageSetUpByWps, ShowsTheSettingsGreyedAndSendsNothing) {
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ASSERT_TRUE(ShowPage(sheet, object, ConfigPageId::Wireless));
    EXPECT_EQ(Selected(object, IDC_WL_AUTHENTICATION), L"WPA2-PSK");
    EXPECT_FALSE(IsWindowEnabled(Field(object, IDC_WL_SSID)));
    EXPECT_FALSE(IsWindowEnabled(Field(object, IDC_WL_WPA)));
    // Pressing OK while every field is greyed must not send a command.
    ui::click(sheet, IDOK);
  });
  // Checked after the sheet has closed, when OK would already have sent anything it had.
  EXPECT_EQ(TextsTaken(), 0u);
}

// The WPS case runs over the network link only.
INSTANTIATE_TEST_SUITE_P(Links, WirelessPageSetUpByWps, ::testing::Values(Link::Network), LinkName);

}  // namespace
}  // namespace configtest
