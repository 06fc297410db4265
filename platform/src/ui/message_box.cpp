// Message boxes: a dialog built in code from the text, the caption and the
// MB_* style, run modally on the calling thread.
#include "../display/front_end.h"
#include "ui_internal.h"

#include <platform/draw.h>
#include <platform/resources.h>

#include <algorithm>

namespace platform::ui::detail {
namespace {

constexpr WORD kTextId = 0xFFFF;
constexpr int kIconSize = 32;
constexpr int kMargin = 11;       // pixels around the content
constexpr int kButtonWidth = 50;  // dialog units
constexpr int kButtonHeight = 14;
constexpr int kButtonGap = 4;
constexpr int kMaxTextWidth = 420;  // pixels, before the text wraps

struct Button {
  int id;
  const wchar_t* caption;
};

std::vector<Button> buttonsFor(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
      return {{IDOK, L"OK"}, {IDCANCEL, L"Cancel"}};
    case MB_ABORTRETRYIGNORE:
      return {{IDABORT, L"&Abort"}, {IDRETRY, L"&Retry"}, {IDIGNORE, L"&Ignore"}};
    case MB_YESNOCANCEL:
      return {{IDYES, L"&Yes"}, {IDNO, L"&No"}, {IDCANCEL, L"Cancel"}};
    case MB_YESNO:
      return {{IDYES, L"&Yes"}, {IDNO, L"&No"}};
    case MB_RETRYCANCEL:
      return {{IDRETRY, L"&Retry"}, {IDCANCEL, L"Cancel"}};
    default:
      return {{IDOK, L"OK"}};
  }
}

bool hasButton(UINT type, int id) {
  auto buttons = buttonsFor(type);
  return std::any_of(buttons.begin(), buttons.end(), [&](const Button& b) { return b.id == id; });
}

// The text's size in pixels in the dialog font, wrapped at kMaxTextWidth.
SIZE measure(const std::wstring& text, HFONT font) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  RECT r{0, 0, kMaxTextWidth, 0};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old);
  DeleteDC(dc);
  return {r.right - r.left, r.bottom - r.top};
}

short toUnitsX(LONG px, SIZE bu) { return static_cast<short>((px * 4 + bu.cx - 1) / bu.cx); }
short toUnitsY(LONG px, SIZE bu) { return static_cast<short>((px * 8 + bu.cy - 1) / bu.cy); }

res::DialogTemplate layout(const std::wstring& text, const std::wstring& caption, UINT type) {
  res::DialogTemplate t;
  // Centred on its owner, or on the screen when it has none.
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
  t.caption = caption;
  HFONT font = createDialogFont(t.faceName, t.pointSize);
  const SIZE bu = dialogBaseUnits(font);
  const SIZE textSize = measure(text, font);
  DeleteObject(font);

  const bool icon = (type & MB_ICONMASK) != 0;
  const short margin = toUnitsX(kMargin, bu);
  const short textX = icon ? toUnitsX(kMargin * 2 + kIconSize, bu) : margin;
  const short textCx = static_cast<short>(toUnitsX(textSize.cx, bu) + 2);
  const short textCy = std::max<short>(toUnitsY(textSize.cy, bu), icon ? toUnitsY(kIconSize, bu) : 0);
  const auto buttons = buttonsFor(type);
  const short rowCx = static_cast<short>(buttons.size() * kButtonWidth + (buttons.size() - 1) * kButtonGap);
  t.cx = std::max<short>(static_cast<short>(textX + textCx + margin), static_cast<short>(rowCx + 2 * margin));
  const short buttonY = static_cast<short>(margin + textCy + margin);
  t.cy = static_cast<short>(buttonY + kButtonHeight + margin / 2 + 2);

  t.items.push_back({L"Static", kTextId, text, textX, margin, textCx, textCy, WS_VISIBLE | SS_LEFT | SS_NOPREFIX});
  const size_t defaultIndex = std::min<size_t>((type & MB_DEFMASK) >> 8, buttons.size() - 1);
  short x = static_cast<short>((t.cx - rowCx) / 2);
  for (size_t i = 0; i < buttons.size(); ++i) {
    DWORD style = WS_VISIBLE | WS_TABSTOP | (i == defaultIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    t.items.push_back({L"Button", static_cast<WORD>(buttons[i].id), buttons[i].caption, x, buttonY, kButtonWidth,
                       kButtonHeight, style});
    x = static_cast<short>(x + kButtonWidth + kButtonGap);
  }
  return t;
}

// A plain drawing of the standard icons: a red disc with a cross, a yellow
// triangle with "!", a blue disc with "i" or "?".
void drawIcon(HDC hdc, UINT icon) {
  const int x = kMargin, y = kMargin;
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  COLORREF fill = icon == MB_ICONHAND          ? RGB(200, 30, 30)
                  : icon == MB_ICONEXCLAMATION ? RGB(245, 200, 20)
                                               : RGB(30, 90, 200);
  HBRUSH brush = CreateSolidBrush(fill);
  HGDIOBJ oldPen = SelectObject(hdc, pen), oldBrush = SelectObject(hdc, brush);
  if (icon == MB_ICONEXCLAMATION) {
    POINT triangle[] = {{x + kIconSize / 2, y}, {x + kIconSize - 1, y + kIconSize - 2}, {x, y + kIconSize - 2}};
    Polygon(hdc, triangle, 3);
  } else {
    Ellipse(hdc, x, y, x + kIconSize, y + kIconSize);
  }
  const wchar_t* mark = icon == MB_ICONHAND          ? L"X"
                        : icon == MB_ICONEXCLAMATION ? L"!"
                        : icon == MB_ICONQUESTION    ? L"?"
                                                     : L"i";
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, icon == MB_ICONEXCLAMATION ? RGB(0, 0, 0) : RGB(255, 255, 255));
  RECT r{x, y + 4, x + kIconSize, y + kIconSize};
  DrawTextW(hdc, mark, 1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  SelectObject(hdc, oldPen);
  SelectObject(hdc, oldBrush);
  DeleteObject(pen);
  DeleteObject(brush);
}

INT_PTR messageBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM) {
  auto state = dialogState(box);
  if (!state) return FALSE;
  switch (message) {
    case WM_INITDIALOG:
      // The focus on the default button, which Enter and Space then press.
      if (HWND button = GetDlgItem(box, state->defaultId)) SetFocus(button);
      return FALSE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (hasButton(state->messageBoxType, id)) {
        EndDialog(box, id);
      } else if (id == IDCANCEL && (state->messageBoxType & MB_TYPEMASK) == MB_OK) {
        EndDialog(box, IDOK);  // Escape or the close box answer an OK-only box with OK
      }
      return TRUE;
    }
    case WM_PRINTCLIENT: {
      auto hdc = reinterpret_cast<HDC>(wParam);
      RECT r{};
      GetClientRect(box, &r);
      FillRect(hdc, &r, GetSysColorBrush(COLOR_BTNFACE));
      if (state->messageBoxType & MB_ICONMASK) drawIcon(hdc, state->messageBoxType & MB_ICONMASK);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

}  // namespace
}  // namespace platform::ui::detail

namespace platform::ui {

using namespace detail;

bool isMessageBox(HWND hwnd) {
  auto state = dialogState(hwnd);
  return state && state->messageBox;
}

int dialogTemplateId(HWND hwnd) {
  auto state = dialogState(hwnd);
  return state ? state->templateId : 0;
}

std::optional<MessageBoxInfo> messageBoxInfo(HWND hwnd) {
  auto state = dialogState(hwnd);
  if (!state || !state->messageBox) return std::nullopt;
  MessageBoxInfo info;
  info.caption = windowText(hwnd);
  info.text = windowText(GetDlgItem(hwnd, kTextId));
  info.type = state->messageBoxType;
  for (const auto& b : buttonsFor(state->messageBoxType)) info.buttons.push_back(withoutMnemonics(b.caption));
  return info;
}

}  // namespace platform::ui

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  using namespace platform::ui::detail;
  const std::wstring body = text ? text : L"";
  const std::wstring title = caption ? caption : L"Error";
  HWND root = modalOwner(owner);
  // The state is marked before WM_INITDIALOG, so hooks that see the box
  // Ready already know it as a message box.
  auto attach = [type](HWND box) {
    if (auto state = dialogState(box)) {
      state->messageBox = true;
      state->messageBoxType = type;
    }
  };
  HWND box = createDialog(layout(body, title, type), nullptr, 0, {}, root, messageBoxProc, 0, attach, true);
  if (!box) return 0;
  const INT_PTR result = runModal(box, root);
  if (IsWindow(box)) DestroyWindow(box);
  // A box that went unanswered (destroyed, or its loop ended by the
  // session's end) fails as on Windows: 0.
  return result > 0 ? static_cast<int>(result) : 0;
}

namespace {
std::atomic<unsigned> beepCount{0};
}  // namespace

unsigned platform::ui::beeps() { return beepCount.load(); }

BOOL MessageBeep(UINT) {
  ++beepCount;
  platform::display::ringBell();
  return TRUE;
}
