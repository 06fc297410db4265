// The shared part of every control class, and their registration when the
// layer loads.
#include "control.h"

#include "../../user/look_changes.h"

#include <platform/draw.h>
#include <win/paint.h>

#include <algorithm>
#include <cwctype>

namespace platform::controls {

// Falls back to one dialog font, created on the first call and kept in a function-local static,
// for every control whose font_ is null because no font was set through WM_SETFONT.
HFONT Control::font() const {
  static const HFONT dialogFont = createDialogFont(L"MS Shell Dlg", 8);
  return font_ ? font_ : dialogFont;
}

// The parent gets the control ID in the low word and the code in the high word; a control without
// a parent sends nothing.
void Control::command(WORD code) const {
  HWND parent = GetParent(hwnd_);
  if (!parent) return;
  SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd_), code), reinterpret_cast<LPARAM>(hwnd_));
}

// Fills in the sender fields of the header so callers only set their payload; returns the parent's
// reply, or 0 when there is no parent.
LRESULT Control::notify(UINT code, NMHDR& record) const {
  record.hwndFrom = hwnd_;
  record.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(hwnd_));
  record.code = code;
  HWND parent = GetParent(hwnd_);
  return parent ? SendMessageW(parent, WM_NOTIFY, record.idFrom, reinterpret_cast<LPARAM>(&record)) : 0;
}

// Messages that dispatch does not consume end here and go to DefWindowProcW.
LRESULT Control::handle(UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(hwnd_, message, wParam, lParam);
}

namespace {

// Only button clicks and key messages are listed; mouse moves and other messages still reach
// disabled controls.
bool isUserInput(UINT message) {
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
      return true;
    default:
      return false;
  }
}

// SaveDC and RestoreDC bracket the clip, font, background mode and colour changes, so a DC handed
// in with WM_PRINTCLIENT or WM_PAINT goes back to its owner unchanged.
void paintOn(Control& control, HDC hdc) {
  RECT client{};
  GetClientRect(control.hwnd(), &client);
  const int saved = SaveDC(hdc);
  IntersectClipRect(hdc, client.left, client.top, client.right, client.bottom);
  SelectObject(hdc, control.font());
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
  control.paint(hdc, client);
  RestoreDC(hdc, saved);
}

}  // namespace

LRESULT dispatch(Control& control, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND hwnd = control.hwnd();
  switch (message) {
    case WM_SETFONT:
      // The font is stored before forwarding so handle already sees the new value; WM_GETFONT
      // below returns this raw field, which may be null, not the fallback from font().
      control.font_ = reinterpret_cast<HFONT>(wParam);
      return control.handle(message, wParam, lParam);
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(control.font_);
    // Reports the background as erased so nothing is cleared before paint runs; paint must cover
    // the whole client area itself.
    case WM_ERASEBKGND:
      return 1;
    case WM_PRINTCLIENT:
      if (wParam) paintOn(control, reinterpret_cast<HDC>(wParam));
      return 0;
    case WM_PAINT: {
      if (wParam) {  // a DC given with the message is drawn on as it is
        paintOn(control, reinterpret_cast<HDC>(wParam));
        return 0;
      }
      // BeginPaint and EndPaint validate the update region; without them Windows would keep
      // sending WM_PAINT.
      PAINTSTRUCT paint{};
      if (HDC hdc = BeginPaint(hwnd, &paint)) paintOn(control, hdc);
      EndPaint(hwnd, &paint);
      return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // focused_ is updated before focusChanged so the callback reads the new state.
      control.focused_ = message == WM_SETFOCUS;
      control.focusChanged();
      return 0;
    case PLATFORM_WM_DUMP_ITEMS:
      // lParam carries a pointer to the output vector; a null pointer returns 0 without calling
      // dumpItems, and the bool result becomes 0 or 1.
      return lParam && control.dumpItems(*reinterpret_cast<std::vector<std::wstring>*>(lParam));
    case PLATFORM_WM_USER_CHOOSE:
      // choose runs only when the control and its enclosing windows are enabled.
      return acceptsInput(hwnd) && control.choose(static_cast<int>(wParam));
    default:
      // Blocked input is answered with 0 and never reaches handle.
      if (isUserInput(message) && !acceptsInput(hwnd)) return 0;
      return control.handle(message, wParam, lParam);
  }
}

// Walks up through parents while each window has WS_CHILD, so the walk stops at the first
// top-level window; any disabled window on the way rejects input, e.g. a button inside a disabled
// dialog. A null or destroyed handle ends with IsWindow returning false.
bool acceptsInput(HWND hwnd) {
  for (HWND w = hwnd; w; w = (GetWindowLongW(w, GWL_STYLE) & WS_CHILD) ? GetParent(w) : nullptr) {
    if (!IsWindowEnabled(w)) return false;
  }
  return IsWindow(hwnd) != FALSE;
}

POINT pointFromLParam(LPARAM lParam) {
  // The SHORT casts keep coordinates left of or above the client area negative: a low word of
  // 65535 becomes -1, not 65535.
  return {static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
}

// Both messages go synchronously through the window procedure, so dispatch's enabled check applies
// just as for a real click; wParam carries no button flags.
void clickAt(HWND hwnd, POINT point) {
  const LPARAM at = MAKELPARAM(point.x, point.y);
  SendMessageW(hwnd, WM_LBUTTONDOWN, 0, at);
  SendMessageW(hwnd, WM_LBUTTONUP, 0, at);
}

bool contains(const RECT& rect, POINT point) {
  // Half-open test matching RECT: for {0,0,10,10}, x = 9 is inside and x = 10 is not.
  return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

// ---- Drawing ----

HBRUSH parentBrush(HWND control, HDC hdc, UINT ctlColorMessage) {
  // The parent answers the WM_CTLCOLOR* message with a brush; a missing parent or a zero reply
  // gives null.
  HWND parent = GetParent(control);
  return parent ? reinterpret_cast<HBRUSH>(SendMessageW(parent, ctlColorMessage, reinterpret_cast<WPARAM>(hdc),
                                                        reinterpret_cast<LPARAM>(control)))
                : nullptr;
}

HBRUSH backgroundBrush(HWND control, HDC hdc, UINT ctlColorMessage, int sysColor) {
  HBRUSH brush = parentBrush(control, hdc, ctlColorMessage);
  // System colour brushes from GetSysColorBrush belong to the system and are not deleted.
  return brush ? brush : GetSysColorBrush(sysColor);
}

void fillRect(HDC hdc, const RECT& rect, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(hdc, &rect, brush);
  DeleteObject(brush);
}

void frameRect(HDC hdc, const RECT& rect, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  FrameRect(hdc, &rect, brush);
  DeleteObject(brush);
}

void drawLine(HDC hdc, int x1, int y1, int x2, int y2, COLORREF color) {
  HPEN pen = CreatePen(PS_SOLID, 1, color);
  // The previous pen is selected back before deletion because a pen still selected into a DC must
  // not be deleted.
  HGDIOBJ old = SelectObject(hdc, pen);
  MoveToEx(hdc, x1, y1, nullptr);
  LineTo(hdc, x2, y2);
  SelectObject(hdc, old);
  DeleteObject(pen);
}

int frameWidth(HWND hwnd) {
  const bool framed =
      (GetWindowLongW(hwnd, GWL_STYLE) & WS_BORDER) || (GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  // Either style gives the same 2 pixels; an unframed control gives 0.
  return framed ? 2 : 0;
}

RECT drawSunkenFrame(HDC hdc, const RECT& rect) {
  RECT inner = rect;
  // BF_ADJUST shrinks the rectangle by the edge width, so the result is the area inside the frame.
  DrawEdge(hdc, &inner, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  return inner;
}

void drawText(HDC hdc, std::wstring_view text, RECT rect, UINT format, COLORREF color) {
  // The colour stays set on the DC after the call.
  SetTextColor(hdc, color);
  DrawTextW(hdc, text.data(), static_cast<int>(text.size()), &rect, format);
}

int textHeight(HDC hdc) {
  TEXTMETRICW metrics{};
  GetTextMetricsW(hdc, &metrics);
  return metrics.tmHeight;
}

int fontHeight(HFONT font) {
  // A memory DC compatible with the screen measures the font without needing a window; tmHeight
  // includes internal leading.
  HDC hdc = CreateCompatibleDC(nullptr);
  SelectObject(hdc, font);
  const int height = textHeight(hdc);
  DeleteDC(hdc);
  return height;
}

int textWidth(HDC hdc, std::wstring_view text) {
  SIZE size{};
  GetTextExtentPoint32W(hdc, text.data(), static_cast<int>(text.size()), &size);
  return size.cx;
}

void drawArrow(HDC hdc, const RECT& box, Arrow direction, COLORREF color) {
  const int cx = (box.left + box.right) / 2;
  const int cy = (box.top + box.bottom) / 2;
  // half is a quarter of the shorter side, at least 2. For box {0,0,16,12}: centre (8,6), half 3,
  // half/2 1; a Down arrow has its base from (5,5) to (11,5) and its tip at (8,8).
  const int half = std::max(2, static_cast<int>(std::min(box.right - box.left, box.bottom - box.top)) / 4);
  POINT points[3];
  switch (direction) {
    case Arrow::Up:
      points[0] = {cx - half, cy + half / 2};
      points[1] = {cx + half, cy + half / 2};
      points[2] = {cx, cy - half / 2 - 1};
      break;
    case Arrow::Down:
      points[0] = {cx - half, cy - half / 2};
      points[1] = {cx + half, cy - half / 2};
      points[2] = {cx, cy + half / 2 + 1};
      break;
    case Arrow::Left:
      points[0] = {cx + half / 2, cy - half};
      points[1] = {cx + half / 2, cy + half};
      points[2] = {cx - half / 2 - 1, cy};
      break;
    case Arrow::Right:
      points[0] = {cx - half / 2, cy - half};
      points[1] = {cx - half / 2, cy + half};
      points[2] = {cx + half / 2 + 1, cy};
      break;
  }
  // Brush and pen share the colour so the outline matches the fill.
  HBRUSH brush = CreateSolidBrush(color);
  HPEN pen = CreatePen(PS_SOLID, 1, color);
  HGDIOBJ oldBrush = SelectObject(hdc, brush);
  HGDIOBJ oldPen = SelectObject(hdc, pen);
  Polygon(hdc, points, 3);
  SelectObject(hdc, oldBrush);
  SelectObject(hdc, oldPen);
  DeleteObject(brush);
  DeleteObject(pen);
}

void drawArrowButton(HDC hdc, const RECT& box, Arrow direction, bool pressed, bool enabled) {
  RECT face = box;
  DrawFrameControl(hdc, &face, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0));
  // The arrow is not shifted when pressed; disabled arrows use the grey text colour.
  drawArrow(hdc, box, direction, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
}

void drawItemRow(HDC hdc, const RECT& row, std::wstring_view text, bool selected, bool enabled) {
  COLORREF color = GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
  // Only selected rows get a background; unselected rows are drawn over whatever the caller
  // already painted.
  if (selected) {
    fillRect(hdc, row, GetSysColor(COLOR_HIGHLIGHT));
    color = GetSysColor(COLOR_HIGHLIGHTTEXT);
  }
  // Text is inset 2 pixels from the left; DT_NOPREFIX shows '&' literally.
  drawText(hdc, text, {row.left + 2, row.top, row.right, row.bottom}, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX, color);
}

void drawOwnerItem(HWND control, UINT type, int index, UINT state, HDC hdc, const RECT& rect, LPARAM data) {
  // Always asks for a full redraw (ODA_DRAWENTIRE); the struct lives on the stack, which is enough
  // because SendMessageW returns only after the parent has drawn.
  DRAWITEMSTRUCT item{type,
                      static_cast<UINT>(GetDlgCtrlID(control)),
                      static_cast<UINT>(index),
                      ODA_DRAWENTIRE,
                      state,
                      control,
                      hdc,
                      rect,
                      static_cast<ULONG_PTR>(data)};
  if (HWND parent = GetParent(control)) SendMessageW(parent, WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
}

void drawImageCentered(HDC hdc, HANDLE image, ImageKind kind, const RECT& box) {
  if (!image) return;
  HBITMAP bitmap = reinterpret_cast<HBITMAP>(image);
  ICONINFO info{};
  if (kind == ImageKind::Icon) {
    // GetIconInfo creates bitmap copies; both are deleted at the end whatever path is taken.
    if (!GetIconInfo(reinterpret_cast<HICON>(image), &info)) return;
    bitmap = info.hbmColor ? info.hbmColor : info.hbmMask;
  }
  BITMAP bm{};
  if (GetObjectW(bitmap, sizeof bm, &bm)) {
    // For a 32x64 mask the icon is 32x32. Centring then uses that size: in a 40-wide box x = left
    // + 4.
    if (kind == ImageKind::Icon && !info.hbmColor) bm.bmHeight /= 2;  // a monochrome icon: mask over image
    const int x = box.left + (box.right - box.left - bm.bmWidth) / 2;
    const int y = box.top + (box.bottom - box.top - bm.bmHeight) / 2;
    if (kind == ImageKind::Icon) {
      DrawIconEx(hdc, x, y, reinterpret_cast<HICON>(image), 0, 0, 0, nullptr, DI_NORMAL);
    } else {
      HDC memory = CreateCompatibleDC(hdc);
      HGDIOBJ old = SelectObject(memory, bitmap);
      BitBlt(hdc, x, y, bm.bmWidth, bm.bmHeight, memory, 0, 0, SRCCOPY);
      SelectObject(memory, old);
      DeleteDC(memory);
    }
  }
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
}

// ---- Items ----

std::wstring itemLine(int index, std::wstring_view text, LPARAM data, bool selected) {
  // Index 3, text "Apple", data 7, selected gives "[3] Apple (data 7) selected"; zero data is left
  // out.
  std::wstring line = L"[" + std::to_wstring(index) + L"] ";
  line += text;
  if (data) line += L" (data " + std::to_wstring(data) + L")";
  if (selected) line += L" selected";
  return line;
}

std::wstring positionLine(int position, int low, int high) {
  // Position 5 in 0 to 10 gives "position 5 (0..10)".
  return L"position " + std::to_wstring(position) + L" (" + std::to_wstring(low) + L".." + std::to_wstring(high) + L")";
}

int compareText(std::wstring_view a, std::wstring_view b) {
  // Compares towlower of each character; when one string is a prefix of the other the shorter
  // sorts first, so "abc" against "ABCD" gives -1.
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto ca = std::towlower(a[i]);
    const auto cb = std::towlower(b[i]);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool startsWithText(std::wstring_view text, std::wstring_view prefix) {
  // An empty prefix matches any text.
  return text.size() >= prefix.size() && compareText(text.substr(0, prefix.size()), prefix) == 0;
}

int copyText(std::wstring_view text, LPWSTR buffer, int capacity) {
  if (!buffer || capacity <= 0) return 0;
  // At most capacity - 1 characters are copied so the terminator always fits: "hello" with
  // capacity 3 writes "he" and returns 2, the count without the terminator.
  const auto count = std::min(text.size(), static_cast<std::size_t>(capacity - 1));
  text.copy(buffer, count);
  buffer[count] = L'\0';
  return static_cast<int>(count);
}

namespace {

// Every class is there before any code of the process can create a window.
const bool registered = [] {
  for (const auto& classes :
       {buttonClasses(), editClasses(), listClasses(), tabClasses(), tooltipClasses(), rangeClasses(),
        scrollBarClasses(), ipAddressClasses(), listViewClasses(), treeViewClasses()}) {
    for (const ClassEntry& entry : classes) {
      // The zero-initialised class gets only style, procedure and name, so no icon, cursor or
      // background brush is set.
      WNDCLASSW wc{};
      wc.style = entry.style;
      wc.lpfnWndProc = entry.proc;
      wc.lpszClassName = entry.name;
      wm::registerControlClass(wc);
    }
  }
  // The value only exists so the lambda runs during static initialisation of the layer.
  return true;
}();

}  // namespace
}  // namespace platform::controls
