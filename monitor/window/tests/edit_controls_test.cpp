/*
 * Tests the custom edit controls inside a real modal dialog whose template is registered at run
 * time rather than loaded from the program's resources. withFields registers the template, binds
 * one control of each class to its field and runs the dialog. A hook fires once, when the dialog
 * is idle: `act` plays the user, and then Cancel closes the dialog. typed empties a field, sends
 * keys to it and reads back the text the filters kept. The tests cover filtering while typing, the
 * MAC field's rewrite when focus leaves it, and the read-only box's colours.
 */
#include "AdjustEdit.h"
#include "LimitEdit.h"
#include "MacAddressEdit.h"
#include "PitchEdit.h"
#include "ReadOnlyEdit.h"

#include "test_print.h"

#include <platform/dialog_builder.h>
#include <platform/draw.h>
#include <platform/resources.h>
#include <platform/ui.h>
#include <platform/window_manager.h>
#include <win/commctrl.h>
#include <win/dialogs.h>

#include "ui_support.h"

#include <gtest/gtest.h>

#include <functional>

namespace ui = platform::ui;

namespace {

// One id serves two uses: FieldsDialog loads its template by it, and withFields' hook matches the
// dialog by it.
constexpr int kTestTemplate = 9001;
// Control ids run on from 100: kAdjust is 101, kPitch 102, kMac 103 and kReadOnly 104. The
// template and DoDataExchange must use the same ids.
enum Field { kLimit = 100, kAdjust, kPitch, kMac, kReadOnly };

// A dialog with one field of each kind, for the tests only.
void registerTestTemplate() {
  // As a function-local static, the registration is built once per process, however many tests
  // call registerTestTemplate.
  static const platform::res::Registration registration(nullptr, [] {
    platform::res::ResourceTable table;
    platform::res::DialogTemplate dialog;
    dialog.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT;
    dialog.cx = 200;
    dialog.cy = 120;
    // Positions are in dialog units. The four edit fields sit at y 4, 20, 36 and 52, and the
    // read-only box at 68.
    short y = 4;
    for (int id : {kLimit, kAdjust, kPitch, kMac}) {
      dialog.items.push_back(platform::res::editField(id, 4, y, 120));
      y += 16;
    }
    dialog.items.push_back(
        platform::res::control(L"Edit", kReadOnly, 4, y, 120, 24, WS_BORDER | ES_MULTILINE | ES_READONLY));
    // withFields ends every run by clicking IDCANCEL, so the template must contain this button.
    dialog.items.push_back(platform::res::pushButton(IDCANCEL, 130, 4, 50, L"Cancel"));
    table.dialog(kTestTemplate, 0, dialog);
    return table;
  }());
}

class FieldsDialog : public CDialog {
 public:
  FieldsDialog() : CDialog(kTestTemplate, nullptr) {}
  CLimitEdit limit;
  CAdjustEdit adjust;
  CPitchEdit pitch;
  CMacAddressEdit mac;
  CReadOnlyEdit readOnly;

 protected:
  // DDX_Control attaches each control object to its field. Keys typed into the field then pass
  // through that class's own handlers.
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Control(dx, kLimit, limit);
    DDX_Control(dx, kAdjust, adjust);
    DDX_Control(dx, kPitch, pitch);
    DDX_Control(dx, kMac, mac);
    DDX_Control(dx, kReadOnly, readOnly);
  }
};

// Runs the dialog; `act` plays the user once it is idle, then it is cancelled.
void withFields(const std::function<void(FieldsDialog&, HWND)>& act) {
  registerTestTemplate();
  FieldsDialog dialog;
  // Once with AtIdle means `act` runs a single time, after the dialog is up. DoModal blocks until
  // the Cancel click returns.
  ui::Hook hook(
      ui::Match::dialog(kTestTemplate),
      [&](HWND window) {
        act(dialog, window);
        // `act` may already have closed the dialog, so Cancel is clicked only while the window
        // still exists.
        if (IsWindow(window)) ui::click(window, IDCANCEL);
      },
      ui::Times::Once, ui::When::AtIdle);
  dialog.DoModal();
}

// The field is emptied first, so each call starts the filter from an empty text and returns only
// what these keys left.
std::wstring typed(HWND window, int field, std::wstring_view keys) {
  HWND control = ui::findControl(window, field);
  SetWindowTextW(control, L"");
  ui::type(control, keys);
  return platform::windowText(control);
}

TEST(EditControls, TypedKeysAreFilteredAsTheUserTypesThem) {
  withFields([](FieldsDialog& dialog, HWND window) {
    // Example: 'a' is refused, and digits and points are kept until the text is seven characters
    // long, "12.3456". The keys "789" after that are dropped.
    EXPECT_EQ(typed(window, kLimit, L"12.a3456789"), L"12.3456");  // mode 0: seven characters
    dialog.limit.m_nMode = 2;
    EXPECT_EQ(typed(window, kLimit, L"1.2"), L"12");
    dialog.limit.m_nMode = 10;
    EXPECT_EQ(typed(window, kLimit, L"host-1.x:y"), L"host-1.xy");
    // "-53" is already three characters, so the '4' is refused.
    EXPECT_EQ(typed(window, kAdjust, L"-534"), L"-53");
    EXPECT_EQ(typed(window, kAdjust, L"5-3"), L"53");
    // The '3' is refused after "12", and the point is taken. "12.45" is then five characters long,
    // so the '6' is refused.
    EXPECT_EQ(typed(window, kPitch, L"123.456"), L"12.45");
    // Text a program sets is not filtered, and backspace always passes.
    SetWindowTextW(ui::findControl(window, kPitch), L"12345");
    EXPECT_EQ(platform::windowText(ui::findControl(window, kPitch)), L"12345");
    // Backspace at the end of the unfiltered "12345" removes its last character.
    ui::type(ui::findControl(window, kPitch), L"\b");
    EXPECT_EQ(platform::windowText(ui::findControl(window, kPitch)), L"1234");
  });
}

TEST(EditControls, TheMacFieldIsShownAsSixPairsWhenTheFocusLeaves) {
  // The object records every message box shown while it exists. It is checked after the dialog has
  // closed.
  ui::AnsweredBoxes boxes;
  withFields([&](FieldsDialog&, HWND window) {
    HWND mac = ui::findControl(window, kMac);
    // The ':' and 'z' are dropped, while '-' is kept.
    EXPECT_EQ(typed(window, kMac, L"01:23-45z6789a"), L"0123-456789a");
    ui::click(ui::findControl(window, kLimit));
    // On losing focus, the eleven hex digits "0123456789a" are padded with '0' to twelve and shown
    // as six pairs.
    EXPECT_EQ(platform::windowText(mac), L"01-23-45-67-89-a0");
    EXPECT_TRUE(boxes.shown.empty());

    // Text set by the program bypasses the typing filter. On leaving focus, this invalid text
    // brings up one message box and is replaced by zeros.
    SetWindowTextW(mac, L"zz");  // pasted
    SetFocus(mac);
    ui::click(ui::findControl(window, kLimit));
    EXPECT_EQ(platform::windowText(mac), L"00-00-00-00-00-00");
  });
  // Exactly one box appears in the whole run, so the first, valid value raised none.
  EXPECT_EQ(boxes.texts(), std::vector<std::wstring>{L"Invalid Format Input!"});
}

TEST(EditControls, TheReadOnlyBoxPaintsWithItsOwnColours) {
  withFields([](FieldsDialog& dialog, HWND) {
    // CtlColor applies the chosen background and text colours to the DC and returns a brush that
    // is not null.
    dialog.readOnly.UseWindowBkColor();
    dialog.readOnly.SetTextColor(RGB(0, 0, 0));
    HDC dc = platform::createSurfaceDC(4, 4);
    CDC* wrapper = CDC::FromHandle(dc);
    HBRUSH brush = dialog.readOnly.CtlColor(wrapper, 0);
    EXPECT_NE(brush, nullptr);
    EXPECT_EQ(GetBkColor(dc), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
    // The new text colour takes effect on the next CtlColor call.
    dialog.readOnly.SetTextColor(RGB(200, 0, 0));
    dialog.readOnly.CtlColor(wrapper, 0);
    EXPECT_EQ(GetTextColor(dc), RGB(200, 0, 0));
    DeleteDC(dc);
  });
}

}  // namespace
