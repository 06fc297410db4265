// The visible forms of a window: a text dump and a picture.
#include "../user/look_changes.h"
#include "ui_internal.h"

#include <platform/draw.h>
#include <platform/resources.h>
#include <win/afxwin.h>

#include <algorithm>
#include <mutex>
#include <sstream>
#include <unordered_map>

namespace platform::ui {
namespace {

// The frame of a top-level window with a caption, in pixels.
constexpr int kBorder = 3;
constexpr int kCaptionHeight = 20;

bool hasCaption(DWORD style) { return !(style & WS_CHILD) && (style & WS_CAPTION) == WS_CAPTION; }
bool hasCaption(HWND hwnd) { return hasCaption(static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE))); }

std::wstring stateOf(HWND hwnd) {
  std::wstring state;
  const auto style = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE));
  if (!(style & WS_VISIBLE)) state += L" hidden";
  if (style & WS_DISABLED) state += L" disabled";
  if (GetFocus() == hwnd) state += L" focus";
  if (windowClassName(hwnd) == L"Button") {
    const DWORD type = style & BS_TYPEMASK;
    if (type == BS_DEFPUSHBUTTON) state += L" default";
    const bool checkable = type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON ||
                           type == BS_AUTORADIOBUTTON || type == BS_3STATE || type == BS_AUTO3STATE;
    if (checkable && SendMessageW(hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED) state += L" checked";
  }
  return state;
}

void dumpInto(std::wostringstream& out, HWND hwnd, int depth) {
  const std::wstring indent(static_cast<size_t>(depth) * 2, L' ');
  out << indent << windowClassName(hwnd);
  if (GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD) out << L" id=" << GetDlgCtrlID(hwnd);
  out << L" \"" << windowText(hwnd) << L"\"" << stateOf(hwnd) << L"\n";
  std::vector<std::wstring> items;
  if (SendMessageW(hwnd, PLATFORM_WM_DUMP_ITEMS, 0, reinterpret_cast<LPARAM>(&items)))
    for (const auto& item : items) out << indent << L"    " << item << L"\n";
  for (HWND child : childWindows(hwnd)) dumpInto(out, child, depth + 1);
}

// A control class of the layer draws itself on WM_PRINTCLIENT, and would
// draw a second time on WM_PAINT (a focus rectangle drawn twice vanishes);
// a dialog, a program's own class or a control the program subclassed (it
// may paint over it) gets WM_PAINT as well.
// Whether a class procedure is the layer's own, asked of the loader once per
// procedure (a picture asks it for every window it paints); the layer stays
// loaded, so the answer for an address never changes.
bool inLayer(ULONG_PTR classProc) {
  static const HMODULE layer = res::moduleOf(reinterpret_cast<const void*>(&inLayer));
  static std::mutex mutex;
  static std::unordered_map<ULONG_PTR, bool>& known = *new std::unordered_map<ULONG_PTR, bool>;
  std::lock_guard lock(mutex);
  auto [it, added] = known.try_emplace(classProc, false);
  if (added) it->second = res::moduleOf(reinterpret_cast<const void*>(classProc)) == layer;
  return it->second;
}

bool needsPaint(HWND hwnd) {
  const auto classProc = GetClassLongPtrW(hwnd, GCLP_WNDPROC);
  const bool layerControl = inLayer(classProc) &&
                            classProc != reinterpret_cast<ULONG_PTR>(&AfxWndProc) &&  // the programs' classes
                            windowClassName(hwnd) != L"#32770";
  const bool subclassed = static_cast<ULONG_PTR>(GetWindowLongPtrW(hwnd, GWLP_WNDPROC)) != classProc;
  return !layerControl || subclassed;
}

RECT shifted(RECT r, POINT by) {
  OffsetRect(&r, by.x, by.y);
  return r;
}

// Where each visible child lies in `hwnd`'s client area, the bottom of the
// z-order first (the order they are painted in).
template <class F>
void forEachShownChild(HWND hwnd, F f) {
  auto children = childWindows(hwnd);
  std::reverse(children.begin(), children.end());
  for (HWND child : children) {
    if (!IsWindowVisible(child)) continue;
    RECT r{};
    GetWindowRect(child, &r);
    POINT at{r.left, r.top};
    ScreenToClient(hwnd, &at);
    f(child, at);
  }
}

// Paints the window's tree with its client area at `origin` of the
// picture: the windows that reach `only` (of the picture), whose paint is
// asked for that part of them.
void paintTree(HDC dc, HWND hwnd, POINT origin, const RECT& only) {
  RECT client{};
  GetClientRect(hwnd, &client);
  RECT area{};
  const RECT there = shifted(only, {-origin.x, -origin.y});
  if (!IntersectRect(&area, &there, &client)) return;
  const int saved = SaveDC(dc);
  SetViewportOrgEx(dc, origin.x, origin.y, nullptr);
  IntersectClipRect(dc, 0, 0, client.right, client.bottom);
  SelectObject(dc, detail::fontOf(hwnd));
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  SendMessageW(hwnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
  if (needsPaint(hwnd)) detail::paintForPicture(hwnd, dc, area);  // what the window paints goes over it
  RestoreDC(dc, saved);
  forEachShownChild(hwnd, [&](HWND child, POINT at) {
    const int inner = SaveDC(dc);
    SetViewportOrgEx(dc, origin.x, origin.y, nullptr);
    IntersectClipRect(dc, 0, 0, client.right, client.bottom);  // a child is cut to its parent
    paintTree(dc, child, {origin.x + at.x, origin.y + at.y}, only);
    RestoreDC(dc, inner);
  });
}

// Leaves the DC's state as it found it: the windows drawn next get the
// state they get where no frame is drawn.
void paintFrame(HDC dc, HWND hwnd, const detail::PictureLayout& layout) {
  const int saved = SaveDC(dc);
  const SIZE size = layout.size;
  RECT all{0, 0, size.cx, size.cy};
  FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
  FrameRect(dc, &all, GetSysColorBrush(COLOR_WINDOWFRAME));
  RECT bar{kBorder, kBorder, size.cx - kBorder, kBorder + kCaptionHeight};
  FillRect(dc, &bar, GetSysColorBrush(COLOR_ACTIVECAPTION));
  HFONT bold = CreateFontW(-12, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, L"MS Shell Dlg");
  HGDIOBJ old = SelectObject(dc, bold);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_CAPTIONTEXT));
  const std::wstring caption = windowText(hwnd);
  RECT text{bar.left + 4, bar.top, bar.right - kCaptionHeight, bar.bottom};
  DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &text,
            DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
  if (layout.closeBox.right > layout.closeBox.left) {
    RECT box = layout.closeBox;
    DrawFrameControl(dc, &box, DFC_BUTTON, DFCS_BUTTONPUSH);
    HPEN pen = CreatePen(PS_SOLID, 2, GetSysColor(COLOR_BTNTEXT));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    MoveToEx(dc, box.left + 4, box.top + 4, nullptr);
    LineTo(dc, box.right - 4, box.bottom - 4);
    MoveToEx(dc, box.right - 5, box.top + 4, nullptr);
    LineTo(dc, box.left + 3, box.bottom - 4);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
  }
  SelectObject(dc, old);
  DeleteObject(bold);
  RestoreDC(dc, saved);
}

// Draws `area` of the window's picture on `dc` as a fresh picture has it:
// white where nothing paints, the frame where it reaches there, then the
// windows that reach there.
void drawPicture(HDC dc, HWND window, const detail::PictureLayout& layout, const RECT& area) {
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
  FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  const RECT client{layout.client.x, layout.client.y, layout.size.cx - kBorder, layout.size.cy - kBorder};
  RECT inClient{};
  IntersectRect(&inClient, &area, &client);
  if (hasCaption(window) && !EqualRect(&inClient, &area)) paintFrame(dc, window, layout);
  paintTree(dc, window, layout.client, area);
  RestoreDC(dc, saved);
}

}  // namespace

namespace detail {

SIZE framedSize(SIZE client, DWORD style) {
  if (!hasCaption(style)) return client;
  return {client.cx + 2 * kBorder, client.cy + 2 * kBorder + kCaptionHeight};
}

PictureLayout pictureLayout(HWND window) {
  RECT r{};
  GetClientRect(window, &r);
  if (!hasCaption(window)) return {{r.right, r.bottom}, {0, 0}, {}};
  const SIZE size = framedSize({r.right, r.bottom}, static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)));
  RECT closeBox{};
  if (GetWindowLongW(window, GWL_STYLE) & WS_SYSMENU) {
    const RECT bar{kBorder, kBorder, size.cx - kBorder, kBorder + kCaptionHeight};
    closeBox = {bar.right - kCaptionHeight + 2, bar.top + 2, bar.right - 2, bar.bottom - 2};
  }
  return {size, {kBorder, kBorder + kCaptionHeight}, closeBox};
}

POINT shownOnScreen(HWND hwnd, POINT client) {
  const POINT frame = pictureLayout(GetAncestor(hwnd, GA_ROOT)).client;
  ClientToScreen(hwnd, &client);
  return {client.x + frame.x, client.y + frame.y};
}

POINT shownInClient(HWND hwnd, POINT screen) {
  const POINT frame = pictureLayout(GetAncestor(hwnd, GA_ROOT)).client;
  POINT client{screen.x - frame.x, screen.y - frame.y};
  ScreenToClient(hwnd, &client);
  return client;
}

bool isPopup(HWND hwnd) {
  const auto style = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE));
  const auto exStyle = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_EXSTYLE));
  return IsWindow(hwnd) && (style & WS_POPUP) && !hasCaption(hwnd) && (exStyle & WS_EX_TOOLWINDOW);
}

HWND capturingPopup(HWND window) {
  const HWND capture = threadInput(GetWindowThreadProcessId(window, nullptr)).capture;
  return capture && isPopup(capture) ? capture : nullptr;
}

std::vector<KeptPicture::Placed> KeptPicture::placements(HWND window, const PictureLayout& layout) {
  std::vector<Placed> placed{
      {window, {0, 0, layout.size.cx, layout.size.cy}, layout.client, GetWindowLongW(window, GWL_STYLE)}};
  const auto add = [&placed](const auto& self, HWND parent, POINT origin) -> void {
    forEachShownChild(parent, [&](HWND child, POINT at) {
      RECT client{};
      GetClientRect(child, &client);
      const POINT corner{origin.x + at.x, origin.y + at.y};
      placed.push_back({child, shifted(client, corner), corner, GetWindowLongW(child, GWL_STYLE)});
      self(self, child, corner);
    });
  };
  add(add, window, layout.client);
  return placed;
}

RECT KeptPicture::update(HWND window) {
  if (!IsWindow(window)) return {};
  const PictureLayout layout = pictureLayout(window);
  const SIZE size{std::max<LONG>(layout.size.cx, 1), std::max<LONG>(layout.size.cy, 1)};
  std::vector<Placed> now = placements(window, layout);
  const std::vector<wm::LookChange> changes = wm::takeLookChanges(window);
  RECT redraw{};
  if (!dc_ || size.cx != size_.cx || size.cy != size_.cy) {
    dc_.reset(createSurfaceDC(size.cx, size.cy));
    size_ = dc_ ? size : SIZE{};
    redraw = {0, 0, size.cx, size.cy};
  } else {
    redraw = placesChanged(placed_, now);
    for (const wm::LookChange& change : changes) {
      const auto at = std::find_if(now.begin(), now.end(), [&](const Placed& p) { return p.window == change.window; });
      RECT part{};
      const RECT there = shifted(change.area, at != now.end() ? at->client : POINT{});
      if (at != now.end() && IntersectRect(&part, &there, &at->rect)) UnionRect(&redraw, &redraw, &part);
    }
  }
  placed_ = std::move(now);
  const RECT whole{0, 0, size_.cx, size_.cy};
  if (!IntersectRect(&redraw, &redraw, &whole)) return {};
  drawPicture(dc_.get(), window, layout, redraw);
  return redraw;
}

RECT KeptPicture::placesChanged(const std::vector<Placed>& before, const std::vector<Placed>& now) {
  RECT changed{};
  for (std::size_t i = 0; i < now.size(); ++i) {
    const auto was =
        std::find_if(before.begin(), before.end(), [&](const Placed& p) { return p.window == now[i].window; });
    if (was != before.end() && static_cast<std::size_t>(was - before.begin()) == i &&
        EqualRect(&was->rect, &now[i].rect) && was->style == now[i].style)
      continue;
    UnionRect(&changed, &changed, &now[i].rect);
    if (was != before.end()) UnionRect(&changed, &changed, &was->rect);
  }
  for (const Placed& was : before) {
    const bool gone = std::none_of(now.begin(), now.end(), [&](const Placed& p) { return p.window == was.window; });
    if (gone) UnionRect(&changed, &changed, &was.rect);
  }
  return changed;
}

}  // namespace detail

std::wstring dump(HWND window) {
  if (!IsWindow(window)) return {};
  std::wostringstream out;
  dumpInto(out, window, 0);
  return out.str();
}

HDC render(HWND window) {
  if (!IsWindow(window)) return nullptr;
  const detail::PictureLayout layout = detail::pictureLayout(window);
  HDC dc = createSurfaceDC(std::max<LONG>(layout.size.cx, 1), std::max<LONG>(layout.size.cy, 1));
  if (dc) drawPicture(dc, window, layout, {0, 0, layout.size.cx, layout.size.cy});
  return dc;
}

bool savePng(HWND window, const std::filesystem::path& file) {
  HDC dc = render(window);
  if (!dc) return false;
  const bool written = writePng(dc, file);
  DeleteDC(dc);
  return written;
}

}  // namespace platform::ui
