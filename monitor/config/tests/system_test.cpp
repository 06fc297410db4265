// The System page against the simulated device, over the network and over
// USB: the values shown by the sleep-mode setting, the destination and the
// model, the exchange's checks, the group in table order and its round trip,
// values the page cannot show, the printer-language layout, the access-code
// list, the factory defaults and the portal address.
#include "config_fixture.h"
#include "stopped_process.h"

#include <AccessCode.h>
#include <AppSettings.h>
#include <TYVGDIPCL.h>

#include <platform/files.h>
#include <platform/window_manager.h>

#include <algorithm>
#include <csignal>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>

namespace configtest {
namespace {

// Number of the device's status block. Tests edit it on the simulated device and then read the
// program's copy through CopyBlockSlot, which changes only after the reader has fetched the block
// again.
constexpr std::uint8_t kStatus = 127;

// Fixture for the System page. Each run starts a simulated device seeded with known System values.
// Subclasses change only the destination and the sleep-mode byte, and each suite is run once per
// link it is instantiated with.
class SystemPage : public ConfigTest {
 protected:
  // The stem points into the test machine's directory. The Japan tests build the settings file's
  // path as this stem plus "INI".
  void SetUp() override {
    ProgramPathStem = CString((machine() / "TAVRIN.").wstring().c_str());
    ConfigTest::SetUp();
  }
  // The stem is cleared only after the base teardown has run.
  void TearDown() override {
    ConfigTest::TearDown();
    ProgramPathStem.Empty();
  }
  // The destination chosen by the subclass becomes the profile's brandCode. This gives 1 by
  // default, 2 in the Europe suite and 0 in the Japan suite.
  devsim::Profile DeviceProfile() const override {
    devsim::Profile profile;
    profile.brandCode = Destination();
    return profile;
  }
  virtual std::uint8_t Destination() const { return 1; }
  // Seeds blocks 1, 45, the status block and 5 before any sheet opens. The expectations in
  // ShowsTheDevicesValues are read straight from these bytes.
  void PrepareDevice(devsim::Device& dev) override {
    dev.editBlock(1, [this](devsim::Block& b) {
      // The sleep-mode byte comes from the subclass. It decides which entries the energy saver 2
      // list offers and the timer's upper bound.
      b[8] = SleepMode();
      b[48] = 1;               // auto continue on
      b[49] = 7;               // sub paper out of range: no selection, not sent
      b[50] = 0;               // blank pages: do not print
      b[51] = 1;               // energy saver 1 on
      b[52] = 2, b[53] = 100;  // energy saver 2 after the timer, 100 minutes
      b[56] = 3;               // German
      b[57] = 0;               // no access-code protection
      b[58] = 2;               // long edge
      b[59] = 0;
      // The copies are stored low byte first: 0x2C + 0x01 × 256 = 44 + 256 = 300, which the copies
      // field shows as "300".
      b[60] = 0x2C, b[61] = 0x01;  // 300 copies
    });
    dev.editBlock(45, [](devsim::Block& b) {
      // Read as a signed byte, 0xFE is -2. After the round trip the test expects 0xFD, which is
      // -3.
      b[5] = 0xFE;  // density -2
      const char comment[] = "Second floor";
      // std::end of the array includes the terminating NUL, so the NUL is copied along with the 12
      // letters.
      std::copy(std::begin(comment), std::end(comment), b.begin() + 6);
      b[38] = 1;
    });
    dev.editBlock(kStatus, [](devsim::Block& b) {
      b[51] = 1;  // printer languages offered
      b[53] = 1;  // stop printing when the toner ends
      b[54] = 1;  // ... a choice the device offers
    });
    dev.editBlock(5, [](devsim::Block& b) {
      // The NUL is copied as well. The access-code test answers "4321" to reach kAccessFirstCode,
      // so this code is one the device holds.
      const char code[] = "4321";
      std::copy(std::begin(code), std::end(code), b.begin() + 46);
    });
  }
  // Defaults to 1. The Europe suite overrides it with 0, and one test rewrites the byte to 2 on
  // the device itself.
  virtual std::uint8_t SleepMode() const { return 1; }

  // Looks up a control by id on the System page of the given sheet.
  static HWND Field(CCfgPrinterSheet& sheet, int id) { return Control(sheet, ConfigPageId::System, id); }
  // Returns CB_GETCURSEL, so the value is -1 whenever the list has no selection. Several tests
  // rely on this to show that a device value has no entry.
  static int Selection(CCfgPrinterSheet& sheet, int id) {
    return static_cast<int>(SendMessageW(Field(sheet, id), CB_GETCURSEL, 0, 0));
  }
  // Reads every item's text in list order, using the count the combo box reports.
  static std::vector<std::wstring> Entries(CCfgPrinterSheet& sheet, int list) {
    std::vector<std::wstring> items;
    const int count = static_cast<int>(SendMessageW(Field(sheet, list), CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      wchar_t text[64] = {};
      SendMessageW(Field(sheet, list), CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      items.emplace_back(text);
    }
    return items;
  }
  // Once the reader's status reads have brought a changed status byte in.
  static bool StatusShows(int byte, BYTE value) {
    return devsim::testing::eventually([&] {
      BYTE status[kDeviceBlockSize] = {};
      CopyBlockSlot(kStatus, status);
      return status[byte] == value;
    });
  }
  // The sheet's Apply button is enabled exactly when a page is marked modified. The tests use it
  // to see whether shown values differ from the device.
  static bool ApplyEnabled(HWND sheet) { return IsWindowEnabled(GetDlgItem(sheet, ID_APPLY_NOW)) != FALSE; }
};

TEST_P(SystemPage, ShowsTheDevicesValues) {
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ASSERT_TRUE(ShowPage(sheet, object, ConfigPageId::System));
    // The System page is the third tab, which ActivePage reports as 3.
    EXPECT_EQ(ActivePage, 3);
    EXPECT_EQ(SystemPageWindow.load(), object.Page(ConfigPageId::System)->m_hWnd);
    EXPECT_EQ(Selection(object, IDC_SYS_AUTO_CONTINUE), 1);
    EXPECT_EQ(Text(Field(object, IDC_SYS_COPIES)), L"300");
    // Byte 49 holds 7. No entry matches it, so the list has no selection.
    EXPECT_EQ(Selection(object, IDC_SYS_SUB_PAPER), -1);
    EXPECT_EQ(Selection(object, IDC_SYS_TWO_SIDED), 2);
    EXPECT_EQ(Entries(object, IDC_SYS_BLANK_PAGES), (std::vector<std::wstring>{L"Do not Print", L"Print"}));
    EXPECT_EQ(Selection(object, IDC_SYS_BLANK_PAGES), 0);
    EXPECT_EQ(Entries(object, IDC_SYS_ENERGY_SAVER2),
              (std::vector<std::wstring>{L"Off", L"30 seconds", L"1-240 minutes"}));
    // With sleep mode 1 and byte 52 = 2, the third entry is selected, and the timer shows byte 53
    // (100).
    EXPECT_EQ(Selection(object, IDC_SYS_ENERGY_SAVER2), 2);
    EXPECT_EQ(Text(Field(object, IDC_SYS_TIMER)), L"100");
    EXPECT_EQ(Text(Field(object, IDC_SYS_TIMER_LABEL)), L"Energy Saver Mode 2 Timer:\n(1-240 minutes)");
    EXPECT_TRUE(IsWindowEnabled(Field(object, IDC_SYS_TIMER)));
    const auto languages = Entries(object, IDC_SYS_LANGUAGE);
    ASSERT_EQ(languages.size(), 22u);
    EXPECT_EQ(languages.back(), L"Kazakh");
    EXPECT_EQ(languages[static_cast<std::size_t>(Selection(object, IDC_SYS_LANGUAGE))], L"German");
    EXPECT_EQ(Selection(object, IDC_SYS_LOW_HUMIDITY), 1);
    EXPECT_EQ(Text(Field(object, IDC_SYS_DENSITY)), L"-2");
    // Byte 57 = 0 selects the first entry, and with it the Change button is greyed.
    EXPECT_EQ(Selection(object, IDC_SYS_ACCESS_CODE), 0);
    EXPECT_FALSE(IsWindowEnabled(Field(object, IDC_SYS_CHANGE_ACCESS_CODE)));
    EXPECT_EQ(Selection(object, IDC_SYS_TONER_END), 1);
    EXPECT_TRUE(IsWindowEnabled(Field(object, IDC_SYS_TONER_END)));
    EXPECT_EQ(Text(Field(object, IDC_SYS_COMMENT)), L"Second floor");
    // The portal address belongs to one destination only.
    EXPECT_FALSE(IsWindowVisible(Field(object, IDC_SYS_PORTAL)));
    // Nothing shown differs from the device: the page is not modified.
    EXPECT_FALSE(ApplyEnabled(sheet));
    // Any user choice, even one that reselects the current entry, marks the page and enables
    // Apply.
    ui::userChoose(Field(object, IDC_SYS_LOW_HUMIDITY), 1);
    EXPECT_TRUE(ApplyEnabled(sheet));
  });
  // Closing the sheet clears the page's window handle.
  EXPECT_EQ(SystemPageWindow.load(), nullptr);
}

TEST_P(SystemPage, TheExchangeRefusesWhatItCannotTake) {
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ASSERT_TRUE(ShowPage(sheet, object, ConfigPageId::System));
    struct Case {
      int field;
      std::wstring text, message;
    };
    // Each case pairs a field and a typed text with the exact message Enter must raise.
    const Case cases[] = {
        {IDC_SYS_COPIES, L"0", L"Please enter an integer between 1 and 999."},
        {IDC_SYS_COPIES, L"", L"Please enter an integer."},
        {IDC_SYS_TIMER, L"", L"Please enter an integer."},
        {IDC_SYS_DENSITY, L"-", L"Please enter an integer."},
    };
    for (const Case& c : cases) {
      const std::wstring before = Text(Field(object, c.field));
      Retype(Field(object, c.field), c.text);
      ASSERT_EQ(Text(Field(object, c.field)), c.text);
      // Enter confirms with the focus still in the field.
      const auto boxes = CollectMessages([&] { ui::pressKey(VK_RETURN); });
      ASSERT_EQ(boxes.size(), 1u) << AnsiOf(c.text);
      EXPECT_EQ(boxes[0].text, c.message) << AnsiOf(c.text);
      EXPECT_EQ(GetFocus(), Field(object, c.field)) << AnsiOf(c.text);
      EXPECT_TRUE(IsWindowVisible(sheet));
      // Puts the earlier valid text back, so the next case starts from a page that passes its
      // checks.
      Paste(Field(object, c.field), before);
    }
    // None of the refused texts reached the device.
    EXPECT_EQ(TextsTaken(), 0u);
    // The comment takes no more than the device holds.
    Paste(Field(object, IDC_SYS_COMMENT), std::wstring(33, L'c'));
    // 33 characters are pasted and 32 are kept.
    EXPECT_EQ(Text(Field(object, IDC_SYS_COMMENT)), std::wstring(32, L'c'));
    // The digits-only fields undo a pasted text with letters; a fourth digit
    // does not fit; copies out of range become 1 when the field is left.
    Paste(Field(object, IDC_SYS_COPIES), L"12a");
    // The pasted text is rejected whole, and the field still shows the device's 300.
    EXPECT_EQ(Text(Field(object, IDC_SYS_COPIES)), L"300");
    Retype(Field(object, IDC_SYS_COPIES), L"1234");
    // The field takes three digits, so "1234" keeps "123".
    EXPECT_EQ(Text(Field(object, IDC_SYS_COPIES)), L"123");
    Retype(Field(object, IDC_SYS_COPIES), L"0");
    // Clicking another control moves the focus away from the copies field, and that is when 0
    // becomes 1.
    ui::click(Field(object, IDC_SYS_LOW_HUMIDITY));
    EXPECT_EQ(Text(Field(object, IDC_SYS_COPIES)), L"1");
    // A greyed timer is neither checked nor reachable.
    Retype(Field(object, IDC_SYS_TIMER), L"");
    ui::userChoose(Field(object, IDC_SYS_ENERGY_SAVER2), 0);
    EXPECT_FALSE(IsWindowEnabled(Field(object, IDC_SYS_TIMER)));
    const auto boxes = CollectMessages([&] { ui::click(sheet, IDOK); });
    EXPECT_TRUE(boxes.empty());
  });
  const Elements sent = TakeApplied();
  EXPECT_NE(std::find(sent.begin(), sent.end(), Element{"POWERSAVETIMER", "1"}), sent.end());
  EXPECT_NE(std::find(sent.begin(), sent.end(), Element{"POWERSAVE", "OFF"}), sent.end());
}

TEST_P(SystemPage, ApplySendsTheGroupInTableOrderAndTheValuesRoundTrip) {
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ASSERT_TRUE(ShowPage(sheet, object, ConfigPageId::System));
    Paste(Field(object, IDC_SYS_COMMENT), L"Lobby");
    Retype(Field(object, IDC_SYS_COPIES), L"12");
    Retype(Field(object, IDC_SYS_DENSITY), L"-5");
    // Index 21 is the last of the 22 entries.
    ui::userChoose(Field(object, IDC_SYS_LANGUAGE), 21);  // Kazakh
    ui::userChoose(Field(object, IDC_SYS_TONER_END), 0);
    // Confirmed with Enter, the timer never left its field: held to 240 all the same.
    Retype(Field(object, IDC_SYS_TIMER), L"999");
    ui::pressKey(VK_RETURN);
  });
  // The comment leads the group and the options follow in table order. The density typed as -5 is
  // sent as -3, and the 999 timer as 240.
  EXPECT_EQ(TakeApplied(), (Elements{{"MACHINECOMMENT", "Lobby"},
                                     {"AUTOCONTINUE", "ON"},
                                     {"COPIES", "12"},
                                     {"2SIDEDPRINT", "LONGEDGE"},
                                     {"BLANKPAGES", "OFF"},
                                     {"LOWPOWERSTANDBY", "ON"},
                                     {"POWERSAVE", "ON"},
                                     {"POWERSAVETIMER", "240"},
                                     {"PRINTPSERR", "OFF"},
                                     {"LANGUAGE", "KAZAKH"},
                                     {"LOWHUMIDITY", "ON"},
                                     {"ADJUSTIMAGEDENSITY", "-3"},
                                     {"ACCESSCODE", "OFF"},
                                     {"TONERENDSETTING", "CONTINUEPRINTING"}}));
  BYTE block45[kDeviceBlockSize] = {};
  CopyBlockSlot(45, block45);
  // 0xFD is -3 as a signed byte. Both the program's copy and the device's block hold it.
  EXPECT_EQ(block45[5], 0xFD);
  EXPECT_EQ(device->block(45)[5], 0xFD);
  // List index 21 is stored on the device as 22.
  EXPECT_EQ(device->block(1)[56], 22);
  // A second sheet reads the stored values back.
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ASSERT_TRUE(ShowPage(sheet, object, ConfigPageId::System));
    EXPECT_EQ(Text(Field(object, IDC_SYS_COMMENT)), L"Lobby");
    EXPECT_EQ(Text(Field(object, IDC_SYS_COPIES)), L"12");
    EXPECT_EQ(Text(Field(object, IDC_SYS_DENSITY)), L"-3");
    EXPECT_EQ(Text(Field(object, IDC_SYS_TIMER)), L"240");
    EXPECT_EQ(Selection(object, IDC_SYS_LANGUAGE), 21);
    EXPECT_EQ(Selection(object, IDC_SYS_TONER_END), 0);
    // Every shown value matches the device, so Apply stays grey.
    EXPECT_FALSE(ApplyEnabled(sheet));
    // OK sends every option again, but the unchanged comment does not.
    ui::click(sheet, IDOK);
  });
  const Elements again = TakeApplied();
  // Thirteen elements: the fourteen sent before, less MACHINECOMMENT.
  ASSERT_EQ(again.size(), 13u);
  EXPECT_EQ(again.front(), (Element{"AUTOCONTINUE", "ON"}));
}

TEST_P(SystemPage, ValuesThePageCannotShowAreNeitherSentNorWrittenBack) {
  device->editBlock(1, [](devsim::Block& b) {
    // Each byte below is one the page's lists have no entry for.
    b[8] = 2;    // limited sleep mode: the list starts at "30 seconds"
    b[52] = 0;   // ... so "off" has no entry
    b[56] = 23;  // a language the list does not hold
    b[58] = 7;   // no such two-sided setting
  });
  // The toner-end status byte is set to 5, and the test waits until the program's copy shows it,
  // so the sheet opens with it.
  device->editBlock(kStatus, [](devsim::Block& b) { b[53] = 5; });
  ASSERT_TRUE(StatusShows(53, 5));
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ASSERT_TRUE(ShowPage(sheet, object, ConfigPageId::System));
    // Each of these four lists is left with no selection.
    for (int list : {IDC_SYS_ENERGY_SAVER2, IDC_SYS_LANGUAGE, IDC_SYS_TWO_SIDED, IDC_SYS_TONER_END})
      EXPECT_EQ(Selection(object, list), -1) << list;
    // Limited sleep mode offers two entries, with the 1-20 minute range.
    EXPECT_EQ(Entries(object, IDC_SYS_ENERGY_SAVER2), (std::vector<std::wstring>{L"30 seconds", L"1-20 minutes"}));
    EXPECT_FALSE(IsWindowEnabled(Field(object, IDC_SYS_TIMER)));
    ui::click(sheet, IDOK);
  });
  const Elements sent = TakeApplied();
  // A list with no selection sends no keyword at all.
  for (const char* keyword : {"POWERSAVE", "LANGUAGE", "2SIDEDPRINT", "TONERENDSETTING"}) {
    EXPECT_TRUE(std::none_of(sent.begin(), sent.end(), [&](const Element& e) { return e.first == keyword; }))
        << keyword;
  }
  // Neither the program's copy nor the device is overwritten with a guessed value.
  BYTE block1[kDeviceBlockSize] = {};
  CopyBlockSlot(1, block1);
  EXPECT_EQ(block1[56], 23);
  EXPECT_EQ(block1[58], 7);
  EXPECT_EQ(device->block(1)[56], 23);
}

TEST_P(SystemPage, ModelsWithoutKazakhNeitherOfferNorSendIt) {
  // 22 is the value ApplySendsTheGroup stores for Kazakh.
  device->editBlock(1, [](devsim::Block& b) { b[56] = 22; });
  // Only the model record changes. The list then ends at Arabic with 21 entries.
  UpdateTYVData([](tagTYVData& r) { r.ModelIndex = 7; });
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ASSERT_TRUE(ShowPage(sheet, object, ConfigPageId::System));
    const auto languages = Entries(object, IDC_SYS_LANGUAGE);
    EXPECT_EQ(languages.size(), 21u);
    EXPECT_EQ(languages.back(), L"Arabic");
    // The stored 22 finds no entry, so the list stays unselected and its value is kept on the
    // device.
    EXPECT_EQ(Selection(object, IDC_SYS_LANGUAGE), -1);
    ui::click(sheet, IDOK);
  });
  const Elements sent = TakeApplied();
  EXPECT_TRUE(std::none_of(sent.begin(), sent.end(), [](const Element& e) { return e.first == "LANGUAGE"; }));
  EXPECT_EQ(device->block(1)[56], 22);
}

TEST_P(SystemPage, WithoutPrinterLanguagesThePrintControlsHideYetTheirValuesGo) {
  device->editBlock(kStatus, [](devsim::Block& b) { b[51] = 0; });
  // Waits until the program's status copy shows the menu byte at 0, so the page lays itself out
  // without the print controls.
  ASSERT_TRUE(StatusShows(kStatusPdlMenuByte, 0));
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ASSERT_TRUE(ShowPage(sheet, object, ConfigPageId::System));
    // All six print controls are hidden, the error page's label included.
    for (int id : {IDC_SYS_AUTO_CONTINUE, IDC_SYS_COPIES, IDC_SYS_COPIES_SPIN, IDC_SYS_ERROR_PAGE, IDC_SYS_TWO_SIDED,
                   IDC_SYS_ERROR_PAGE_LABEL})
      EXPECT_FALSE(IsWindowVisible(Field(object, id))) << id;
    // Converts a control's screen rectangle to the page's client coordinates and returns left,
    // top, width and height.
    auto place = [&](int id) {
      RECT r{};
      GetWindowRect(Field(object, id), &r);
      POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
      for (POINT& p : corners) ScreenToClient(object.Page(ConfigPageId::System)->m_hWnd, &p);
      r = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
      return std::vector<LONG>{r.left, r.top, r.right - r.left, r.bottom - r.top};
    };
    // A list moved at its height with the list dropped keeps its field's
    // height, as one the page leaves in place does: it covers nothing below.
    const LONG fieldHeight = place(IDC_SYS_LANGUAGE)[3];
    EXPECT_LT(fieldHeight, 40);
    // The first energy saver list has moved up to 25,55 and keeps the same field height as the
    // language list.
    EXPECT_EQ(place(IDC_SYS_ENERGY_SAVER1), (std::vector<LONG>{25, 55, 100, fieldHeight}));
    EXPECT_EQ(place(IDC_SYS_DENSITY_SPIN), (std::vector<LONG>{285, 100, 15, 20}));
    // A hidden list's notification marks nothing.
    SendMessageW(object.Page(ConfigPageId::System)->m_hWnd, WM_COMMAND,
                 MAKEWPARAM(IDC_SYS_AUTO_CONTINUE, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(Field(object, IDC_SYS_AUTO_CONTINUE)));
    EXPECT_FALSE(ApplyEnabled(sheet));
    ui::click(sheet, IDOK);
  });
  const Elements sent = TakeApplied();
  // The hidden controls' values still go, taken from the device's data. For example, copies go as
  // the seeded 300.
  for (const Element& e : Elements{{"AUTOCONTINUE", "ON"},
                                   {"COPIES", "300"},
                                   {"2SIDEDPRINT", "LONGEDGE"},
                                   {"BLANKPAGES", "OFF"},
                                   {"PRINTPSERR", "OFF"}})
    EXPECT_NE(std::find(sent.begin(), sent.end(), e), sent.end()) << e.first;
}

TEST_P(SystemPage, TurningProtectionOnAsksForACodeAndNoTraceShowsIt) {
  // Captures the trace output, to show later that neither code is ever written to it.
  platform::trace::Capture trace;
  // The first input dialog is cancelled. The second is answered with the device's code.
  std::deque<std::optional<std::wstring>> answers{std::nullopt, L"4321"};
  // Each access-code dialog takes the next answer from the front of the queue.
  ui::Hook codes(
      ui::Match::dialog(IDD_INPUT_ACCESS_CODE),
      [&](HWND window) {
        const auto next = answers.front();
        answers.pop_front();
        if (!next) {
          ui::click(window, IDCANCEL);
          return;
        }
        ui::type(ui::findControl(window, IDC_CODE), *next);
        ui::click(window, IDOK);
      },
      ui::Times::Always, ui::When::AtIdle);
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ASSERT_TRUE(ShowPage(sheet, object, ConfigPageId::System));
    // Cancelled: the list goes back to the device's value.
    ui::userChoose(Field(object, IDC_SYS_ACCESS_CODE), 1);
    // Cancelling sets the list back to the device's value and records kAccessCancelled.
    EXPECT_EQ(Selection(object, IDC_SYS_ACCESS_CODE), 0);
    EXPECT_EQ(AccessMode, kAccessCancelled);
    EXPECT_FALSE(IsWindowEnabled(Field(object, IDC_SYS_CHANGE_ACCESS_CODE)));
    // One of the device's codes: protection on, and its code can be changed.
    ui::userChoose(Field(object, IDC_SYS_ACCESS_CODE), 1);
    EXPECT_EQ(Selection(object, IDC_SYS_ACCESS_CODE), 1);
    // A code the device holds turns protection on and enables Change.
    EXPECT_EQ(AccessMode, kAccessFirstCode);
    EXPECT_TRUE(IsWindowEnabled(Field(object, IDC_SYS_CHANGE_ACCESS_CODE)));
    // The device is given a new code.
    ui::Hook newCode(
        ui::Match::dialog(IDD_SET_ACCESS_CODE),
        [&](HWND window) {
          ui::type(ui::findControl(window, IDC_NEW_CODE), L"abcd1234");
          ui::type(ui::findControl(window, IDC_CONFIRM_CODE), L"abcd1234");
          ui::click(window, IDOK);
        },
        ui::Times::Once, ui::When::AtIdle);
    ui::click(Field(object, IDC_SYS_CHANGE_ACCESS_CODE));
    EXPECT_EQ(newCode.runs(), 1);
    ui::click(sheet, IDOK);
  });
  // Both queued answers were used, so exactly two input dialogs appeared.
  EXPECT_TRUE(answers.empty());
  // Waits for two texts to reach the device before its command and applied lists are read.
  ASSERT_TRUE(device->waitForTexts(2, 20000));
  const auto commands = device->commands();
  EXPECT_TRUE(std::any_of(commands.begin(), commands.end(), [](const devsim::Received& r) {
    return r.keyword == "ADMINACCESSCODE" && r.value == "abcd1234";
  }));
  const auto applied = device->applied();
  EXPECT_TRUE(std::any_of(applied.begin(), applied.end(),
                          [](const devsim::Received& r) { return r.keyword == "ACCESSCODE" && r.value == "ON"; }));
  // Neither the device's code nor the new code appears anywhere in the trace.
  EXPECT_FALSE(trace.contains(L"4321"));
  EXPECT_FALSE(trace.contains(L"abcd1234"));
}

TEST_P(SystemPage, RestoreFactoryDefaultsAsksThenClosesTheSheetWithoutApplying) {
  std::vector<ui::MessageBoxInfo> boxes;
  // The boxes are answered in order: No to the first question, Yes to the second, and OK to the
  // notice.
  std::deque<int> answers{IDNO, IDYES, IDOK};
  ui::Hook user(
      ui::Match::messageBox(),
      [&](HWND box) {
        boxes.push_back(*ui::messageBoxInfo(box));
        ui::answer(box, answers.front());
        answers.pop_front();
      },
      ui::Times::Always);
  const INT_PTR ending = RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ASSERT_TRUE(ShowPage(sheet, object, ConfigPageId::System));
    // This change is made before the reset, so the test can show it is never applied.
    ui::userChoose(Field(object, IDC_SYS_LOW_HUMIDITY), 0);
    ui::click(Field(object, IDC_SYS_RESTORE_DEFAULTS));  // No
    // Answering No sends nothing.
    EXPECT_TRUE(device->commands().empty());
    ui::click(Field(object, IDC_SYS_RESTORE_DEFAULTS));  // Yes
    // Answering Yes closes the sheet from within the click.
    EXPECT_EQ(SheetWindowHandle, nullptr);
  });
  // The sheet does not end with IDOK, and the applied list stays empty.
  EXPECT_NE(ending, IDOK);
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].text, L"Are you sure you want to reset the setting?");
  EXPECT_EQ(boxes[0].caption, L"Information");
  EXPECT_EQ(boxes[0].icon(), static_cast<UINT>(MB_ICONEXCLAMATION));
  EXPECT_EQ(boxes[2].text, L"The settings will become effective after restart of the printer.");
  ASSERT_TRUE(device->waitForTexts(1, 20000));
  // The reset is a single INITIALIZE ON command.
  ASSERT_EQ(device->commands().size(), 1u);
  EXPECT_EQ(device->commands()[0].keyword, "INITIALIZE");
  EXPECT_EQ(device->commands()[0].value, "ON");
  EXPECT_TRUE(device->applied().empty());
}

TEST_P(SystemPage, RestoringDefaultsOnADeviceThatTakesNothingKeepsTheSheetOpen) {
  std::vector<ui::MessageBoxInfo> boxes;
  ui::Hook user(
      ui::Match::messageBox(),
      [&](HWND box) {
        boxes.push_back(*ui::messageBoxInfo(box));
        // The first box, the question, is answered Yes. Every later box gets OK.
        ui::answer(box, boxes.size() == 1 ? IDYES : IDOK);
      },
      ui::Times::Always);
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ASSERT_TRUE(ShowPage(sheet, object, ConfigPageId::System));
    devsim::Faults faults;
    // Both links are made to fail: TCP connections are refused and every USB set fails.
    faults.tcpRefused = true;
    faults.usbSetFailsFrom = 0;
    device->setFaults(faults);
    ui::click(Field(object, IDC_SYS_RESTORE_DEFAULTS));
    // A reset the device did not take leaves the sheet open on its page.
    EXPECT_EQ(SheetWindowHandle, sheet);
    EXPECT_TRUE(IsWindowVisible(sheet));
  });
  // Two boxes appear: the question and the communication error.
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].text, L"Wrong communication with printer.");
  EXPECT_TRUE(device->commands().empty());
}

TEST_P(SystemPage, ACommentThatReachedNoDeviceGoesAgainWithTheNextApply) {
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ASSERT_TRUE(ShowPage(sheet, object, ConfigPageId::System));
    devsim::Faults faults;
    faults.tcpRefused = true;
    faults.usbSetFailsFrom = 0;
    device->setFaults(faults);
    Paste(Field(object, IDC_SYS_COMMENT), L"Annex");
    // The first OK fails with one error box and leaves the sheet open.
    const auto boxes = CollectMessages([&] { ui::click(sheet, IDOK); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"Wrong communication with printer.");
    EXPECT_TRUE(IsWindowVisible(sheet));
    // Clears the faults so that the second OK reaches the device.
    device->setFaults({});
    ui::click(sheet, IDOK);
  });
  const Elements sent = TakeApplied();
  ASSERT_FALSE(sent.empty());
  // The comment is still pending after the failed attempt, so it leads the next group.
  EXPECT_EQ(sent.front(), (Element{"MACHINECOMMENT", "Annex"}));
}

INSTANTIATE_TEST_SUITE_P(Links, SystemPage, ::testing::Values(Link::Network, Link::Usb), LinkName);

// A European device without a sleep-mode setting: a 20-minute timer.
class SystemPageInEurope : public SystemPage {
 protected:
  // Destination 2 with sleep mode 0 gives the 20-minute timer range.
  std::uint8_t Destination() const override { return 2; }
  std::uint8_t SleepMode() const override { return 0; }
};

TEST_P(SystemPageInEurope, TheTimerIsHeldToTwentyMinutesAndMarksThePage) {
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ASSERT_TRUE(ShowPage(sheet, object, ConfigPageId::System));
    EXPECT_EQ(Entries(object, IDC_SYS_ENERGY_SAVER2),
              (std::vector<std::wstring>{L"Off", L"30 seconds", L"1-20 minutes"}));
    // The device's 100 is shown as 20. Because that differs from the device, the page opens
    // marked.
    EXPECT_EQ(Text(Field(object, IDC_SYS_TIMER)), L"20");
    EXPECT_EQ(Text(Field(object, IDC_SYS_TIMER_LABEL)), L"Energy Saver Mode 2 Timer:\n(1-20 minutes)");
    EXPECT_TRUE(ApplyEnabled(sheet));  // 20 is not the device's 100
    // Spinning up at the bound leaves 20.
    ClickSpin(Field(object, IDC_SYS_TIMER_SPIN), true);
    EXPECT_EQ(Text(Field(object, IDC_SYS_TIMER)), L"20");
    // 3 is the density's top: spinning up leaves it unchanged.
    Retype(Field(object, IDC_SYS_DENSITY), L"3");
    ClickSpin(Field(object, IDC_SYS_DENSITY_SPIN), true);
    EXPECT_EQ(Text(Field(object, IDC_SYS_DENSITY)), L"3");
    // Spinning down moves the copies from 300 to 299.
    ClickSpin(Field(object, IDC_SYS_COPIES_SPIN), false);
    EXPECT_EQ(Text(Field(object, IDC_SYS_COPIES)), L"299");
  });
}

INSTANTIATE_TEST_SUITE_P(Links, SystemPageInEurope, ::testing::Values(Link::Network), LinkName);

// The destination that shows the maker's portal address, kept in the
// program's settings file.
class SystemPageInJapan : public SystemPage {
 protected:
  // Destination 0 shows the portal address field.
  std::uint8_t Destination() const override { return 0; }
};

TEST_P(SystemPageInJapan, ThePortalAddressIsShownAndStored) {
  // The address is stored in the settings file named by the stem plus "INI".
  const CString settings = ProgramPathStem + L"INI";
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ASSERT_TRUE(ShowPage(sheet, object, ConfigPageId::System));
    EXPECT_TRUE(IsWindowVisible(Field(object, IDC_SYS_PORTAL)));
    // The field starts with kDefaultPortalAddress, and the page is unmarked.
    EXPECT_EQ(Text(Field(object, IDC_SYS_PORTAL)), kDefaultPortalAddress);
    EXPECT_FALSE(ApplyEnabled(sheet));
    Retype(Field(object, IDC_SYS_PORTAL), L"https://portal.example/");
    EXPECT_TRUE(ApplyEnabled(sheet));
    ui::click(sheet, IDOK);
  });
  // OK has written the edited address to the settings file.
  EXPECT_EQ(ReadPortalAddress(settings), L"https://portal.example/");
  // The comment was not edited: it does not go.
  const Elements sent = TakeApplied();
  EXPECT_TRUE(std::none_of(sent.begin(), sent.end(), [](const Element& e) { return e.first == "MACHINECOMMENT"; }));
}

// A settings file that will not take the address: held by another program
// (stopped while it writes, so that the wait runs out), or read-only. The
// user is told why, and the sheet stays open on the page with what was
// typed; once the file takes it, OK stores it.
TEST_P(SystemPageInJapan, AnAddressTheSettingsFileRefusesIsToldAndKept) {
  // Creates the directory so that the settings file can be made under the new stem.
  ASSERT_TRUE(CreateDirectoryW(L"C:\\Tavrin", nullptr));
  ProgramPathStem = L"C:\\Tavrin\\TAVRIN.";
  const CString settings = ProgramPathStem + L"INI";
  const std::filesystem::path file = platform::hostPath(settings.GetString());
  struct Case {
    const char* name;
    std::function<std::function<void()>()> refuse;  // makes the file refuse; gives what lets it take again
    std::wstring reason;
  };
  const std::vector<Case> cases = {
      {"held by a stopped writer",
       [&] {
         // A child process locks the whole file and is stopped while it holds the lock, so a
         // writer's wait runs out.
         auto holder = std::make_shared<StoppedProcess>([&] { return lockWholeFile(file, O_RDWR); });
         EXPECT_TRUE(holder->stopped());
         const double speed = platform::clock::speed();
         platform::clock::setSpeed(10);  // the bound's virtual part passes within its real least
         // The returned function keeps the holder alive through its shared pointer. It restores
         // the clock speed before killing the child.
         return std::function<void()>([holder, speed] {
           platform::clock::setSpeed(speed);
           holder->end(SIGKILL);
         });
       },
       L"another process has locked a portion of the file"},
      {"read-only",
       [&] {
         // Read-only for everyone. The returned function gives the owner read and write back.
         std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                                std::filesystem::perms::others_read);
         return std::function<void()>([&] {
           std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
         });
       },
       L"Access is denied."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a file holding the default address, which the check after the refused
    // OK compares against.
    ASSERT_TRUE(WritePortalAddress(settings, kDefaultPortalAddress));
    std::function<void()> allow;
    std::vector<ui::MessageBoxInfo> shown;
    bool keptOpen = false;
    RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
      ASSERT_TRUE(ShowPage(sheet, object, ConfigPageId::System));
      Retype(Field(object, IDC_SYS_PORTAL), L"https://portal.example/");
      // The refusal is set up after typing and before OK, so only the save is refused.
      allow = c.refuse();
      shown = CollectMessages([&] { ui::click(sheet, IDOK); });
      // The file is made writable again before the checks, so the second OK can store the address.
      allow();
      keptOpen = IsWindowVisible(sheet) && object.GetActivePage() == object.Page(ConfigPageId::System) &&
                 Text(Field(object, IDC_SYS_PORTAL)) == L"https://portal.example/";
      // The refused save left the file untouched.
      EXPECT_EQ(ReadPortalAddress(settings), kDefaultPortalAddress);
      ui::click(sheet, IDOK);
    });
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].text.find(L"Could not save the portal address."), std::wstring::npos) << shown[0].text;
    EXPECT_NE(shown[0].text.find(c.reason), std::wstring::npos) << shown[0].text;
    EXPECT_TRUE(keptOpen);
    EXPECT_EQ(ReadPortalAddress(settings), L"https://portal.example/");
    // Discards this case's sent group so the next case's expectations start from an empty list.
    TakeApplied();  // the second OK's group; the refused one sent nothing
  }
}

// The Japan suite runs over the network link only.
INSTANTIATE_TEST_SUITE_P(Links, SystemPageInJapan, ::testing::Values(Link::Network), LinkName);

}  // namespace
}  // namespace configtest
