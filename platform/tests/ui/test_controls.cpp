/*
 * Stands in for the Button, Static, Edit and tab control window classes and supplies the dialog
 * and bitmap resources the UI tests load. Each control procedure attaches its own state object on
 * WM_NCCREATE through platform::setWindowState and reads it back with windowStateAs on every
 * message. Controls report changes to their parent synchronously, as WM_COMMAND codes or WM_NOTIFY
 * headers, and paint only in WM_PRINTCLIENT into the DC passed in wParam. registerTestControls and
 * registerTestResources each do their work a single time per process, however often they are
 * called.
 */
#include "test_controls.h"

#include <platform/windows.h>
#include <win/gdi.h>

#include <memory>
#include <mutex>
#include <vector>

namespace uitest {
namespace {

// Packs the control ID into the low word and the code into the high word; SendMessageW means the
// parent has handled the notification before this returns.
void notifyParent(HWND hwnd, WORD code) {
  SendMessageW(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), code), reinterpret_cast<LPARAM>(hwnd));
}

void drawText(HDC hdc, HWND hwnd, RECT r, UINT format) {
  std::wstring text = platform::windowText(hwnd);
  SetBkMode(hdc, TRANSPARENT);
  DrawTextW(hdc, text.c_str(), static_cast<int>(text.size()), &r, format);
}

struct ButtonState {
  WPARAM check = BST_UNCHECKED;
};

LRESULT buttonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto state = platform::windowStateAs<ButtonState>(hwnd);
  // BS_TYPEMASK strips the other style bits, so the comparisons below see only the button type.
  const DWORD type = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)) & BS_TYPEMASK;
  switch (message) {
    case WM_NCCREATE:
      platform::setWindowState(hwnd, std::make_shared<ButtonState>());
      break;
    case BM_CLICK:
      // Only auto checkboxes toggle; any nonzero state, indeterminate included, becomes unchecked.
      // Push buttons just notify.
      if (type == BS_AUTOCHECKBOX) state->check = state->check ? BST_UNCHECKED : BST_CHECKED;
      notifyParent(hwnd, BN_CLICKED);
      return 0;
    case BM_GETCHECK:
      return static_cast<LRESULT>(state->check);
    case BM_SETCHECK:
      // Stored as given, with no range check, and returned unchanged by BM_GETCHECK.
      state->check = wParam;
      return 0;
    case WM_GETDLGCODE:
      // Lets the dialog manager tell the default push button from the others; checkboxes report
      // DLGC_BUTTON alone.
      return DLGC_BUTTON | (type == BS_DEFPUSHBUTTON ? DLGC_DEFPUSHBUTTON
                            : type == BS_PUSHBUTTON  ? DLGC_UNDEFPUSHBUTTON
                                                     : 0);
    case WM_PRINTCLIENT: {
      auto hdc = reinterpret_cast<HDC>(wParam);
      RECT r{};
      GetClientRect(hwnd, &r);
      if (type == BS_AUTOCHECKBOX) {
        // A 13-pixel box centred vertically: with a client bottom of 20 it spans rows 4 to 17.
        RECT box{0, r.bottom / 2 - 6, 13, r.bottom / 2 + 7};
        FillRect(hdc, &box, GetSysColorBrush(COLOR_WINDOW));
        FrameRect(hdc, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        if (state->check) {
          // The check mark is drawn as two line segments meeting below the box's centre line.
          MoveToEx(hdc, 3, r.bottom / 2, nullptr);
          LineTo(hdc, 6, r.bottom / 2 + 3);
          LineTo(hdc, 10, r.bottom / 2 - 3);
        }
        // Text starts at 18, leaving a gap after the box, which ends at 13.
        r.left = 18;
        drawText(hdc, hwnd, r, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
      } else {
        DrawFrameControl(hdc, &r, DFC_BUTTON, DFCS_BUTTONPUSH);
        if (type == BS_DEFPUSHBUTTON) FrameRect(hdc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        drawText(hdc, hwnd, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      }
      return 0;
    }
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT staticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PRINTCLIENT) {
    RECT r{};
    GetClientRect(hwnd, &r);
    // DT_NOPREFIX draws an ampersand literally instead of as a mnemonic underline.
    drawText(reinterpret_cast<HDC>(wParam), hwnd, r, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
    return 0;
  }
  if (message == WM_GETDLGCODE) return DLGC_STATIC;
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

struct EditState {
  int limit = 0;
};

LRESULT editProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto state = platform::windowStateAs<EditState>(hwnd);
  switch (message) {
    case WM_NCCREATE:
      platform::setWindowState(hwnd, std::make_shared<EditState>());
      break;
    // The default procedure stores the text first, so the parent reading the edit on EN_CHANGE
    // sees the new value.
    case WM_SETTEXT: {
      LRESULT r = DefWindowProcW(hwnd, message, wParam, lParam);
      notifyParent(hwnd, EN_CHANGE);
      return r;
    }
    case WM_CHAR: {
      std::wstring text = platform::windowText(hwnd);
      // Backspace removes the last character and is ignored when empty; other control characters
      // are dropped.
      if (wParam == L'\b') {
        if (text.empty()) return 0;
        text.pop_back();
      } else if (wParam >= L' ') {
        // A limit of 0 means unlimited; with limit 3 and text "abc", a typed 'd' is discarded
        // without notifying.
        if (state->limit && static_cast<int>(text.size()) >= state->limit) return 0;
        text += static_cast<wchar_t>(wParam);
      } else {
        return 0;
      }
      // Calls the default procedure directly rather than sending WM_SETTEXT, so the parent gets
      // EN_CHANGE once, from the next line, not twice.
      DefWindowProcW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
      notifyParent(hwnd, EN_CHANGE);
      return 0;
    }
    case EM_LIMITTEXT:
      state->limit = static_cast<int>(wParam);
      return 0;
    case EM_SETSEL:
      return 0;
    case WM_KILLFOCUS:
      notifyParent(hwnd, EN_KILLFOCUS);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    case PLATFORM_WM_DUMP_ITEMS:
      // Dump output for tests: one line such as "limit 8".
      reinterpret_cast<std::vector<std::wstring>*>(lParam)->push_back(L"limit " + std::to_wstring(state->limit));
      return TRUE;
    case WM_PRINTCLIENT: {
      auto hdc = reinterpret_cast<HDC>(wParam);
      RECT r{};
      GetClientRect(hwnd, &r);
      FillRect(hdc, &r, GetSysColorBrush(COLOR_WINDOW));
      FrameRect(hdc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
      r.left += 3;
      std::wstring text = platform::windowText(hwnd);
      SetBkMode(hdc, TRANSPARENT);
      DrawTextW(hdc, text.c_str(), static_cast<int>(text.size()), &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
      return 0;
    }
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

struct TabState {
  std::vector<std::wstring> items;
  int selected = -1;
};

LRESULT tabProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto state = platform::windowStateAs<TabState>(hwnd);
  auto notify = [&](UINT code) {
    NMHDR header{hwnd, static_cast<UINT_PTR>(GetDlgCtrlID(hwnd)), code};
    return SendMessageW(GetParent(hwnd), WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
  };
  // Taken before the switch, so inside insert and delete it is the count before the change.
  const int count = state ? static_cast<int>(state->items.size()) : 0;
  switch (message) {
    case WM_NCCREATE:
      platform::setWindowState(hwnd, std::make_shared<TabState>());
      break;
    case TCM_INSERTITEMW: {
      auto* item = reinterpret_cast<const TCITEMW*>(lParam);
      // Indexes past the end are clamped, so the item is appended and its real index returned.
      const int at = std::min(static_cast<int>(wParam), count);
      state->items.insert(state->items.begin() + at, item->pszText ? item->pszText : L"");
      // The first item inserted becomes selected; an insert at or before the selection shifts it
      // so the same item stays selected. With A,B and B selected (1), inserting at 0 makes the
      // selection 2.
      if (state->selected < 0) state->selected = 0;
      else if (at <= state->selected && count > 0) ++state->selected;
      return at;
    }
    case TCM_DELETEITEM: {
      const int at = static_cast<int>(wParam);
      if (at < 0 || at >= count) return FALSE;
      state->items.erase(state->items.begin() + at);
      // If the selection now lies past the end it moves to the new last item, or to -1 when none
      // remain; deleting before it shifts it down. Three items with 2 selected, delete 2:
      // selection becomes 1.
      if (state->selected >= static_cast<int>(state->items.size())) state->selected = static_cast<int>(state->items.size()) - 1;
      else if (at < state->selected) --state->selected;
      return TRUE;
    }
    case TCM_GETITEMCOUNT:
      return count;
    case TCM_GETCURSEL:
      return state->selected;
    case TCM_SETCURSEL: {
      const int previous = state->selected;
      // An index at or past the count is ignored, yet the previous selection is still returned.
      if (static_cast<int>(wParam) < count) state->selected = static_cast<int>(wParam);
      return previous;
    }
    // Acts as a user's click: a nonzero reply to TCN_SELCHANGING vetoes the change, and choosing
    // the current tab succeeds without any notification.
    case PLATFORM_WM_USER_CHOOSE: {
      const int at = static_cast<int>(wParam);
      if (at >= count) return FALSE;
      if (at == state->selected) return TRUE;
      if (notify(TCN_SELCHANGING)) return FALSE;
      state->selected = at;
      notify(TCN_SELCHANGE);
      return TRUE;
    }
    case PLATFORM_WM_DUMP_ITEMS: {
      auto* lines = reinterpret_cast<std::vector<std::wstring>*>(lParam);
      for (int i = 0; i < count; ++i)
        lines->push_back(L"[" + std::to_wstring(i) + L"] " + state->items[static_cast<size_t>(i)] +
                         (i == state->selected ? L" selected" : L""));
      return TRUE;
    }
    case WM_PRINTCLIENT: {
      auto hdc = reinterpret_cast<HDC>(wParam);
      SetBkMode(hdc, TRANSPARENT);
      int x = 2;
      for (int i = 0; i < count; ++i) {
        const std::wstring& text = state->items[static_cast<size_t>(i)];
        SIZE size{};
        GetTextExtentPoint32W(hdc, text.c_str(), static_cast<int>(text.size()), &size);
        // The selected tab starts at row 0 and the rest at row 2, so it stands taller; each is the
        // text width plus 12 and abuts the one before.
        RECT tab{x, i == state->selected ? 0 : 2, x + size.cx + 12, 20};
        FrameRect(hdc, &tab, GetSysColorBrush(COLOR_BTNSHADOW));
        DrawTextW(hdc, text.c_str(), static_cast<int>(text.size()), &tab, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        x = tab.right;
      }
      return 0;
    }
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

void registerClass(LPCWSTR name, WNDPROC proc) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = proc;
  wc.lpszClassName = name;
  RegisterClassW(&wc);  // fails harmlessly where the layer has the class
}

platform::res::DialogItem item(const wchar_t* cls, int id, const wchar_t* text, short x, short y, short cx, short cy,
                               DWORD style) {
  // Every item is made visible, whatever style the caller passes.
  return {cls, static_cast<WORD>(id), text, x, y, cx, cy, style | WS_VISIBLE};
}

platform::res::ResourceTable buildTable() {
  using platform::res::DialogTemplate;
  constexpr WORD kLang = MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL);
  DialogTemplate sample;
  sample.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE;
  sample.cx = 200;
  sample.cy = 90;
  sample.caption = L"Sample";
  sample.items = {
      item(L"Static", IDC_STATIC, L"Name:", 7, 9, 40, 8, SS_LEFT),
      item(L"Edit", kEditId, L"", 50, 7, 100, 14, WS_TABSTOP | WS_BORDER),
      item(L"Button", kCheckId, L"&Remember", 50, 27, 80, 10, BS_AUTOCHECKBOX | WS_TABSTOP),
      item(L"Button", kButtonId, L"&Test", 50, 45, 50, 14, BS_PUSHBUTTON | WS_TABSTOP),
      item(L"Button", IDOK, L"OK", 89, 69, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP),
      item(L"Button", IDCANCEL, L"Cancel", 143, 69, 50, 14, BS_PUSHBUTTON | WS_TABSTOP),
  };
  // Copies the sample's style and size, then replaces only the caption and items.
  DialogTemplate number = sample;
  number.caption = L"Number";
  number.items = {
      item(L"Edit", kEditId, L"", 7, 7, 100, 14, WS_TABSTOP),
      item(L"Button", IDOK, L"OK", 89, 69, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP),
      item(L"Button", IDCANCEL, L"Cancel", 143, 69, 50, 14, BS_PUSHBUTTON | WS_TABSTOP),
  };
  auto page = [](const wchar_t* caption) {
    DialogTemplate t;
    // Child templates with DS_CONTROL, for pages embedded in another dialog, each holding one
    // edit.
    t.style = WS_CHILD | DS_CONTROL | WS_CAPTION;
    t.cx = 180;
    t.cy = 80;
    t.caption = caption;
    t.items = {item(L"Edit", kEditId, L"", 7, 7, 100, 14, WS_TABSTOP)};
    return t;
  };
  platform::res::ResourceTable table;
  table.dialog(kSampleDialog, kLang, sample)
      .dialog(kNumberDialog, kLang, number)
      .dialog(kPageOne, kLang, page(L"First"))
      .dialog(kPageTwo, kLang, page(L"Second"))
      .dialog(kPageThree, kLang, page(L"Third"))
      .bitmap(kGreenBitmap, kLang, platform::res::makePackedDib(4, 4, 24, {}, [](int, int) { return RGB(0, 255, 0); }));
  return table;
}

}  // namespace

void registerTestControls() {
  // call_once keeps the class registration to one run even when called from several threads.
  static std::once_flag once;
  std::call_once(once, [] {
    registerClass(L"Button", buttonProc);
    registerClass(L"Static", staticProc);
    registerClass(L"Edit", editProc);
    registerClass(WC_TABCONTROLW, tabProc);
  });
}

void registerTestResources() {
  // The function-local static is built on the first call only and stays registered until the
  // program exits; later calls do nothing.
  static platform::res::Registration registration(nullptr, buildTable());
}

}  // namespace uitest
