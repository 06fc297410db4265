/*
 * Drives the access-code dialogs through UI hooks that fire when a dialog with a given template
 * appears and answer it by typing and clicking, while AnsweredBoxes records each message box
 * shown. The input dialog runs against codes written into the shared device data. The set-code
 * dialog runs against a simulated device reached over the network, and the test checks what that
 * device receives. A last test shows the executing box ignoring OK, Cancel and close, and ending
 * only through CloseDialog.
 */
#include "AccessCode.h"
#include "AccessCodeDialogs.h"
#include "MonitorGlobals.h"
#include "RemoteExecute.h"
#include "resource.h"

#include "block_builder.h"
#include "device_fixture.h"
#include "test_print.h"

#include <Data/LinkState.h>
#include <platform/ui.h>
#include <platform/window_manager.h>
#include <win/dialogs.h>

#include <gtest/gtest.h>

#include <deque>

namespace ui = platform::ui;

namespace {

void setDeviceCodes(std::string_view first, std::string_view second) {
  TestBlock block5 = readBlock(5), block9 = readBlock(9);
  putText(block5, 46, first);
  putText(block9, 56, second);
  UpdateTYVData([&](tagTYVData& data) {
    // Index 1 takes block 5 and index 5 takes block 9, so a slot's index is the block number minus
    // four.
    std::copy(block5.begin(), block5.end(), data.Block4To14[1]);
    std::copy(block9.begin(), block9.end(), data.Block4To14[5]);
  });
}

// The user's answers to the access-code dialog, one per opening or retry:
// a code to type and OK, or nullopt for Cancel.
struct CodeUser {
  explicit CodeUser(std::deque<std::optional<std::wstring>> list) : answers(std::move(list)) {}
  std::deque<std::optional<std::wstring>> answers;
  ui::AnsweredBoxes boxes;
  // Times::Always with When::AtIdle fires on every appearance once the dialog is idle, so each
  // opening gets the next answer.
  ui::Hook dialog{ui::Match::dialog(IDD_INPUT_ACCESS_CODE), [this](HWND window) { answerNext(window); },
                  ui::Times::Always, ui::When::AtIdle};

  void answerNext(HWND window) {
    // A refused code leaves the dialog open with a box answered, so the loop types the next answer
    // into the same window. An accepted code closes the window and ends the loop.
    while (!answers.empty() && IsWindow(window)) {
      const auto next = answers.front();
      answers.pop_front();
      if (!next) {
        ui::click(window, IDCANCEL);
        return;
      }
      HWND field = ui::findControl(window, IDC_CODE);
      // The field is cleared first so each answer replaces the last one; an empty answer is just
      // OK on a blank field.
      SetWindowTextW(field, L"");
      if (!next->empty()) ui::type(field, *next);
      ui::click(window, IDOK);
    }
  }
};

BYTE runAccessDialog(std::deque<std::optional<std::wstring>> answers,
                     std::vector<ui::MessageBoxInfo>* messages = nullptr) {
  CodeUser user(std::move(answers));
  // AccessMode is preset so the value read back is the one this dialog stored, not one left by an
  // earlier run.
  AccessMode = 99;
  CInputAccessCode dialog(nullptr);
  dialog.DoModal();
  // The boxes are copied out before user, and the hooks it owns, go out of scope.
  if (messages) *messages = user.boxes.shown;
  return AccessMode;
}

class AccessDialogs : public ::testing::Test {
 protected:
  void SetUp() override { setDeviceCodes("AB12", "XY"); }
  void TearDown() override {
    // Device data and AccessMode are both reset, so every test starts from an empty snapshot.
    UpdateTYVData([](tagTYVData& data) { data = tagTYVData{}; });
    AccessMode = 0;
  }
};

TEST_F(AccessDialogs, EntriesGiveTheirAccessLevels) {
  EXPECT_EQ(runAccessDialog({L"AB12"}), kAccessFirstCode);
  EXPECT_EQ(runAccessDialog({L"XY"}), kAccessSecondCode);
  EXPECT_EQ(runAccessDialog({L""}), kAccessEmptyCode);
  EXPECT_EQ(runAccessDialog({std::nullopt}), kAccessCancelled);
}

TEST_F(AccessDialogs, AWrongCodeAsksAgainInTheSameDialog) {
  std::vector<ui::MessageBoxInfo> messages;
  int openings = 0;
  ui::Hook count(
      ui::Match::dialog(IDD_INPUT_ACCESS_CODE), [&](HWND) { ++openings; }, ui::Times::Always);
  EXPECT_EQ(runAccessDialog({L"ab12", std::nullopt}, &messages), kAccessCancelled);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, L"Invalid Access Code.");
  EXPECT_EQ(messages[0].caption, L"Information");
  EXPECT_EQ(messages[0].icon(), MB_ICONEXCLAMATION);
  // Two wrong codes raise two boxes before AB12 is accepted, and messages holds only this run's
  // boxes.
  EXPECT_EQ(runAccessDialog({L"wrong", L"nope", L"AB12"}, &messages), kAccessFirstCode);
  EXPECT_EQ(messages.size(), 2u);
  EXPECT_EQ(openings, 2);  // one dialog per run, however often it asked
}

TEST_F(AccessDialogs, UnreadCodesNeverMatch) {
  // With the data cleared, the empty entry still gives kAccessEmptyCode, while AB12 is refused
  // once before Cancel.
  UpdateTYVData([](tagTYVData& data) { data = tagTYVData{}; });
  EXPECT_EQ(runAccessDialog({L""}), kAccessEmptyCode);
  std::vector<ui::MessageBoxInfo> messages;
  EXPECT_EQ(runAccessDialog({L"AB12", std::nullopt}, &messages), kAccessCancelled);
  EXPECT_EQ(messages.size(), 1u);
}

TEST_F(AccessDialogs, TheFieldTakesEightPrintableCharacters) {
  std::wstring shown;
  ui::AnsweredBoxes boxes;
  ui::Hook dialog(
      ui::Match::dialog(IDD_INPUT_ACCESS_CODE),
      [&](HWND window) {
        HWND field = ui::findControl(window, IDC_CODE);
        // Typing nine characters leaves eight in the field. Setting text with é then empties the
        // field and raises the invalid-code box with a stop icon.
        ui::type(field, L"123456789");
        shown = platform::windowText(field);
        SetWindowTextW(field, L"ab\x00E9");  // pasted text with a character above 0x7E
        shown += L"|" + platform::windowText(field);
        ui::click(window, IDCANCEL);
      },
      ui::Times::Once, ui::When::AtIdle);
  CInputAccessCode(nullptr).DoModal();
  EXPECT_EQ(shown, L"12345678|");
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, L"Invalid Access Code.");
  EXPECT_EQ(boxes.shown[0].icon(), MB_ICONSTOP);
}

// CSetAccessCode against the device, which receives what is sent.
class NewAccessCode : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    // The simulated device runs the setting service; on failure, its last error explains why.
    ASSERT_TRUE(StartDevice(devsim::kSettingService)) << device_.lastError();
    SetDeviceAddress(WideAddress());
    // The address and network mode send the dialog's command to the simulated device.
    NetworkMode = 1;
  }
  void TearDown() override {
    // State is restored so later tests run with no address, out of network mode, and with
    // AccessMode 0.
    NetworkMode = 0;
    SetDeviceAddress(L"");
    AccessMode = 0;
    DeviceTest::TearDown();
  }
  // Types the pairs of codes in turn (OK after each), then Cancel.
  std::vector<ui::MessageBoxInfo> Run(std::vector<std::pair<std::wstring, std::wstring>> entries,
                                      std::vector<std::wstring>* fieldsAfter = nullptr) {
    ui::AnsweredBoxes boxes;
    ui::Hook dialog(
        ui::Match::dialog(IDD_SET_ACCESS_CODE),
        [&](HWND window) {
          // Once the window has closed, an accepted code has ended the dialog and the remaining
          // pairs are skipped.
          for (const auto& [code, confirmation] : entries) {
            if (!IsWindow(window)) return;
            SetWindowTextW(ui::findControl(window, IDC_NEW_CODE), L"");
            SetWindowTextW(ui::findControl(window, IDC_CONFIRM_CODE), L"");
            ui::type(ui::findControl(window, IDC_NEW_CODE), code);
            ui::type(ui::findControl(window, IDC_CONFIRM_CODE), confirmation);
            ui::click(window, IDOK);
            // After a refused OK, the fields are recorded as new/confirm, so the test can see
            // whether they were cleared.
            if (fieldsAfter && IsWindow(window)) {
              fieldsAfter->push_back(platform::windowText(ui::findControl(window, IDC_NEW_CODE)) + L"/" +
                                     platform::windowText(ui::findControl(window, IDC_CONFIRM_CODE)));
            }
          }
          // Cancel ends any dialog still open after the last pair.
          if (IsWindow(window)) ui::click(window, IDCANCEL);
        },
        ui::Times::Once, ui::When::AtIdle);
    CSetAccessCode(nullptr).DoModal();
    return boxes.shown;
  }
};

TEST_F(NewAccessCode, AnAcceptedCodeIsSentInTheFirstTwoAccessModes) {
  AccessMode = kAccessFirstCode;
  EXPECT_TRUE(Run({{L"abc123", L"abc123"}}).empty());
  // Waits up to 10 s for a text; the keyword may turn up among commands or among applied settings,
  // so both lists are searched.
  ASSERT_TRUE(device_.waitForTexts(1, 10000));
  bool seen = false;
  for (const auto& list : {device_.commands(), device_.applied()}) {
    for (const auto& received : list) seen |= received.keyword == "ADMINACCESSCODE" && received.value == "abc123";
  }
  EXPECT_TRUE(seen);
}

TEST_F(NewAccessCode, NothingIsSentWithoutAccessCodeProtection) {
  // In kAccessUnprotected mode the dialog closes without a box, yet nothing arrives within 2 s.
  AccessMode = kAccessUnprotected;
  EXPECT_TRUE(Run({{L"abc123", L"abc123"}}).empty());
  EXPECT_FALSE(device_.waitForTexts(1, 2000));
}

TEST_F(NewAccessCode, RefusedEntriesKeepTheDialogOpen) {
  AccessMode = kAccessSecondCode;
  std::vector<std::wstring> fields;
  const auto messages = Run({{L"123456789", L"123456789"},  // nine characters can be typed, not taken
                             {L"", L""},                    // after clearing: empty
                             {L"Ab", L"ab"}},               // different case: a mismatch
                            &fields);
  ASSERT_EQ(messages.size(), 3u);
  // The too-long message only has to mention the limit, 8.
  EXPECT_EQ(messages[0].text.find(L"8") != std::wstring::npos, true);
  EXPECT_EQ(messages[1].text, L"Invalid Access Code.");
  EXPECT_EQ(messages[2].text, L"The new access code and the confirmation access code do not match.");
  EXPECT_EQ(fields.back(), L"/");  // asked again with empty fields
  // No refused entry sends anything to the device.
  EXPECT_FALSE(device_.waitForTexts(1, 2000));
}

TEST_F(NewAccessCode, OnlyLettersAndDigitsCanBeTyped) {
  std::wstring typed;
  ui::Hook dialog(
      ui::Match::dialog(IDD_SET_ACCESS_CODE),
      [&](HWND window) {
        HWND field = ui::findControl(window, IDC_NEW_CODE);
        // Dash, space and underscore are dropped as they are typed, leaving abc1.
        ui::type(field, L"a-b c_1");
        typed = platform::windowText(field);
        ui::click(window, IDCANCEL);
      },
      ui::Times::Once, ui::When::AtIdle);
  CSetAccessCode(nullptr).DoModal();
  EXPECT_EQ(typed, L"abc1");
}

TEST(ExecutingDialog, OnlyCloseDialogEndsIt) {
  // A timer on a helper window acts while the box's modal loop runs.
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = [](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (message == WM_TIMER) {
      // The timer is killed first, so each SetTimer fires CloseDialog exactly once.
      KillTimer(window, wParam);
      RemoteExecuteDialog.CloseDialog();
      return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  };
  windowClass.lpszClassName = L"ExecutingDialogTest";
  RegisterClassW(&windowClass);
  // An unstyled 1x1 window that is never shown; it exists only to receive the timer.
  HWND helper = CreateWindowExW(0, L"ExecutingDialogTest", L"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);

  std::wstring text;
  bool stillOpen = false;
  ui::Hook box(
      ui::Match::dialog(IDD_REMOTE_EXECUTE),
      [&](HWND window) {
        text = platform::windowText(GetDlgItem(window, IDC_EXECUTING_TEXT));
        // OK, Cancel and WM_CLOSE are posted and drained by waitIdle, and the box must stay open
        // through all three.
        PostMessageW(window, WM_COMMAND, IDOK, 0);
        PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
        PostMessageW(window, WM_CLOSE, 0, 0);
        ui::waitIdle();
        stillOpen = IsWindow(window) && !platform::modalLoopEnded(window);
        SPMode4ExecuteDialog.CloseDialog();  // the other box is not shown: nothing happens
        // CloseDialog then runs from the timer 10 ms later, which ends DoModal with IDOK.
        SetTimer(helper, 1, 10, nullptr);
      },
      ui::Times::Once, ui::When::AtIdle);
  EXPECT_EQ(RemoteExecuteDialog.DoModal(), IDOK);
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(text, L"Executing... Please wait.");
  // Closed, it can run again.
  ui::Hook again(
      ui::Match::dialog(IDD_REMOTE_EXECUTE), [&](HWND) { SetTimer(helper, 1, 10, nullptr); }, ui::Times::Once,
      ui::When::AtIdle);
  // A second run after closing shows that CloseDialog leaves the box able to open again.
  EXPECT_EQ(RemoteExecuteDialog.DoModal(), IDOK);
  DestroyWindow(helper);
}

}  // namespace
