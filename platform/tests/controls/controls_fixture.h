// A parent window that records what its controls tell it, for the control
// tests: WM_COMMAND and WM_NOTIFY codes, scroll notices, copies of the
// records, and owner-drawing requests (which it answers by filling red).
#pragma once

#include <platform/draw.h>
#include <platform/ui.h>
#include <platform/window_manager.h>
#include <win/commctrl.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace controls_test {

constexpr COLORREF kOwnerDrawColor = RGB(255, 0, 0);

// Event strings the parent records; tests build their expectations with the same helpers, so
// command(BN_CLICKED) gives "command 0".
inline std::string command(WORD code) { return "command " + std::to_string(code); }
// Notification codes are negative offsets held in a UINT, so the int cast prints them signed:
// LVN_ITEMCHANGED becomes "notify -101" rather than a large unsigned number.
inline std::string notice(UINT code) { return "notify " + std::to_string(static_cast<int>(code)); }
inline std::string hscroll(WORD code) { return "hscroll " + std::to_string(code); }
inline std::string vscroll(WORD code) { return "vscroll " + std::to_string(code); }

class ControlsTest : public ::testing::Test {
 public:
  void SetUp() override {
    // RegisterClassW fails for a class that is already registered, so the function-local static
    // registers once per process and every later SetUp reuses the result.
    static const bool registered = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = &ControlsTest::parentProc;
      wc.lpszClassName = L"ControlsTestParent";
      return RegisterClassW(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    parent_ = CreateWindowExW(0, L"ControlsTestParent", L"Parent", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr,
                              nullptr, nullptr, nullptr);
    ASSERT_NE(parent_, nullptr);
    // Messages sent while CreateWindowExW runs arrive before this attaches the fixture; parentProc
    // passes those to DefWindowProcW when windowObject yields no object.
    platform::setWindowObject(parent_, this);
  }

  // Destroying the parent also destroys every child made by create, so tests need not destroy
  // their controls.
  void TearDown() override { DestroyWindow(parent_); }

  // The id travels in the HMENU slot, which is where child windows take their control id; the
  // default rect gives a 160 by 30 control at (10, 10) in parent client coordinates.
  HWND create(LPCWSTR className, DWORD style, RECT r = {10, 10, 170, 40}, LPCWSTR text = L"", int id = 100,
              DWORD exStyle = 0) {
    HWND hwnd =
        CreateWindowExW(exStyle, className, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                        r.bottom - r.top, parent_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value;
    // a failed creation hands nullptr back to the test.
    EXPECT_NE(hwnd, nullptr) << "class not registered or creation refused";
    return hwnd;
  }

  // Focuses the control and forgets what that told the parent.
  void focusQuietly(HWND hwnd) {
    SetFocus(hwnd);
    events.clear();
    scrollPositions.clear();
  }

  // The index goes in wParam, and a zero reply counts as refused.
  bool choose(HWND hwnd, int index) { return SendMessageW(hwnd, PLATFORM_WM_USER_CHOOSE, index, 0) != 0; }

  // Messages go straight to the window procedure, not through an input queue, with coordinates in
  // the control's client space; twice completes the down, up, double-click, up sequence.
  static void click(HWND hwnd, int x, int y, bool twice = false) {
    SendMessageW(hwnd, WM_LBUTTONDOWN, 0, MAKELPARAM(x, y));
    SendMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    if (twice) {
      SendMessageW(hwnd, WM_LBUTTONDBLCLK, 0, MAKELPARAM(x, y));
      SendMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    }
  }

  static void type(HWND hwnd, std::wstring_view text) {
    for (wchar_t c : text) SendMessageW(hwnd, WM_CHAR, c, 1);
  }

  static std::wstring textOf(HWND hwnd) {
    wchar_t buffer[512] = {};
    GetWindowTextW(hwnd, buffer, 512);
    return buffer;
  }

  static std::vector<std::wstring> dump(HWND hwnd) {
    std::vector<std::wstring> lines;
    // SendMessageW returns only after the control has filled the vector through the lParam
    // pointer, so the local vector is still alive while it is written.
    SendMessageW(hwnd, PLATFORM_WM_DUMP_ITEMS, 0, reinterpret_cast<LPARAM>(&lines));
    return lines;
  }

  // The control drawn on its own white surface (deleted by the caller).
  static HDC render(HWND hwnd) {
    RECT r{};
    GetClientRect(hwnd, &r);
    // The surface matches the client size, so pixel (x, y) of the result is client pixel (x, y) of
    // the control.
    HDC hdc = platform::createSurfaceDC(r.right, r.bottom);
    SendMessageW(hwnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(hdc), PRF_CLIENT);
    return hdc;
  }

  HWND parent_ = nullptr;
  std::vector<std::string> events;
  // The position word of each WM_HSCROLL and WM_VSCROLL, beside its event.
  std::vector<WORD> scrollPositions;
  // Answers WM_NOTIFY when set (a veto, a changed value).
  std::function<LRESULT(NMHDR&)> answer;
  std::vector<NMLISTVIEW> listChanges;
  std::vector<NMTREEVIEWW> treeChanges;
  std::vector<NMUPDOWN> upDowns;
  std::vector<NMIPADDRESS> fieldChanges;
  std::vector<DRAWITEMSTRUCT> drawItems;

 private:
  static LRESULT parentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = static_cast<ControlsTest*>(platform::windowObject(hwnd));
    if (!self) return DefWindowProcW(hwnd, message, wParam, lParam);
    switch (message) {
      case WM_COMMAND:
        // Only the notification code in HIWORD is kept, not the control id, so a recorded command
        // does not say which control sent it.
        self->events.push_back(command(HIWORD(wParam)));
        return 0;
      case WM_HSCROLL:
      case WM_VSCROLL:
        self->events.push_back(message == WM_HSCROLL ? hscroll(LOWORD(wParam)) : vscroll(LOWORD(wParam)));
        self->scrollPositions.push_back(HIWORD(wParam));
        return 0;
      case WM_DRAWITEM: {
        auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        // The struct is copied before painting, but its hDC is only usable while this message is
        // being handled.
        self->drawItems.push_back(*item);
        HBRUSH red = CreateSolidBrush(kOwnerDrawColor);
        FillRect(item->hDC, &item->rcItem, red);
        DeleteObject(red);
        return TRUE;
      }
      case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        self->events.push_back(notice(header->code));
        const UINT code = header->code;
        // The code decides which larger struct begins with this header, so each match is copied
        // whole from lParam; any other code is recorded only as a string.
        if (code == LVN_ITEMCHANGED || code == LVN_ITEMCHANGING)
          self->listChanges.push_back(*reinterpret_cast<NMLISTVIEW*>(lParam));
        if (code == TVN_SELCHANGED || code == TVN_SELCHANGING || code == TVN_ITEMEXPANDED)
          self->treeChanges.push_back(*reinterpret_cast<NMTREEVIEWW*>(lParam));
        if (code == UDN_DELTAPOS) self->upDowns.push_back(*reinterpret_cast<NMUPDOWN*>(lParam));
        if (code == IPN_FIELDCHANGED) self->fieldChanges.push_back(*reinterpret_cast<NMIPADDRESS*>(lParam));
        // With no answer set, the reply is 0, which lets a changing notification such as
        // LVN_ITEMCHANGING go ahead.
        return self->answer ? self->answer(*header) : 0;
      }
      default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
  }
};

}  // namespace controls_test
