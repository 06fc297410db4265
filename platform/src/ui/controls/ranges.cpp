// Controls with a position in a range: up-down ("msctls_updown32"), trackbar
// ("msctls_trackbar32") and progress bar ("msctls_progress32").
#include "control.h"

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <optional>
#include <utility>

namespace platform::controls {
namespace {

// ---- Up-down ----

// Writes an integer as an up-down shows it in its buddy: in base 10 with
// thousands separators (unless UDS_NOTHOUSANDS), or in base 16.
std::wstring formatPosition(int value, int base, bool thousands) {
  // Base 16 shows the bits of the value as unsigned, padded to at least four hex digits: 255 gives
  // "0x00FF", and a negative value shows its two's-complement form.
  if (base == 16) {
    wchar_t text[16];
    swprintf(text, 16, L"0x%04X", static_cast<unsigned>(value));
    return text;
  }
  // The magnitude is taken in long long so that negating the most negative int cannot overflow;
  // the sign is put back only after the separators are inserted.
  std::wstring digits = std::to_wstring(value < 0 ? -static_cast<long long>(value) : value);
  if (thousands) {
    // Commas go in from the right every three digits and stop before the front: "1234567" gets one
    // at index 4, then at 1, giving "1,234,567". A three-digit string starts at 0 and gets none.
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
      digits.insert(static_cast<std::size_t>(at), L",");
  }
  return value < 0 ? L"-" + digits : digits;
}

// Reads the buddy's text back into a position; nullopt means the text is not a number in the
// current base.
std::optional<int> parsePosition(std::wstring text, int base) {
  // Every comma is dropped, wherever it stands, so text written with thousands separators parses
  // again.
  std::erase(text, L',');
  if (text.empty()) return std::nullopt;
  try {
    std::size_t used = 0;
    // In base 16, std::stol also accepts an optional "0x" prefix, so the output of formatPosition
    // reads back.
    const long value = std::stol(text, &used, base == 16 ? 16 : 10);
    // Trailing characters such as "12a" in base 10 make the whole text invalid rather than a
    // partial number.
    if (used != text.size()) return std::nullopt;
    return static_cast<int>(value);
  } catch (...) {
    return std::nullopt;
  }
}

// Keeps a range, a position and a numeric base, and with UDS_SETBUDDYINT mirrors the position as
// text in a buddy window. The position is re-read from that text before it is reported or stepped.
class UpDown final : public Control {
 public:
  using Control::Control;

  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
      case WM_CREATE:
        // UDS_AUTOBUDDY takes the window just before this one in z-order as the buddy.
        if (style() & UDS_AUTOBUDDY) setBuddy(previousSibling());
        return 0;
      case UDM_SETRANGE:
        // The 16-bit form packs the maximum in the low word and the minimum in the high word, each
        // sign-extended. The current position is not re-clamped here.
        min_ = static_cast<SHORT>(HIWORD(lParam));
        max_ = static_cast<SHORT>(LOWORD(lParam));
        return 0;
      case UDM_GETRANGE:
        return MAKELONG(static_cast<SHORT>(max_), static_cast<SHORT>(min_));
      case UDM_SETRANGE32:
        min_ = static_cast<int>(wParam);
        max_ = static_cast<int>(lParam);
        return 0;
      case UDM_GETRANGE32:
        // Either out pointer may be null, and that value is then skipped.
        if (wParam) *reinterpret_cast<int*>(wParam) = min_;
        if (lParam) *reinterpret_cast<int*>(lParam) = max_;
        return 0;
      case UDM_SETPOS:
        return setPosition(static_cast<SHORT>(LOWORD(lParam)));
      case UDM_SETPOS32:
        return setPosition(static_cast<int>(lParam));
      case UDM_GETPOS: {
        // The high word is 1 when the buddy's text does not parse; pos_ then keeps its last value.
        const bool ok = readBuddy();
        return MAKELONG(static_cast<SHORT>(pos_), ok ? 0 : 1);
      }
      case UDM_GETPOS32: {
        const bool ok = readBuddy();
        // The BOOL receives TRUE on error, the reverse of the `ok` flag.
        if (lParam) *reinterpret_cast<BOOL*>(lParam) = ok ? FALSE : TRUE;
        return pos_;
      }
      case UDM_SETBUDDY: {
        HWND previous = buddy_;
        setBuddy(reinterpret_cast<HWND>(wParam));
        return reinterpret_cast<LRESULT>(previous);
      }
      case UDM_GETBUDDY:
        return reinterpret_cast<LRESULT>(buddy_);
      case UDM_SETBASE: {
        // Any base other than 10 or 16 is refused with 0 and leaves the base unchanged.
        if (wParam != 10 && wParam != 16) return 0;
        const int previous = base_;
        base_ = static_cast<int>(wParam);
        return previous;
      }
      case UDM_GETBASE:
        return base_;
      case WM_LBUTTONDOWN: {
        RECT r{};
        GetClientRect(hwnd(), &r);
        const POINT p = pointFromLParam(lParam);
        // The right half of a horizontal control, or the top half of a vertical one, increases.
        // With a client height of 20, a click at y = 5 is below 10 and increases.
        const bool increase = (style() & UDS_HORZ) ? p.x >= r.right / 2 : p.y < r.bottom / 2;
        pressed_ = increase ? 1 : -1;
        step(increase);
        return 0;
      }
      case WM_LBUTTONUP:
        // SB_ENDSCROLL goes out only for a press this control saw, so a stray button-up sends
        // nothing.
        if (pressed_) {
          pressed_ = 0;
          scrollNotice(SB_ENDSCROLL);
        }
        return 0;
      case WM_KEYDOWN:
        // Each key-down steps, including auto-repeated ones; the matching key-up ends the scroll.
        if ((style() & UDS_ARROWKEYS) && (wParam == VK_UP || wParam == VK_DOWN)) step(wParam == VK_UP);
        return 0;
      case WM_KEYUP:
        if ((style() & UDS_ARROWKEYS) && (wParam == VK_UP || wParam == VK_DOWN)) scrollNotice(SB_ENDSCROLL);
        return 0;
      default:
        return Control::handle(message, wParam, lParam);
    }
  }

  // The user clicks an arrow: item 0 is the up (or right) arrow, item 1 the
  // down (or left) one.
  bool choose(int index) override {
    // pressed_ is set only while the step runs, so the notices it sends see the arrow as held.
    if (index != 0 && index != 1) return false;
    pressed_ = index == 0 ? 1 : -1;
    step(index == 0);
    pressed_ = 0;
    scrollNotice(SB_ENDSCROLL);
    return true;
  }

  bool dumpItems(std::vector<std::wstring>& lines) const override {
    lines.push_back(positionLine(pos_, min_, max_));
    return true;
  }

  void paint(HDC hdc, const RECT& client) override {
    const bool enabled = IsWindowEnabled(hwnd());
    if (style() & UDS_HORZ) {
      const int half = client.right / 2;
      drawArrowButton(hdc, {0, 0, half, client.bottom}, Arrow::Left, pressed_ < 0, enabled);
      drawArrowButton(hdc, {half, 0, client.right, client.bottom}, Arrow::Right, pressed_ > 0, enabled);
    } else {
      const int half = client.bottom / 2;
      drawArrowButton(hdc, {0, 0, client.right, half}, Arrow::Up, pressed_ > 0, enabled);
      drawArrowButton(hdc, {0, half, client.right, client.bottom}, Arrow::Down, pressed_ < 0, enabled);
    }
  }

 private:
  // low and high order the bounds so that clamping works for a backwards range such as the default
  // 100..0.
  int low() const { return std::min(min_, max_); }
  int high() const { return std::max(min_, max_); }

  LRESULT setPosition(int value) {
    const int previous = pos_;
    // Returns the old position; the new one is clamped and copied to the buddy.
    pos_ = std::clamp(value, low(), high());
    writeBuddy();
    return previous;
  }

  // One click of an arrow. The up (or right) arrow moves toward the range's
  // maximum: with the default range 100..0 its delta is -1. The parent hears
  // UDN_DELTAPOS first, also at the ends of the range, and may refuse.
  void step(bool increase) {
    // Picks up any edit typed into the buddy first. A parse failure is ignored and the old pos_ is
    // stepped.
    readBuddy();
    // Increasing moves toward max_: with 0..100 the delta is +1, and with the default 100..0 it is
    // -1.
    const int delta = (increase == (max_ >= min_)) ? 1 : -1;
    NMUPDOWN record{{}, pos_, delta};
    // A nonzero reply refuses the step. The parent may also rewrite record.iDelta, which is used
    // below.
    if (notify(UDN_DELTAPOS, record.hdr)) return;
    // The sum is taken in long long because the parent's delta can be any int.
    long long next = static_cast<long long>(pos_) + record.iDelta;
    // In 0..10 at 10 with delta +1, next is 11. Without UDS_WRAP it clamps to 10 and the step ends
    // below with no notice; with UDS_WRAP it jumps to 0.
    if (next < low() || next > high()) {
      if (!(style() & UDS_WRAP))
        next = std::clamp<long long>(next, low(), high());
      else
        next = next < low() ? high() : low();
    }
    // An unchanged position writes nothing to the buddy and sends no WM_xSCROLL.
    if (next == pos_) return;
    pos_ = static_cast<int>(next);
    writeBuddy();
    scrollNotice(SB_THUMBPOSITION);
  }

  void scrollNotice(WORD code) const {
    if (HWND parent = GetParent(hwnd())) {
      // Only the low 16 bits of the position fit in the high word of wParam.
      SendMessageW(parent, (style() & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(code, static_cast<WORD>(pos_)),
                   reinterpret_cast<LPARAM>(hwnd()));
    }
  }

  bool readBuddy() {
    // With no buddy to read, there is nothing to fail, so the answer is success.
    if (!buddy_ || !(style() & UDS_SETBUDDYINT) || !IsWindow(buddy_)) return true;
    const auto value = parsePosition(windowTextOf(buddy_), base_);
    if (!value) return false;
    pos_ = std::clamp(*value, low(), high());
    return true;
  }

  void writeBuddy() const {
    if (!buddy_ || !(style() & UDS_SETBUDDYINT) || !IsWindow(buddy_)) return;
    SetWindowTextW(buddy_, formatPosition(pos_, base_, !(style() & UDS_NOTHOUSANDS)).c_str());
  }

  static std::wstring windowTextOf(HWND hwnd) {
    // The +1 makes room for the terminator; the resize keeps only the characters actually copied.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
    return text;
  }

  HWND previousSibling() const { return GetWindow(hwnd(), GW_HWNDPREV); }

  // An aligned up-down sits against its buddy's edge, and the buddy gives
  // up the room it takes.
  void setBuddy(HWND buddy) {
    buddy_ = buddy;
    // Windows are moved only with UDS_ALIGNRIGHT or UDS_ALIGNLEFT; a null buddy just clears the
    // link.
    if (!buddy_ || !(style() & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT))) return;
    RECT b{}, self{};
    GetWindowRect(buddy_, &b);
    GetClientRect(hwnd(), &self);
    POINT origin{b.left, b.top};
    // GetWindowRect gives screen coordinates, and MoveWindow needs the parent's client
    // coordinates.
    if (HWND parent = GetParent(buddy_)) ScreenToClient(parent, &origin);
    const int width = self.right;
    // The buddy gives up the up-down's width, never going below 0. A 100-pixel buddy beside a
    // 16-pixel control becomes 84 pixels wide, with the control at x + 84 under UDS_ALIGNRIGHT.
    const int buddyWidth = std::max<int>(0, b.right - b.left - width);
    const int height = b.bottom - b.top;
    if (style() & UDS_ALIGNRIGHT) {
      MoveWindow(buddy_, origin.x, origin.y, buddyWidth, height, TRUE);
      MoveWindow(hwnd(), origin.x + buddyWidth, origin.y, width, height, TRUE);
    } else {
      MoveWindow(hwnd(), origin.x, origin.y, width, height, TRUE);
      MoveWindow(buddy_, origin.x + width, origin.y, buddyWidth, height, TRUE);
    }
    // The new buddy shows the current position at once.
    writeBuddy();
  }

  int min_ = 100;  // the default range runs backwards: up lowers the position
  int max_ = 0;
  int pos_ = 0;
  int base_ = 10;
  // 1 means the up or right arrow is held, -1 the down or left one, and 0 neither.
  int pressed_ = 0;
  HWND buddy_ = nullptr;
};

// ---- Trackbar ----

class Trackbar final : public Control {
 public:
  using Control::Control;

  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
      case TBM_GETPOS:
        return pos_;
      case TBM_SETPOS:
        // The upper bound is raised to min_ when the range is backwards, because std::clamp
        // requires lo <= hi. The position is then pinned to min_.
        pos_ = std::clamp(static_cast<int>(lParam), min_, std::max(min_, max_));
        return 0;
      case TBM_GETRANGEMIN:
        return min_;
      case TBM_GETRANGEMAX:
        return max_;
      case TBM_SETRANGE:
        // In the packed form the minimum is the low word and the maximum the high word, each
        // sign-extended.
        setRange(static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam)));
        return 0;
      case TBM_SETRANGEMIN:
        setRange(static_cast<int>(lParam), max_);
        return 0;
      case TBM_SETRANGEMAX:
        setRange(min_, static_cast<int>(lParam));
        return 0;
      case TBM_SETTICFREQ:
        // A frequency of at least 1 keeps the division below and the tick loop in paint from
        // stalling.
        ticFrequency_ = std::max(1, static_cast<int>(wParam));
        return 0;
      case TBM_CLEARTICS:
        return 0;
      case TBM_GETNUMTICS:
        // Ticks run from min_ to max_ inclusive: 0..100 with frequency 10 gives 11.
        return (style() & TBS_NOTICKS) ? 0 : (max_ - min_) / ticFrequency_ + 1;
      case TBM_SETPAGESIZE:
        // Returns the old page size.
        return std::exchange(page_, static_cast<int>(lParam));
      case TBM_GETPAGESIZE:
        return page_;
      case TBM_SETLINESIZE:
        return std::exchange(line_, static_cast<int>(lParam));
      case TBM_GETLINESIZE:
        return line_;
      case WM_GETDLGCODE:
        // The dialog manager then leaves arrow keys to the trackbar.
        return DLGC_WANTARROWS;
      case WM_LBUTTONDOWN: {
        SetFocus(hwnd());
        const int at = positionAt(pointFromLParam(lParam));
        // |at - pos_| * channelLength / span is the click's pixel distance from the thumb,
        // compared without dividing. With a 200-pixel channel and span 100 at position 50, a click
        // at 52 gives 400 <= 500 and drags; at 53, 600 > 500 pages.
        if (std::abs(at - pos_) * channelLength() <= 5 * std::max(1, max_ - min_)) {
          dragging_ = true;
        } else {
          // Pages one page_ toward the click; move clamps at the ends.
          move(at < pos_ ? TB_PAGEUP : TB_PAGEDOWN, pos_ + (at < pos_ ? -page_ : page_));
        }
        return 0;
      }
      case WM_MOUSEMOVE:
        // A notice goes out on every mouse move while dragging, even when the position is
        // unchanged.
        if (dragging_) move(TB_THUMBTRACK, positionAt(pointFromLParam(lParam)));
        return 0;
      case WM_LBUTTONUP:
        if (dragging_) {
          dragging_ = false;
          move(TB_THUMBPOSITION, positionAt(pointFromLParam(lParam)));
        }
        // TB_ENDTRACK follows every button-up, whether or not a drag or page happened.
        scrollNotice(TB_ENDTRACK);
        return 0;
      case WM_KEYDOWN:
        switch (wParam) {
          case VK_LEFT:
          case VK_UP:
            move(TB_LINEUP, pos_ - line_);
            break;
          case VK_RIGHT:
          case VK_DOWN:
            move(TB_LINEDOWN, pos_ + line_);
            break;
          case VK_PRIOR:
            move(TB_PAGEUP, pos_ - page_);
            break;
          case VK_NEXT:
            move(TB_PAGEDOWN, pos_ + page_);
            break;
          case VK_HOME:
            move(TB_TOP, min_);
            break;
          case VK_END:
            move(TB_BOTTOM, max_);
            break;
          default:
            break;
        }
        return 0;
      case WM_KEYUP:
        // Any key-up ends tracking, not only the keys handled above.
        scrollNotice(TB_ENDTRACK);
        return 0;
      default:
        return Control::handle(message, wParam, lParam);
    }
  }

  // The user drags the thumb to position `index`.
  bool choose(int index) override {
    // Positions outside min_..max_ are refused, and so is every position when the range is
    // backwards.
    if (index < min_ || index > max_) return false;
    SetFocus(hwnd());
    // Sends a track notice and then the final position, the order a real drag produces.
    move(TB_THUMBTRACK, index);
    move(TB_THUMBPOSITION, index);
    scrollNotice(TB_ENDTRACK);
    return true;
  }

  bool dumpItems(std::vector<std::wstring>& lines) const override {
    lines.push_back(positionLine(pos_, min_, max_));
    return true;
  }

  void paint(HDC hdc, const RECT& client) override {
    fillRect(hdc, client, GetSysColor(COLOR_BTNFACE));
    const bool vertical = style() & TBS_VERT;
    const int across = vertical ? client.right : client.bottom;
    // The channel is 4 pixels thick and centred across the control.
    const int middle = across / 2 - 2;
    RECT channel = vertical ? RECT{middle, kMargin, middle + 4, client.bottom - kMargin}
                            : RECT{kMargin, middle, client.right - kMargin, middle + 4};
    DrawEdge(hdc, &channel, EDGE_SUNKEN, BF_RECT);
    // Ticks are skipped for an empty or backwards range; offsetOf would otherwise place them with
    // span 1.
    if (!(style() & TBS_NOTICKS) && max_ > min_) {
      for (int v = min_; v <= max_; v += ticFrequency_) {
        // Each tick is a 3-pixel line at the far edge.
        const int at = offsetOf(v);
        if (vertical)
          drawLine(hdc, across - 4, at, across - 1, at, GetSysColor(COLOR_BTNTEXT));
        else
          drawLine(hdc, at, across - 4, at, across - 1, GetSysColor(COLOR_BTNTEXT));
      }
    }
    const int at = offsetOf(pos_);
    RECT thumb =
        vertical ? RECT{middle - 8, at - 5, middle + 12, at + 6} : RECT{at - 5, middle - 8, at + 6, middle + 12};
    DrawFrameControl(hdc, &thumb, DFC_BUTTON, DFCS_BUTTONPUSH | (dragging_ ? DFCS_PUSHED : 0));
    if (focused()) {
      RECT focus = client;
      DrawFocusRect(hdc, &focus);
    }
  }

 private:
  static constexpr int kMargin = 8;

  void setRange(int low, int high) {
    min_ = low;
    max_ = high;
    // Changing either bound re-clamps the position into the new range.
    pos_ = std::clamp(pos_, min_, std::max(min_, max_));
  }

  int channelLength() const {
    RECT r{};
    GetClientRect(hwnd(), &r);
    // At least 1, so the pixel arithmetic can always divide by it.
    return std::max(1, static_cast<int>(((style() & TBS_VERT) ? r.bottom : r.right) - 2 * kMargin));
  }

  int offsetOf(int value) const {
    const int span = std::max(1, max_ - min_);
    // Maps a value to a pixel. For 0..100 in a 200-pixel channel, 50 lands at 8 + 50 * 200 / 100 =
    // 108.
    return kMargin + static_cast<int>(static_cast<long long>(value - min_) * channelLength() / span);
  }

  int positionAt(POINT point) const {
    const int along = ((style() & TBS_VERT) ? point.y : point.x) - kMargin;
    const int span = max_ - min_;
    const int value =
        min_ + static_cast<int>((static_cast<long long>(along) * span + channelLength() / 2) / channelLength());
    return std::clamp(value, min_, std::max(min_, max_));
  }

  void move(WORD code, int value) {
    // Clamps and always notifies, even when the position does not change.
    pos_ = std::clamp(value, min_, std::max(min_, max_));
    scrollNotice(code);
  }

  void scrollNotice(WORD code) const {
    if (HWND parent = GetParent(hwnd())) {
      // Only the thumb codes carry the position in the high word; the others send 0.
      const bool withPosition = code == TB_THUMBTRACK || code == TB_THUMBPOSITION;
      SendMessageW(parent, (style() & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL,
                   MAKEWPARAM(code, withPosition ? static_cast<WORD>(pos_) : 0), reinterpret_cast<LPARAM>(hwnd()));
    }
  }

  int min_ = 0;
  int max_ = 100;
  int pos_ = 0;
  int page_ = 20;
  int line_ = 1;
  int ticFrequency_ = 1;
  bool dragging_ = false;
};

// ---- Progress bar ----

class Progress final : public Control {
 public:
  using Control::Control;

  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
      case PBM_SETRANGE:
        // The packed form is min in the low word and max in the high word, each sign-extended.
        return setRange(static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam)));
      case PBM_SETRANGE32:
        return setRange(static_cast<int>(wParam), static_cast<int>(lParam));
      case PBM_GETRANGE:
        // A non-null PBRANGE receives both bounds; a nonzero wParam returns the low bound,
        // otherwise the high one.
        if (auto* range = reinterpret_cast<PBRANGE*>(lParam)) *range = {low_, high_};
        return wParam ? low_ : high_;
      case PBM_SETPOS:
        // Returns the old position.
        return std::exchange(pos_, clamped(static_cast<int>(wParam)));
      case PBM_DELTAPOS:
        // wParam is read as a signed delta, so it can move backwards.
        return std::exchange(pos_, clamped(pos_ + static_cast<int>(wParam)));
      case PBM_GETPOS:
        return pos_;
      case PBM_SETSTEP:
        return std::exchange(step_, static_cast<int>(wParam));
      case PBM_STEPIT: {
        // Past the end the bar starts again from the beginning.
        const int previous = pos_;
        int next = pos_ + step_;
        // With 0..100 and step 10, position 95 gives 105, which wraps to 5. A step of -10 from 3
        // gives -7, which wraps to 93. clamped catches steps larger than the whole range.
        if (next > high_) next = low_ + (next - high_);
        if (next < low_) next = high_ - (low_ - next);
        pos_ = clamped(next);
        return previous;
      }
      case PBM_SETBARCOLOR:
        // CLR_DEFAULT makes paint use the system colour again.
        return static_cast<LRESULT>(std::exchange(bar_, static_cast<COLORREF>(lParam)));
      case PBM_SETBKCOLOR:
        return static_cast<LRESULT>(std::exchange(background_, static_cast<COLORREF>(lParam)));
      default:
        return Control::handle(message, wParam, lParam);
    }
  }

  bool dumpItems(std::vector<std::wstring>& lines) const override {
    lines.push_back(positionLine(pos_, low_, high_));
    return true;
  }

  void paint(HDC hdc, const RECT& client) override {
    fillRect(hdc, client, background_ == CLR_DEFAULT ? GetSysColor(COLOR_BTNFACE) : background_);
    const RECT inner = drawSunkenFrame(hdc, client);
    // The span is at least 1 so the division cannot fail, and it is long long so the product does
    // not overflow.
    const long long span = std::max(1, high_ - low_);
    const COLORREF color = bar_ == CLR_DEFAULT ? GetSysColor(COLOR_HIGHLIGHT) : bar_;
    if (style() & PBS_VERTICAL) {
      // The bar grows up from the bottom. With a 50-pixel inner height, position 30 in 0..100
      // fills 15 pixels.
      const int height = static_cast<int>((pos_ - low_) * (inner.bottom - inner.top) / span);
      fillRect(hdc, {inner.left, inner.bottom - height, inner.right, inner.bottom}, color);
    } else {
      const int width = static_cast<int>((pos_ - low_) * (inner.right - inner.left) / span);
      fillRect(hdc, {inner.left, inner.top, inner.left + width, inner.bottom}, color);
    }
  }

 private:
  // A backwards range pins every position to low_.
  int clamped(int value) const { return std::clamp(value, low_, std::max(low_, high_)); }

  LRESULT setRange(int low, int high) {
    // Returns the old range packed as low in the low word and high in the high word, each cut to
    // 16 bits.
    const LRESULT previous = MAKELONG(static_cast<SHORT>(low_), static_cast<SHORT>(high_));
    low_ = low;
    high_ = high;
    pos_ = clamped(pos_);
    return previous;
  }

  int low_ = 0;
  int high_ = 100;
  int pos_ = 0;
  int step_ = 10;
  COLORREF bar_ = CLR_DEFAULT;
  COLORREF background_ = CLR_DEFAULT;
};

}  // namespace

// The class names under which these controls are created, each paired with the window procedure
// that builds and drives its control object.
std::vector<ClassEntry> rangeClasses() {
  return {{L"msctls_updown32", controlProc<UpDown>},
          {L"msctls_trackbar32", controlProc<Trackbar>},
          {L"msctls_progress32", controlProc<Progress>}};
}

}  // namespace platform::controls
