// The visible forms of a window: a text dump and a picture.
#include "../user/look_changes.h"
#include "../user/rect_union.h"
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

// WS_CAPTION is two bits and both must be set; a child window never counts as captioned, whatever
// its style.
bool hasCaption(DWORD style) { return !(style & WS_CHILD) && (style & WS_CAPTION) == WS_CAPTION; }
bool hasCaption(HWND hwnd) { return hasCaption(static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE))); }

// Each state word comes with a leading space, so a visible, enabled, unfocused window that is no
// checked or default button gives an empty string.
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

// Each level indents two spaces and the window's own items four more, then its children follow one
// level deeper, as in `  Button id=1 "OK" default`.
void dumpInto(std::wostringstream& out, HWND hwnd, int depth) {
  const std::wstring indent(static_cast<size_t>(depth) * 2, L' ');
  out << indent << windowClassName(hwnd);
  if (GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD) out << L" id=" << GetDlgCtrlID(hwnd);
  out << L" \"" << windowText(hwnd) << L"\"" << stateOf(hwnd) << L"\n";
  std::vector<std::wstring> items;
  // A window that lists items fills the vector and answers nonzero; one that answers zero gets no
  // item lines.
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
  // The entry is added and filled under the lock, so each procedure's module is looked up once
  // even when threads race.
  auto [it, added] = known.try_emplace(classProc, false);
  if (added) it->second = res::moduleOf(reinterpret_cast<const void*>(classProc)) == layer;
  return it->second;
}

bool needsPaint(HWND hwnd) {
  const auto classProc = GetClassLongPtrW(hwnd, GCLP_WNDPROC);
  // A layer control has a class procedure from the layer's module that is neither AfxWndProc nor
  // the dialog class's.
  const bool layerControl = inLayer(classProc) &&
                            classProc != reinterpret_cast<ULONG_PTR>(&AfxWndProc) &&  // the programs' classes
                            windowClassName(hwnd) != L"#32770";
  // A window procedure that differs from its class procedure marks the window as subclassed.
  const bool subclassed = static_cast<ULONG_PTR>(GetWindowLongPtrW(hwnd, GWLP_WNDPROC)) != classProc;
  return !layerControl || subclassed;
}

RECT shifted(RECT r, POINT by) {
  OffsetRect(&r, by.x, by.y);
  return r;
}

// Paints the windows placed in the picture that reach `only` (of the
// picture, which the DC's clip holds already): each cut to the part of it
// shown, its paint asked for the part of it in `only`.
void paintPlaces(HDC dc, const std::vector<detail::PicturePlace>& places, const RectUnion& only) {
  for (const detail::PicturePlace& place : places) {
    // Windows the redrawn area misses are skipped and get no message at all.
    const RectUnion there = only.within(place.shown);
    if (there.empty()) continue;
    const HWND hwnd = place.window;
    // Both rectangles go from picture coordinates into the window's client coordinates, which the
    // viewport origin below makes the DC's logical ones.
    const RECT area = shifted(there.bounds(), {-place.client.x, -place.client.y});
    const RECT shown = shifted(place.shown, {-place.client.x, -place.client.y});
    // Saved and restored per window, so each one starts from the same font, colours and clip
    // whatever the one before selected.
    const int saved = SaveDC(dc);
    SetViewportOrgEx(dc, place.client.x, place.client.y, nullptr);
    IntersectClipRect(dc, shown.left, shown.top, shown.right, shown.bottom);
    SelectObject(dc, detail::fontOf(hwnd));
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    SendMessageW(hwnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    if (needsPaint(hwnd)) detail::paintForPicture(hwnd, dc, area);  // what the window paints goes over it
    RestoreDC(dc, saved);
  }
}

// Leaves the DC's state as it found it: the windows drawn next get the
// state they get where no frame is drawn.
void paintFrame(HDC dc, HWND hwnd, const detail::PictureLayout& layout) {
  // A 1-pixel frame, then a caption bar kBorder in from each edge and kCaptionHeight tall, with
  // the caption in a bold font 12 pixels high.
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
  // The caption stops kCaptionHeight short of the bar's right end, leaving the close box its room,
  // and is cut with an ellipsis.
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
// windows placed there.
void drawPicture(HDC dc, HWND window, const detail::PictureLayout& layout,
                 const std::vector<detail::PicturePlace>& places, const RectUnion& area) {
  const int saved = SaveDC(dc);
  // The clip keeps every fill and paint below inside `area`, so only that part of a kept picture
  // is overwritten.
  intersectClipRects(dc, area.rects());
  for (const RECT& r : area.rects()) FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  // The client area in picture coordinates; for a 206 by 126 captioned picture it runs from (3,
  // 23) to (203, 123).
  const RECT client{layout.client.x, layout.client.y, layout.size.cx - kBorder, layout.size.cy - kBorder};
  // The frame is drawn only when some rectangle of `area` sticks out of the client area.
  const bool frameReached = std::any_of(area.rects().begin(), area.rects().end(), [&](const RECT& r) {
    RECT inClient{};
    IntersectRect(&inClient, &r, &client);
    return !EqualRect(&inClient, &r);
  });
  if (hasCaption(window) && frameReached) paintFrame(dc, window, layout);
  paintPlaces(dc, places, area);
  RestoreDC(dc, saved);
}

}  // namespace

namespace detail {

// A 200 by 100 client with a caption gives 206 by 126: a border on each side plus the caption bar.
SIZE framedSize(SIZE client, DWORD style) {
  if (!hasCaption(style)) return client;
  return {client.cx + 2 * kBorder, client.cy + 2 * kBorder + kCaptionHeight};
}

PictureLayout pictureLayout(HWND window) {
  RECT r{};
  GetClientRect(window, &r);
  // Without a caption the picture is the client area alone, at the origin, with no close box.
  if (!hasCaption(window)) return {{r.right, r.bottom}, {0, 0}, {}};
  const SIZE size = framedSize({r.right, r.bottom}, static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)));
  RECT closeBox{};
  if (GetWindowLongW(window, GWL_STYLE) & WS_SYSMENU) {
    const RECT bar{kBorder, kBorder, size.cx - kBorder, kBorder + kCaptionHeight};
    // For a 206-pixel-wide picture the bar runs from 3 to 203 and the close box from (185, 5) to
    // (201, 21), a 16-pixel square inset 2 from the bar.
    closeBox = {bar.right - kCaptionHeight + 2, bar.top + 2, bar.right - 2, bar.bottom - 2};
  }
  return {size, {kBorder, kBorder + kCaptionHeight}, closeBox};
}

// Adds the root's client origin in its picture, (3, 23) for a captioned root and (0, 0) otherwise,
// to the screen point; shownInClient takes it off again.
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
  // Null unless the window's thread has captured the mouse to such a popup.
  const HWND capture = threadInput(GetWindowThreadProcessId(window, nullptr)).capture;
  return capture && isPopup(capture) ? capture : nullptr;
}

// The root's place spans the whole picture, frame included, with its client at the layout's client
// origin; other shown windows are moved into picture coordinates, each client at its rectangle's
// top-left.
std::vector<PicturePlace> picturePlaces(HWND window, const PictureLayout& layout) {
  std::vector<PicturePlace> places;
  for (const wm::ShownWindow& shown : wm::shownTree(window)) {
    const RECT rect = shifted(shown.rect, layout.client);
    const RECT visible = shifted(shown.visible, layout.client);
    if (shown.window == window)
      places.push_back({window, {0, 0, layout.size.cx, layout.size.cy}, layout.client, visible, shown.style});
    else
      places.push_back({shown.window, rect, {rect.left, rect.top}, visible, shown.style});
  }
  return places;
}

// Returns the part of the kept picture redrawn, in picture coordinates, or nothing once the window
// is gone.
RectUnion KeptPicture::update(HWND window) {
  if (!IsWindow(window)) return {};
  const PictureLayout layout = pictureLayout(window);
  // At least 1 by 1, so an empty client still gets a surface.
  const SIZE size{std::max<LONG>(layout.size.cx, 1), std::max<LONG>(layout.size.cy, 1)};
  std::vector<PicturePlace> now = picturePlaces(window, layout);
  // Taken on every call, so changes noted while the whole picture is redrawn are used up with it
  // rather than redrawn next time.
  const std::vector<wm::LookChange> changes = wm::takeLookChanges(window);
  RectUnion redraw;
  if (!dc_ || size.cx != size_.cx || size.cy != size_.cy) {
    dc_.reset(createSurfaceDC(size.cx, size.cy));
    // A failed surface leaves size_ zero, so the cut below empties the redraw and nothing is
    // drawn; dc_ stays null and the next call tries again.
    size_ = dc_ ? size : SIZE{};
    redraw.add({0, 0, size.cx, size.cy});
  } else {
    redraw.add(placesChanged(placed_, now));
    for (const wm::LookChange& change : changes) {
      const auto at =
          std::find_if(now.begin(), now.end(), [&](const PicturePlace& p) { return p.window == change.window; });
      // An area (0, 0, 10, 10) in a child whose client sits at (20, 40) redraws (20, 40, 30, 50),
      // cut to that child's rectangle; changes of windows no longer shown are dropped.
      if (at != now.end()) redraw.add(change.area.shifted(at->client).within(at->rect));
    }
  }
  placed_ = std::move(now);
  redraw = redraw.within({0, 0, size_.cx, size_.cy});
  if (!redraw.empty()) drawPicture(dc_.get(), window, layout, placed_, redraw);
  return redraw;
}

RECT KeptPicture::placesChanged(const std::vector<PicturePlace>& before, const std::vector<PicturePlace>& now) {
  RECT changed{};
  const auto find = [](const std::vector<PicturePlace>& places, std::size_t at, HWND window) {
    // Most windows keep their place in the list: looked for there first.
    if (at < places.size() && places[at].window == window) return places.begin() + static_cast<std::ptrdiff_t>(at);
    return std::find_if(places.begin(), places.end(), [&](const PicturePlace& p) { return p.window == window; });
  };
  for (std::size_t i = 0; i < now.size(); ++i) {
    const auto was = find(before, i, now[i].window);
    // A place is unchanged only with the same window at the same index, rectangle and style;
    // otherwise its new and old rectangles both count.
    if (was != before.end() && static_cast<std::size_t>(was - before.begin()) == i &&
        EqualRect(&was->rect, &now[i].rect) && was->style == now[i].style)
      continue;
    UnionRect(&changed, &changed, &now[i].rect);
    // The result is one bounding rectangle: a window moving from (0, 0, 10, 10) to (50, 0, 60, 10)
    // redraws (0, 0, 60, 10).
    if (was != before.end()) UnionRect(&changed, &changed, &was->rect);
  }
  for (std::size_t i = 0; i < before.size(); ++i)
    if (find(now, i, before[i].window) == now.end()) UnionRect(&changed, &changed, &before[i].rect);
  return changed;
}

}  // namespace detail

std::wstring dump(HWND window) {
  if (!IsWindow(window)) return {};
  std::wostringstream out;
  dumpInto(out, window, 0);
  return out.str();
}

// Draws a fresh full picture on a new surface DC the caller must delete; null for an invalid
// window or when no surface is made.
HDC render(HWND window) {
  if (!IsWindow(window)) return nullptr;
  const detail::PictureLayout layout = detail::pictureLayout(window);
  HDC dc = createSurfaceDC(std::max<LONG>(layout.size.cx, 1), std::max<LONG>(layout.size.cy, 1));
  if (dc)
    drawPicture(dc, window, layout, detail::picturePlaces(window, layout),
                RectUnion({0, 0, layout.size.cx, layout.size.cy}));
  return dc;
}

// Fails when no picture is made or the PNG is not written; the DC is deleted either way.
bool savePng(HWND window, const std::filesystem::path& file) {
  HDC dc = render(window);
  if (!dc) return false;
  const bool written = writePng(dc, file);
  DeleteDC(dc);
  return written;
}

}  // namespace platform::ui
