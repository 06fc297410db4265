// The scroll bar control ("ScrollBar"): two arrows, a channel and a thumb.
// The bar reports what the user asks for to its parent and moves only when
// told to (SBM_SETPOS, SBM_SETSCROLLINFO), except that a dragged thumb
// follows the mouse until it is released. An arrow or the channel held down
// repeats its notice, after a pause, while the mouse stays on it (in the
// channel, until the thumb the parent moves reaches the mouse).
#include "control.h"

#include <algorithm>
#include <optional>

namespace platform::controls {
namespace {

// Where a point of the bar falls.
enum class Part { None, LineUp, PageUp, Thumb, PageDown, LineDown };

class ScrollBar final : public Control {
 public:
  using Control::Control;

  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
      case SBM_SETPOS: {
        const int previous = pos_;
        pos_ = clamped(static_cast<int>(wParam));
        return previous;
      }
      case SBM_GETPOS:
        return pos_;
      case SBM_SETRANGE:
      case SBM_SETRANGEREDRAW: {
        const int previous = pos_;
        setRange(static_cast<int>(wParam), static_cast<int>(lParam));
        return pos_ != previous ? previous : 0;
      }
      case SBM_GETRANGE:
        if (wParam) *reinterpret_cast<int*>(wParam) = min_;
        if (lParam) *reinterpret_cast<int*>(lParam) = max_;
        return 0;
      case SBM_SETSCROLLINFO:
        return setInfo(reinterpret_cast<const SCROLLINFO*>(lParam));
      case SBM_GETSCROLLINFO:
        return getInfo(reinterpret_cast<SCROLLINFO*>(lParam));
      case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
      case WM_LBUTTONDOWN:
        press(along(pointFromLParam(lParam)));
        return 0;
      case WM_MOUSEMOVE:
        mouse_ = along(pointFromLParam(lParam));
        if (pressed_ == Part::Thumb) drag(mouse_);
        return 0;
      case WM_TIMER:
        if (wParam == kRepeatTimer) repeat();
        return 0;
      case WM_LBUTTONUP:
        release();
        return 0;
      case WM_KEYDOWN:
        if (const auto code = keyCode(wParam)) scrollNotice(*code);
        return 0;
      case WM_KEYUP:
        if (keyCode(wParam)) scrollNotice(SB_ENDSCROLL);
        return 0;
      default:
        return Control::handle(message, wParam, lParam);
    }
  }

  // The user drags the thumb to position `index`.
  bool choose(int index) override {
    if (!hasThumb() || index < min_ || index > maxPosition()) return false;
    if (style() & WS_TABSTOP) SetFocus(hwnd());
    pressed_ = Part::Thumb;
    track_ = index;
    scrollNotice(SB_THUMBTRACK, track_);
    release();
    return true;
  }

  bool dumpItems(std::vector<std::wstring>& lines) const override {
    std::wstring line = positionLine(pos_, min_, max_);
    if (page_) line += L" page " + std::to_wstring(page_);
    lines.push_back(std::move(line));
    return true;
  }

  void paint(HDC hdc, const RECT& client) override {
    const Geometry g = geometry();
    const bool enabled = IsWindowEnabled(hwnd());
    if (HBRUSH brush = parentBrush(hwnd(), hdc, WM_CTLCOLORSCROLLBAR))
      FillRect(hdc, &client, brush);
    else
      fillRect(hdc, client, channelColor());
    if (enabled && (pressed_ == Part::PageUp || pressed_ == Part::PageDown)) {
      const bool up = pressed_ == Part::PageUp;
      fillRect(hdc, span(up ? g.arrow : g.thumbStart + g.thumb, up ? g.thumbStart : g.length - g.arrow),
               GetSysColor(COLOR_3DDKSHADOW));
    }
    drawArrowButton(hdc, span(0, g.arrow), vertical() ? Arrow::Up : Arrow::Left, pressed_ == Part::LineUp, enabled);
    drawArrowButton(hdc, span(g.length - g.arrow, g.length), vertical() ? Arrow::Down : Arrow::Right,
                    pressed_ == Part::LineDown, enabled);
    if (!enabled || !g.thumb) return;
    RECT thumb = span(g.thumbStart, g.thumbStart + g.thumb);
    DrawFrameControl(hdc, &thumb, DFC_BUTTON, DFCS_BUTTONPUSH);
    if (focused()) {
      RECT focus = inflated(thumb, -3);
      DrawFocusRect(hdc, &focus);
    }
  }

 private:
  // Lengths along the bar, in pixels: the two arrow boxes at the ends, and
  // the thumb (0 when there is none) at its place in the channel between.
  struct Geometry {
    int length = 0;
    int arrow = 0;
    int thumb = 0;
    int thumbStart = 0;
    int slide = 0;  // how far the thumb can travel
  };

  static constexpr int kMinThumb = 8;
  static constexpr UINT_PTR kRepeatTimer = 1;
  static constexpr UINT kRepeatDelayMs = 400;
  static constexpr UINT kRepeatPeriodMs = 50;

  // The channel's own colour: lighter than the thumb and the arrows, half
  // way between the scroll bar colour and the highlight.
  static COLORREF channelColor() {
    const COLORREF a = GetSysColor(COLOR_SCROLLBAR), b = GetSysColor(COLOR_3DHIGHLIGHT);
    return RGB((GetRValue(a) + GetRValue(b)) / 2, (GetGValue(a) + GetGValue(b)) / 2, (GetBValue(a) + GetBValue(b)) / 2);
  }

  bool vertical() const { return style() & SBS_VERT; }

  // The last position the thumb can take: a page shows max - min + 1 units,
  // so its last page begins page - 1 units before the maximum.
  int maxPosition() const { return std::max(min_, max_ - std::max(0, static_cast<int>(page_) - 1)); }
  int clamped(int position) const { return std::clamp(position, min_, maxPosition()); }
  bool hasThumb() const { return geometry().thumb > 0; }

  Geometry geometry() const {
    RECT client{};
    GetClientRect(hwnd(), &client);
    Geometry g;
    g.length = vertical() ? client.bottom : client.right;
    const int thickness = vertical() ? client.right : client.bottom;
    g.arrow = std::min(thickness, g.length / 2);
    const int channel = g.length - 2 * g.arrow;
    const long long units = static_cast<long long>(max_) - min_ + 1;
    if (max_ <= min_ || page_ >= units) return g;  // nothing to scroll
    const int thumb =
        page_ ? std::max(kMinThumb, static_cast<int>(channel * static_cast<long long>(page_) / units)) : thickness;
    if (thumb > channel) return g;
    g.thumb = thumb;
    g.slide = channel - thumb;
    g.thumbStart = g.arrow + offsetOf(pressed_ == Part::Thumb ? track_ : pos_, g.slide);
    return g;
  }

  int offsetOf(int position, int slide) const {
    const long long positions = static_cast<long long>(maxPosition()) - min_;
    return positions ? static_cast<int>((static_cast<long long>(position) - min_) * slide / positions) : 0;
  }

  // The position whose thumb starts `offset` pixels into the channel.
  int positionAt(int offset, int slide) const {
    if (slide <= 0) return min_;
    const long long positions = static_cast<long long>(maxPosition()) - min_;
    return clamped(static_cast<int>(min_ + (offset * positions + slide / 2) / slide));
  }

  RECT span(int from, int to) const {
    RECT client{};
    GetClientRect(hwnd(), &client);
    return vertical() ? RECT{0, from, client.right, to} : RECT{from, 0, to, client.bottom};
  }

  int along(POINT p) const { return vertical() ? p.y : p.x; }

  Part partAt(int at, const Geometry& g) const {
    if (at < 0 || at >= g.length) return Part::None;
    if (at < g.arrow) return Part::LineUp;
    if (at >= g.length - g.arrow) return Part::LineDown;
    if (!g.thumb) return Part::None;
    if (at < g.thumbStart) return Part::PageUp;
    return at < g.thumbStart + g.thumb ? Part::Thumb : Part::PageDown;
  }

  // The notice of an arrow or the channel.
  static std::optional<WORD> partCode(Part part) {
    switch (part) {
      case Part::LineUp:
        return SB_LINEUP;
      case Part::LineDown:
        return SB_LINEDOWN;
      case Part::PageUp:
        return SB_PAGEUP;
      case Part::PageDown:
        return SB_PAGEDOWN;
      default:
        return std::nullopt;
    }
  }

  void press(int at) {
    if (style() & WS_TABSTOP) SetFocus(hwnd());
    const Geometry g = geometry();
    pressed_ = partAt(at, g);
    mouse_ = at;
    if (pressed_ == Part::Thumb) {
      grab_ = at - g.thumbStart;
      track_ = pos_;
    } else if (const auto code = partCode(pressed_)) {
      scrollNotice(*code);
      SetTimer(hwnd(), kRepeatTimer, kRepeatDelayMs, nullptr);
    }
  }

  // The pressed arrow or channel asks again while the mouse is still on it.
  void repeat() {
    const auto code = partCode(pressed_);
    if (!code) return;
    SetTimer(hwnd(), kRepeatTimer, kRepeatPeriodMs, nullptr);
    if (partAt(mouse_, geometry()) == pressed_) scrollNotice(*code);
  }

  void drag(int at) {
    const Geometry g = geometry();
    const int position = positionAt(at - grab_ - g.arrow, g.slide);
    if (position == track_) return;
    track_ = position;
    scrollNotice(SB_THUMBTRACK, track_);
  }

  void release() {
    if (pressed_ == Part::None) return;
    KillTimer(hwnd(), kRepeatTimer);
    if (pressed_ == Part::Thumb) scrollNotice(SB_THUMBPOSITION, track_);
    pressed_ = Part::None;
    scrollNotice(SB_ENDSCROLL);
  }

  // Takes the fields `info` names; the position stays within the range and
  // page as they now are.
  LRESULT setInfo(const SCROLLINFO* info) {
    if (!info || info->cbSize != sizeof(SCROLLINFO)) return pos_;
    if (info->fMask & SIF_RANGE) {
      min_ = info->nMin;
      max_ = std::max(info->nMin, info->nMax);
    }
    if (info->fMask & SIF_PAGE) page_ = info->nPage;
    const long long units = static_cast<long long>(max_) - min_ + 1;
    if (page_ > units) page_ = static_cast<UINT>(units);
    pos_ = clamped((info->fMask & SIF_POS) ? info->nPos : pos_);
    return pos_;
  }

  LRESULT getInfo(SCROLLINFO* info) const {
    if (!info || info->cbSize != sizeof(SCROLLINFO) || !(info->fMask & SIF_ALL)) return FALSE;
    if (info->fMask & SIF_RANGE) {
      info->nMin = min_;
      info->nMax = max_;
    }
    if (info->fMask & SIF_PAGE) info->nPage = page_;
    if (info->fMask & SIF_POS) info->nPos = pos_;
    if (info->fMask & SIF_TRACKPOS) info->nTrackPos = pressed_ == Part::Thumb ? track_ : pos_;
    return TRUE;
  }

  void setRange(int low, int high) {
    min_ = low;
    max_ = std::max(low, high);
    pos_ = clamped(pos_);
  }

  static std::optional<WORD> keyCode(WPARAM key) {
    switch (key) {
      case VK_UP:
      case VK_LEFT:
        return SB_LINEUP;
      case VK_DOWN:
      case VK_RIGHT:
        return SB_LINEDOWN;
      case VK_PRIOR:
        return SB_PAGEUP;
      case VK_NEXT:
        return SB_PAGEDOWN;
      case VK_HOME:
        return SB_TOP;
      case VK_END:
        return SB_BOTTOM;
      default:
        return std::nullopt;
    }
  }

  // WM_HSCROLL or WM_VSCROLL to the parent; the thumb's codes carry the
  // dragged position (its low 16 bits; SBM_GETSCROLLINFO gives all 32).
  void scrollNotice(WORD code, int position = 0) const {
    if (HWND parent = GetParent(hwnd()))
      SendMessageW(parent, vertical() ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(position)),
                   reinterpret_cast<LPARAM>(hwnd()));
  }

  int min_ = 0;
  int max_ = 0;
  UINT page_ = 0;
  int pos_ = 0;
  int track_ = 0;  // where the dragged thumb is
  int grab_ = 0;   // where the thumb was taken, from its start
  int mouse_ = 0;  // where the mouse is along the bar while a part is pressed
  Part pressed_ = Part::None;
};

}  // namespace

std::vector<ClassEntry> scrollBarClasses() { return {{L"ScrollBar", controlProc<ScrollBar>}}; }

}  // namespace platform::controls
