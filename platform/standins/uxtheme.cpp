// Stand-in for Windows' visual-styles library ("UxTheme.dll"): one theme,
// always active, whose push button ("Button", part 1) is a flat face with a
// one-pixel border, each of its five states in a colour of its own, and its
// text drawn in the state's text colour. Only the functions programs bind by
// name are here.
#include <win/gdi.h>
#include <win/user.h>

#include <cwchar>

#define THEME_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The theme handle: one object per OpenThemeData, closed by CloseThemeData.
struct ButtonTheme {
  static constexpr unsigned kMagic = 0x7E3E0001;
  unsigned magic = kMagic;
};

bool IsButtonTheme(HANDLE theme) { return theme && static_cast<ButtonTheme*>(theme)->magic == ButtonTheme::kMagic; }

constexpr int kPushButton = 1;
// Face, border and text of the states normal, hot, pressed, disabled, defaulted.
constexpr COLORREF kFace[] = {RGB(225, 225, 225), RGB(229, 241, 251), RGB(204, 228, 247), RGB(204, 204, 204),
                              RGB(225, 225, 225)};
constexpr COLORREF kBorder[] = {RGB(173, 173, 173), RGB(0, 120, 215), RGB(0, 84, 153), RGB(191, 191, 191),
                                RGB(0, 120, 215)};
constexpr COLORREF kText[] = {RGB(0, 0, 0), RGB(0, 0, 0), RGB(0, 0, 0), RGB(131, 131, 131), RGB(0, 0, 0)};

bool ValidState(int part, int state) { return part == kPushButton && state >= 1 && state <= 5; }

constexpr LONG kOk = 0;
constexpr LONG kInvalidArgument = static_cast<LONG>(0x80070057);

}  // namespace

THEME_EXPORT BOOL IsAppThemed() { return TRUE; }
THEME_EXPORT BOOL IsThemeActive() { return TRUE; }

THEME_EXPORT HANDLE OpenThemeData(HWND, LPCWSTR classList) {
  if (!classList || std::wcscmp(classList, L"Button") != 0) return nullptr;
  return new ButtonTheme;
}

THEME_EXPORT LONG CloseThemeData(HANDLE theme) {
  if (!IsButtonTheme(theme)) return kInvalidArgument;
  delete static_cast<ButtonTheme*>(theme);
  return kOk;
}

THEME_EXPORT LONG DrawThemeBackground(HANDLE theme, HDC hdc, int part, int state, const RECT* rect, const RECT*) {
  if (!IsButtonTheme(theme) || !rect || !ValidState(part, state)) return kInvalidArgument;
  HBRUSH face = CreateSolidBrush(kFace[state - 1]);
  HBRUSH border = CreateSolidBrush(kBorder[state - 1]);
  FillRect(hdc, rect, face);
  FrameRect(hdc, rect, border);
  if (state == 5) {  // the default button's second border
    RECT inner = {rect->left + 1, rect->top + 1, rect->right - 1, rect->bottom - 1};
    FrameRect(hdc, &inner, border);
  }
  DeleteObject(face);
  DeleteObject(border);
  return kOk;
}

THEME_EXPORT LONG DrawThemeText(HANDLE theme, HDC hdc, int part, int state, LPCWSTR text, int count, DWORD flags, DWORD,
                                const RECT* rect) {
  if (!IsButtonTheme(theme) || !rect || !ValidState(part, state)) return kInvalidArgument;
  RECT area = *rect;
  const COLORREF old = SetTextColor(hdc, kText[state - 1]);
  const int mode = SetBkMode(hdc, TRANSPARENT);
  DrawTextW(hdc, text, count, &area, flags);
  SetBkMode(hdc, mode);
  SetTextColor(hdc, old);
  return kOk;
}

THEME_EXPORT LONG GetThemeBackgroundContentRect(HANDLE theme, HDC, int part, int state, const RECT* bounds,
                                                RECT* content) {
  if (!IsButtonTheme(theme) || !bounds || !content || !ValidState(part, state)) return kInvalidArgument;
  *content = {bounds->left + 3, bounds->top + 3, bounds->right - 3, bounds->bottom - 3};
  return kOk;
}

THEME_EXPORT BOOL IsThemeBackgroundPartiallyTransparent(HANDLE, int, int) { return FALSE; }

THEME_EXPORT LONG DrawThemeParentBackground(HWND, HDC, const RECT*) { return kOk; }
