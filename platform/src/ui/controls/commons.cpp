// The smaller common controls: tab control, up-down, trackbar, progress bar
// and IP address control.
#include "control.h"

#include <win/resources.h>

#include <algorithm>
#include <array>
#include <cwctype>
#include <optional>
#include <utility>

namespace platform::controls {
namespace {

// The dump of a control that has a position in a range.
std::wstring positionLine(int position, int low, int high) {
  // For example positionLine(5, 0, 100) gives "position 5 (0..100)".
  return L"position " + std::to_wstring(position) + L" (" + std::to_wstring(low) + L".." + std::to_wstring(high) + L")";
}

// ---- Tab control ----

struct Tab {
  std::wstring text;
  // -1 means no picture from the image list.
  int image = -1;
  LPARAM data = 0;
  DWORD state = 0;
};

class TabControl final : public Control {
 public:
  using Control::Control;

  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam) override {
    // wParam is read as a signed index, so a negative one fails the range checks.
    const int index = static_cast<int>(static_cast<INT_PTR>(wParam));
    switch (message) {
      case TCM_INSERTITEMW: {
        const auto* item = reinterpret_cast<const TCITEMW*>(lParam);
        if (!item || index < 0) return -1;
        // An index past the end appends: with two tabs, index 9 inserts at 2.
        const int at = std::min(index, count());
        Tab tab;
        set(tab, *item);
        tabs_.insert(tabs_.begin() + at, std::move(tab));
        // Inserting at or before the selected tab shifts the selection with it: tabs A, B with B
        // selected (1), inserting at 0 makes the selection 2.
        if (current_ < 0) current_ = focus_ = 0;  // the first tab is selected
        else if (at <= current_) ++current_, ++focus_;
        return at;
      }
      case TCM_SETITEMW:
        if (!valid(index) || !lParam) return FALSE;
        set(tabs_[index], *reinterpret_cast<const TCITEMW*>(lParam));
        return TRUE;
      case TCM_GETITEMW: {
        auto* item = reinterpret_cast<TCITEMW*>(lParam);
        if (!valid(index) || !item) return FALSE;
        const Tab& tab = tabs_[index];
        if (item->mask & TCIF_TEXT) copyText(tab.text, item->pszText, item->cchTextMax);
        if (item->mask & TCIF_IMAGE) item->iImage = tab.image;
        if (item->mask & TCIF_PARAM) item->lParam = tab.data;
        if (item->mask & TCIF_STATE) item->dwState = tab.state & item->dwStateMask;
        return TRUE;
      }
      case TCM_DELETEITEM:
        if (!valid(index)) return FALSE;
        tabs_.erase(tabs_.begin() + index);
        // Deleting the selected tab leaves none selected; a selection after it moves down by one.
        if (current_ == index) current_ = -1;
        else if (current_ > index) --current_;
        // The focus index is pulled back to the last tab, or -1 once none is left.
        if (focus_ >= count()) focus_ = count() - 1;
        return TRUE;
      case TCM_DELETEALLITEMS:
        tabs_.clear();
        current_ = focus_ = -1;
        return TRUE;
      case TCM_GETITEMCOUNT:
        return count();
      case TCM_GETCURSEL:
        return current_;
      case TCM_SETCURSEL: {
        if (!valid(index)) return -1;
        const int previous = current_;
        // Setting the selection by message sends no TCN_ notifications and returns the previous
        // index, -1 if none.
        current_ = focus_ = index;
        return previous;
      }
      case TCM_GETCURFOCUS:
        return focus_;
      case TCM_SETCURFOCUS:
        // Unlike TCM_SETCURSEL this goes through userSelect, so the parent is notified and may
        // refuse.
        if (valid(index)) userSelect(index);
        return 0;
      case TCM_GETITEMRECT: {
        auto* rect = reinterpret_cast<RECT*>(lParam);
        if (!valid(index) || !rect) return FALSE;
        *rect = tabRect(index);
        return TRUE;
      }
      case TCM_HITTEST: {
        auto* info = reinterpret_cast<TCHITTESTINFO*>(lParam);
        if (!info) return -1;
        const int hit = tabAt(info->pt);
        info->flags = hit < 0 ? TCHT_NOWHERE : TCHT_ONITEM;
        return hit;
      }
      case TCM_ADJUSTRECT: {
        auto* rect = reinterpret_cast<RECT*>(lParam);
        if (!rect) return 0;
        // A non-zero wParam turns a display rectangle into the window rectangle around it, zero
        // the reverse. If the font is 16 high with vertical padding 3, rowHeight is 23 and top 25,
        // so shrinking moves the top down by 27 and the other sides in by 4.
        const int top = rowHeight() + 2;
        *rect = wParam ? RECT{rect->left - 4, rect->top - top - 2, rect->right + 4, rect->bottom + 4}
                       : RECT{rect->left + 4, rect->top + top + 2, rect->right - 4, rect->bottom - 4};
        return 0;
      }
      case TCM_GETROWCOUNT:
        return 1;
      case TCM_SETIMAGELIST: {
        HIMAGELIST previous = images_;
        images_ = reinterpret_cast<HIMAGELIST>(lParam);
        return reinterpret_cast<LRESULT>(previous);
      }
      case TCM_GETIMAGELIST:
        return reinterpret_cast<LRESULT>(images_);
      case TCM_SETTOOLTIPS:
        tooltips_ = reinterpret_cast<HWND>(wParam);
        return 0;
      case TCM_GETTOOLTIPS:
        return reinterpret_cast<LRESULT>(tooltips_);
      case TCM_SETPADDING:
        // Signed 16-bit halves: horizontal padding in the low word, vertical in the high word.
        padding_ = {static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
        return 0;
      case TCM_SETMINTABWIDTH: {
        const int previous = minWidth_;
        minWidth_ = static_cast<int>(lParam);
        return previous;
      }
      case TCM_SETITEMSIZE: {
        const LRESULT previous = MAKELONG(fixed_.cx, fixed_.cy);
        fixed_ = {static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
        return previous;
      }
      case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
      case WM_LBUTTONDOWN: {
        if (!(style() & TCS_FOCUSNEVER)) SetFocus(hwnd());
        const int hit = tabAt(pointFromLParam(lParam));
        if (hit >= 0) userSelect(hit);
        return 0;
      }
      case WM_KEYDOWN:
        // Arrow keys move from the selected tab, not the focus tab, through userSelect.
        if (wParam == VK_LEFT && current_ > 0) userSelect(current_ - 1);
        if (wParam == VK_RIGHT && current_ + 1 < count()) userSelect(current_ + 1);
        return 0;
      default:
        return Control::handle(message, wParam, lParam);
    }
  }

  // The user clicks the tab.
  bool choose(int index) override {
    if (!valid(index)) return false;
    const RECT r = tabRect(index);
    // The result tells whether the selection actually moved there, since the parent may refuse in
    // TCN_SELCHANGING.
    clickAt(hwnd(), {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    return current_ == index;
  }

  bool dumpItems(std::vector<std::wstring>& lines) const override {
    for (int i = 0; i < count(); ++i) lines.push_back(itemLine(i, tabs_[i].text, tabs_[i].data, i == current_));
    return !tabs_.empty();
  }

  void paint(HDC hdc, const RECT& client) override {
    fillRect(hdc, client, GetSysColor(COLOR_BTNFACE));
    RECT body{client.left, client.top + rowHeight(), client.right, client.bottom};
    DrawEdge(hdc, &body, EDGE_RAISED, BF_RECT);
    // The selected tab is drawn last, a little larger, open towards the body.
    for (int i = 0; i < count(); ++i) {
      // Unselected tabs go first, so the raised selected tab covers its neighbours' edges.
      if (i != current_) paintTab(hdc, i, tabRect(i));
    }
    if (valid(current_)) {
      const RECT r = tabRect(current_);
      const RECT raised{r.left - 2, r.top - 2, r.right + 2, r.bottom + 2};
      paintTab(hdc, current_, raised);
      if (focused()) {
        RECT focus = inflated(r, -2);
        DrawFocusRect(hdc, &focus);
      }
    }
  }

 private:
  int count() const { return static_cast<int>(tabs_.size()); }
  bool valid(int index) const { return index >= 0 && index < count(); }

  void paintTab(HDC hdc, int index, const RECT& r) const {
    fillRect(hdc, r, GetSysColor(COLOR_BTNFACE));
    RECT edge = r;
    DrawEdge(hdc, &edge, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT);
    RECT content{r.left + padding_.cx, r.top, r.right - padding_.cx, r.bottom};
    int cx = 0, cy = 0;
    const Tab& tab = tabs_[static_cast<std::size_t>(index)];
    // A picture is drawn only when the list exists, the tab names one and its size can be read;
    // the text then starts 3 pixels past it.
    if (images_ && tab.image >= 0 && ImageList_GetIconSize(images_, &cx, &cy)) {
      ImageList_Draw(images_, tab.image, hdc, content.left, (r.top + r.bottom - cy) / 2, ILD_TRANSPARENT);
      content.left += cx + 3;
    }
    drawText(hdc, tab.text, content, DT_SINGLELINE | DT_VCENTER | DT_CENTER,
             GetSysColor(IsWindowEnabled(hwnd()) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  }

  static void set(Tab& tab, const TCITEMW& item) {
    if ((item.mask & TCIF_TEXT) && item.pszText) tab.text = item.pszText;
    if (item.mask & TCIF_IMAGE) tab.image = item.iImage;
    if (item.mask & TCIF_PARAM) tab.data = item.lParam;
    // Only the bits in dwStateMask change; the others keep their value.
    if (item.mask & TCIF_STATE) tab.state = (tab.state & ~item.dwStateMask) | (item.dwState & item.dwStateMask);
  }

  // The user's choice: the parent may refuse it in TCN_SELCHANGING; it hears
  // TCN_SELCHANGE before the click returns.
  bool userSelect(int index) {
    // Choosing the tab already selected succeeds without any notification.
    if (index == current_) return true;
    NMHDR header{};
    // A non-zero answer to TCN_SELCHANGING keeps the current selection.
    if (notify(TCN_SELCHANGING, header)) return false;
    current_ = focus_ = index;
    notify(TCN_SELCHANGE, header);
    return true;
  }

  int rowHeight() const { return fontHeight(font()) + 2 * padding_.cy + 1; }

  // Tabs sit in one row along the top, each as wide as its text and picture
  // with the padding, at least the minimum width.
  RECT tabRect(int index) const {
    // A memory DC with the control's font is used only to measure text and is freed before
    // returning.
    HDC hdc = CreateCompatibleDC(nullptr);
    SelectObject(hdc, font());
    int x = 2;
    RECT r{};
    // Widths are summed from the first tab on each call. With padding 6, no images, no fixed size
    // and texts 30 and 40 wide, tab 0 spans x 2 to 44 and tab 1 44 to 96.
    for (int i = 0; i <= index; ++i) {
      int width = fixed_.cx > 0 ? fixed_.cx : textWidth(hdc, tabs_[i].text) + 2 * padding_.cx;
      int cx = 0, cy = 0;
      // A fixed width from TCM_SETITEMSIZE covers everything; only measured tabs add room for a
      // picture.
      if (fixed_.cx <= 0 && images_ && tabs_[i].image >= 0 && ImageList_GetIconSize(images_, &cx, &cy)) width += cx + 3;
      width = std::max(width, minWidth_);
      // Tabs run from y 2 to rowHeight, where the body drawn in paint begins.
      r = {x, 2, x + width, 2 + rowHeight() - 2};
      x += width;
    }
    DeleteDC(hdc);
    return r;
  }

  // Returns -1 for a point on no tab, including the body below the row.
  int tabAt(POINT point) const {
    for (int i = 0; i < count(); ++i) {
      if (contains(tabRect(i), point)) return i;
    }
    return -1;
  }

  std::vector<Tab> tabs_;
  int current_ = -1;
  int focus_ = -1;
  HIMAGELIST images_ = nullptr;
  HWND tooltips_ = nullptr;
  SIZE padding_{6, 3};
  // A width of 0 means each tab is sized to its content.
  SIZE fixed_{0, 0};
  int minWidth_ = 0;
};

// ---- Tooltips ----

struct Tool {
  UINT flags = 0;
  HWND owner = nullptr;
  UINT_PTR id = 0;
  RECT rect{};
  HINSTANCE instance = nullptr;
  std::wstring text;
  UINT textId = 0;  // a string of `instance`, when the text was given by number
  LPARAM data = 0;
};

class Tooltip final : public Control {
 public:
  using Control::Control;

  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam) override {
    const auto* info = reinterpret_cast<const TTTOOLINFOW*>(lParam);
    switch (message) {
      case TTM_ADDTOOLW: {
        if (!info) return FALSE;
        // A new tool is not checked against existing ones: a repeated owner and id is stored
        // again, find returns the first, and TTM_DELTOOLW removes all of them.
        Tool tool{info->uFlags, info->hwnd, info->uId, info->rect, info->hinst, {}, 0, info->lParam};
        setText(tool, *info);
        tools_.push_back(std::move(tool));
        return TRUE;
      }
      case TTM_DELTOOLW:
        if (info) std::erase_if(tools_, [&](const Tool& t) { return same(t, *info); });
        return 0;
      case TTM_NEWTOOLRECTW:
        if (Tool* tool = find(info)) tool->rect = info->rect;
        return 0;
      case TTM_UPDATETIPTEXTW:
        if (Tool* tool = find(info)) setText(*tool, *info);
        return 0;
      case TTM_GETTEXTW: {
        auto* out = reinterpret_cast<TTTOOLINFOW*>(lParam);
        const Tool* tool = find(out);
        if (tool && out->lpszText) {
          // wParam gives the buffer length in characters; 0 means 80.
          copyText(textOf(*tool), out->lpszText, wParam ? static_cast<int>(wParam) : 80);
        }
        return 0;
      }
      case TTM_GETTOOLCOUNT:
        return static_cast<LRESULT>(tools_.size());
      case TTM_SETMAXTIPWIDTH:
        return std::exchange(maxWidth_, static_cast<int>(lParam));
      case TTM_ACTIVATE:
      // Accepted and changing nothing.
      case TTM_SETDELAYTIME:
      case TTM_RELAYEVENT:
      case TTM_POP:
        return 0;
      default:
        return Control::handle(message, wParam, lParam);
    }
  }

  bool dumpItems(std::vector<std::wstring>& lines) const override {
    for (std::size_t i = 0; i < tools_.size(); ++i) {
      lines.push_back(itemLine(static_cast<int>(i), textOf(tools_[i]), static_cast<LPARAM>(tools_[i].id), false));
    }
    return !tools_.empty();
  }

  void paint(HDC hdc, const RECT& client) override {
    // Only background and border are drawn; tool texts appear in dumps.
    fillRect(hdc, client, GetSysColor(COLOR_INFOBK));
    frameRect(hdc, client, GetSysColor(COLOR_INFOTEXT));
  }

 private:
  static bool same(const Tool& tool, const TTTOOLINFOW& info) { return tool.owner == info.hwnd && tool.id == info.uId; }

  Tool* find(const TTTOOLINFOW* info) {
    if (!info) return nullptr;
    const auto it = std::find_if(tools_.begin(), tools_.end(), [&](const Tool& t) { return same(t, *info); });
    return it == tools_.end() ? nullptr : &*it;
  }

  static void setText(Tool& tool, const TTTOOLINFOW& info) {
    tool.text.clear();
    tool.textId = 0;
    // A number in place of a pointer names a string resource of hinst, loaded again each time the
    // text is read.
    if (info.lpszText && IS_INTRESOURCE(info.lpszText)) {
      tool.instance = info.hinst;
      tool.textId = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(info.lpszText));
    } else if (info.lpszText && info.lpszText != reinterpret_cast<LPWSTR>(-1)) {
      tool.text = info.lpszText;
    }
  }

  static std::wstring textOf(const Tool& tool) {
    if (!tool.textId) return tool.text;
    const wchar_t* text = nullptr;
    // With a buffer length of 0 LoadStringW returns a read-only pointer to the resource string and
    // its length, so the only copy is the returned wstring.
    const int length = LoadStringW(tool.instance, tool.textId, reinterpret_cast<LPWSTR>(&text), 0);
    return length > 0 && text ? std::wstring(text, static_cast<std::size_t>(length)) : std::wstring();
  }

  std::vector<Tool> tools_;
  int maxWidth_ = -1;
};

// ---- Up-down ----

// Writes an integer as an up-down shows it in its buddy: in base 10 with
// thousands separators (unless UDS_NOTHOUSANDS), or in base 16.
std::wstring formatPosition(int value, int base, bool thousands) {
  if (base == 16) {
    wchar_t text[16];
    // Base 16 shows at least four hex digits: 255 gives "0x00FF", and -1 shows its two's
    // complement, "0xFFFFFFFF".
    swprintf(text, 16, L"0x%04X", static_cast<unsigned>(value));
    return text;
  }
  // Negation goes through long long so that INT_MIN does not overflow.
  std::wstring digits = std::to_wstring(value < 0 ? -static_cast<long long>(value) : value);
  if (thousands) {
    // Commas go in from the right every three digits: "1234567" becomes "1234,567", then
    // "1,234,567".
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<std::size_t>(at), L",");
  }
  return value < 0 ? L"-" + digits : digits;
}

std::optional<int> parsePosition(std::wstring text, int base) {
  // Separators are dropped first so that text written by formatPosition reads back; base 16
  // accepts its 0x prefix.
  std::erase(text, L',');
  if (text.empty()) return std::nullopt;
  try {
    std::size_t used = 0;
    const long value = std::stol(text, &used, base == 16 ? 16 : 10);
    // Trailing characters, as in "12a", reject the whole text; a value too large for long throws
    // and is rejected as well.
    if (used != text.size()) return std::nullopt;
    return static_cast<int>(value);
  } catch (...) {
    return std::nullopt;
  }
}

class UpDown final : public Control {
 public:
  using Control::Control;

  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
      case WM_CREATE:
        if (style() & UDS_AUTOBUDDY) setBuddy(previousSibling());
        return 0;
      case UDM_SETRANGE:
        // The minimum is in the high word and the maximum in the low word, each a signed 16-bit
        // value.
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
        if (wParam) *reinterpret_cast<int*>(wParam) = min_;
        if (lParam) *reinterpret_cast<int*>(lParam) = max_;
        return 0;
      case UDM_SETPOS:
        return setPosition(static_cast<SHORT>(LOWORD(lParam)));
      case UDM_SETPOS32:
        return setPosition(static_cast<int>(lParam));
      case UDM_GETPOS: {
        const bool ok = readBuddy();
        // readBuddy refreshes pos_ from the buddy first; a high word of 1 reports unreadable text,
        // with pos_ left as it was.
        return MAKELONG(static_cast<SHORT>(pos_), ok ? 0 : 1);
      }
      case UDM_GETPOS32: {
        const bool ok = readBuddy();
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
        // Only bases 10 and 16 are accepted; anything else returns 0 and changes nothing.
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
        // The upper half of a vertical control or the right half of a horizontal one increases.
        const bool increase = (style() & UDS_HORZ) ? p.x >= r.right / 2 : p.y < r.bottom / 2;
        pressed_ = increase ? 1 : -1;
        step(increase);
        return 0;
      }
      case WM_LBUTTONUP:
        if (pressed_) {
          pressed_ = 0;
          // SB_ENDSCROLL follows only a press that began on this control.
          scrollNotice(SB_ENDSCROLL);
        }
        return 0;
      case WM_KEYDOWN:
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
    if (index != 0 && index != 1) return false;
    // A scripted click presses, steps, releases and ends the scroll in one call.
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
      // The arrow drawn pushed follows the sign of pressed_: positive is up or right.
      drawArrowButton(hdc, {0, 0, half, client.bottom}, Arrow::Left, pressed_ < 0, enabled);
      drawArrowButton(hdc, {half, 0, client.right, client.bottom}, Arrow::Right, pressed_ > 0, enabled);
    } else {
      const int half = client.bottom / 2;
      drawArrowButton(hdc, {0, 0, client.right, half}, Arrow::Up, pressed_ > 0, enabled);
      drawArrowButton(hdc, {0, half, client.right, client.bottom}, Arrow::Down, pressed_ < 0, enabled);
    }
  }

 private:
  // min_ may exceed max_, so clamping uses the ordered pair.
  int low() const { return std::min(min_, max_); }
  int high() const { return std::max(min_, max_); }

  LRESULT setPosition(int value) {
    const int previous = pos_;
    // Clamped into the range and written to the buddy; no notification is sent.
    pos_ = std::clamp(value, low(), high());
    writeBuddy();
    return previous;
  }

  // One click of an arrow. The up (or right) arrow moves toward the range's
  // maximum: with the default range 100..0 its delta is -1. The parent hears
  // UDN_DELTAPOS first, also at the ends of the range, and may refuse.
  void step(bool increase) {
    readBuddy();
    const int delta = (increase == (max_ >= min_)) ? 1 : -1;
    NMUPDOWN record{{}, pos_, delta};
    // The parent may change iDelta in the record, and a non-zero answer cancels the step.
    if (notify(UDN_DELTAPOS, record.hdr)) return;
    // Summed in long long, so a large delta cannot overflow.
    long long next = static_cast<long long>(pos_) + record.iDelta;
    // With the default range and position 0, up gives -1, which is clamped back to 0, so nothing
    // changes and no scroll message is sent; with UDS_WRAP the position becomes 100.
    if (next < low() || next > high()) {
      if (!(style() & UDS_WRAP)) next = std::clamp<long long>(next, low(), high());
      else next = next < low() ? high() : low();
    }
    if (next == pos_) return;
    pos_ = static_cast<int>(next);
    writeBuddy();
    scrollNotice(SB_THUMBPOSITION);
  }

  void scrollNotice(WORD code) const {
    if (HWND parent = GetParent(hwnd())) {
      // The position travels in the high word of wParam, cut to 16 bits.
      SendMessageW(parent, (style() & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL,
                   MAKEWPARAM(code, static_cast<WORD>(pos_)), reinterpret_cast<LPARAM>(hwnd()));
    }
  }

  bool readBuddy() {
    // Without a live buddy showing integers there is nothing to read, and that counts as success.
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
    // Room for the terminator, then shrunk to the characters actually copied.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
    return text;
  }

  HWND previousSibling() const { return GetWindow(hwnd(), GW_HWNDPREV); }

  // An aligned up-down sits against its buddy's edge, and the buddy gives
  // up the room it takes.
  void setBuddy(HWND buddy) {
    buddy_ = buddy;
    if (!buddy_ || !(style() & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT))) return;
    RECT b{}, self{};
    GetWindowRect(buddy_, &b);
    GetClientRect(hwnd(), &self);
    POINT origin{b.left, b.top};
    // The buddy's screen rectangle is turned into its parent's client coordinates for MoveWindow.
    if (HWND parent = GetParent(buddy_)) ScreenToClient(parent, &origin);
    const int width = self.right;
    // The buddy gives up the up-down's client width: a buddy 100 wide beside an up-down 16 wide
    // becomes 84, with the up-down at x 84 under UDS_ALIGNRIGHT.
    const int buddyWidth = std::max<int>(0, b.right - b.left - width);
    const int height = b.bottom - b.top;
    if (style() & UDS_ALIGNRIGHT) {
      MoveWindow(buddy_, origin.x, origin.y, buddyWidth, height, TRUE);
      MoveWindow(hwnd(), origin.x + buddyWidth, origin.y, width, height, TRUE);
    } else {
      MoveWindow(hwnd(), origin.x, origin.y, width, height, TRUE);
      MoveWindow(buddy_, origin.x + width, origin.y, buddyWidth, height, TRUE);
    }
    // Only aligned buddies get the position written here.
    writeBuddy();
  }

  int min_ = 100;  // the default range runs backwards: up lowers the position
  int max_ = 0;
  int pos_ = 0;
  int base_ = 10;
  // 1 while the up or right arrow is held, -1 for the other arrow, 0 otherwise.
  int pressed_ = 0;
  HWND buddy_ = nullptr;
};

// ---- Trackbar ----

class Trackbar final : public Control {
 public:
  using Control::Control;

  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
      case TBM_GETPOS: return pos_;
      // A range whose maximum lies below its minimum collapses every position to the minimum.
      case TBM_SETPOS: pos_ = std::clamp(static_cast<int>(lParam), min_, std::max(min_, max_)); return 0;
      case TBM_GETRANGEMIN: return min_;
      case TBM_GETRANGEMAX: return max_;
      // Minimum in the low word, maximum in the high word, both signed 16-bit.
      case TBM_SETRANGE: setRange(static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))); return 0;
      case TBM_SETRANGEMIN: setRange(static_cast<int>(lParam), max_); return 0;
      case TBM_SETRANGEMAX: setRange(min_, static_cast<int>(lParam)); return 0;
      // At least 1, since it divides the range and steps the tick loop.
      case TBM_SETTICFREQ: ticFrequency_ = std::max(1, static_cast<int>(wParam)); return 0;
      case TBM_CLEARTICS: return 0;
      case TBM_GETNUMTICS:
        // Ticks from min to max: a range of 0..100 with a tick every 10 gives 11.
        return (style() & TBS_NOTICKS) ? 0 : (max_ - min_) / ticFrequency_ + 1;
      case TBM_SETPAGESIZE: return std::exchange(page_, static_cast<int>(lParam));
      case TBM_GETPAGESIZE: return page_;
      case TBM_SETLINESIZE: return std::exchange(line_, static_cast<int>(lParam));
      case TBM_GETLINESIZE: return line_;
      case WM_GETDLGCODE: return DLGC_WANTARROWS;
      case WM_LBUTTONDOWN: {
        SetFocus(hwnd());
        const int at = positionAt(pointFromLParam(lParam));
        // The pixel gap between click and thumb is |at - pos| * channel / span, and up to 5 starts
        // a drag. With a channel 200 long and range 0..100, 2 units (4 pixels) drag and 3 units (6
        // pixels) page.
        if (std::abs(at - pos_) * channelLength() <= 5 * std::max(1, max_ - min_)) {
          dragging_ = true;
        } else {
          // A click away from the thumb moves one page_ toward it.
          move(at < pos_ ? TB_PAGEUP : TB_PAGEDOWN, pos_ + (at < pos_ ? -page_ : page_));
        }
        return 0;
      }
      case WM_MOUSEMOVE:
        if (dragging_) move(TB_THUMBTRACK, positionAt(pointFromLParam(lParam)));
        return 0;
      case WM_LBUTTONUP:
        if (dragging_) {
          dragging_ = false;
          move(TB_THUMBPOSITION, positionAt(pointFromLParam(lParam)));
        }
        // TB_ENDTRACK is sent on every button-up, after a page as well as after a drag.
        scrollNotice(TB_ENDTRACK);
        return 0;
      case WM_KEYDOWN:
        switch (wParam) {
          // Left and up lower the position; right and down raise it.
          case VK_LEFT: case VK_UP: move(TB_LINEUP, pos_ - line_); break;
          case VK_RIGHT: case VK_DOWN: move(TB_LINEDOWN, pos_ + line_); break;
          case VK_PRIOR: move(TB_PAGEUP, pos_ - page_); break;
          case VK_NEXT: move(TB_PAGEDOWN, pos_ + page_); break;
          case VK_HOME: move(TB_TOP, min_); break;
          case VK_END: move(TB_BOTTOM, max_); break;
          default: break;
        }
        return 0;
      case WM_KEYUP:
        // Any key release ends tracking.
        scrollNotice(TB_ENDTRACK);
        return 0;
      default:
        return Control::handle(message, wParam, lParam);
    }
  }

  // The user drags the thumb to position `index`.
  bool choose(int index) override {
    if (index < min_ || index > max_) return false;
    SetFocus(hwnd());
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
    const int middle = across / 2 - 2;
    // The channel is 4 pixels thick across the middle, inset by kMargin at both ends.
    RECT channel = vertical ? RECT{middle, kMargin, middle + 4, client.bottom - kMargin}
                            : RECT{kMargin, middle, client.right - kMargin, middle + 4};
    DrawEdge(hdc, &channel, EDGE_SUNKEN, BF_RECT);
    if (!(style() & TBS_NOTICKS) && max_ > min_) {
      for (int v = min_; v <= max_; v += ticFrequency_) {
        const int at = offsetOf(v);
        if (vertical) drawLine(hdc, across - 4, at, across - 1, at, GetSysColor(COLOR_BTNTEXT));
        else drawLine(hdc, at, across - 4, at, across - 1, GetSysColor(COLOR_BTNTEXT));
      }
    }
    const int at = offsetOf(pos_);
    // The thumb is 11 pixels along the channel and 20 across, centred on the position.
    RECT thumb = vertical ? RECT{middle - 8, at - 5, middle + 12, at + 6} : RECT{at - 5, middle - 8, at + 6, middle + 12};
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
    pos_ = std::clamp(pos_, min_, std::max(min_, max_));
  }

  int channelLength() const {
    RECT r{};
    GetClientRect(hwnd(), &r);
    // At least 1, so that dividing by it is defined.
    return std::max(1, static_cast<int>(((style() & TBS_VERT) ? r.bottom : r.right) - 2 * kMargin));
  }

  int offsetOf(int value) const {
    const int span = std::max(1, max_ - min_);
    // With a channel 200 long and range 0..100, value 25 lies at 8 + 25 * 200 / 100 = 58.
    return kMargin + static_cast<int>(static_cast<long long>(value - min_) * channelLength() / span);
  }

  int positionAt(POINT point) const {
    const int along = ((style() & TBS_VERT) ? point.y : point.x) - kMargin;
    const int span = max_ - min_;
    // Rounds to the nearest value: x 58 gives along 50 and (50 * 100 + 100) / 200 = 25.
    const int value = min_ + static_cast<int>((static_cast<long long>(along) * span + channelLength() / 2) / channelLength());
    return std::clamp(value, min_, std::max(min_, max_));
  }

  void move(WORD code, int value) {
    // Every move clamps and tells the parent, even when the position stays the same.
    pos_ = std::clamp(value, min_, std::max(min_, max_));
    scrollNotice(code);
  }

  void scrollNotice(WORD code) const {
    if (HWND parent = GetParent(hwnd())) {
      // Only thumb messages carry the position in the high word of wParam.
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
      // Low limit in the low word, high in the high word; the previous range is returned packed
      // the same way.
      case PBM_SETRANGE: return setRange(static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam)));
      case PBM_SETRANGE32: return setRange(static_cast<int>(wParam), static_cast<int>(lParam));
      case PBM_GETRANGE:
        if (auto* range = reinterpret_cast<PBRANGE*>(lParam)) *range = {low_, high_};
        // A non-zero wParam asks for the low limit, zero for the high; a given PBRANGE gets both.
        return wParam ? low_ : high_;
      case PBM_SETPOS: return std::exchange(pos_, clamped(static_cast<int>(wParam)));
      case PBM_DELTAPOS: return std::exchange(pos_, clamped(pos_ + static_cast<int>(wParam)));
      case PBM_GETPOS: return pos_;
      case PBM_SETSTEP: return std::exchange(step_, static_cast<int>(wParam));
      case PBM_STEPIT: {
        // Past the end the bar starts again from the beginning.
        const int previous = pos_;
        int next = pos_ + step_;
        // Range 0..100, position 95, step 10: 105 becomes 5. A negative step wraps the other way:
        // position 3 with step -10 gives 93.
        if (next > high_) next = low_ + (next - high_);
        if (next < low_) next = high_ - (low_ - next);
        // The clamp covers a step larger than the whole range, which one wrap cannot bring inside.
        pos_ = clamped(next);
        return previous;
      }
      case PBM_SETBARCOLOR: return static_cast<LRESULT>(std::exchange(bar_, static_cast<COLORREF>(lParam)));
      case PBM_SETBKCOLOR: return static_cast<LRESULT>(std::exchange(background_, static_cast<COLORREF>(lParam)));
      default: return Control::handle(message, wParam, lParam);
    }
  }

  bool dumpItems(std::vector<std::wstring>& lines) const override {
    lines.push_back(positionLine(pos_, low_, high_));
    return true;
  }

  void paint(HDC hdc, const RECT& client) override {
    fillRect(hdc, client, background_ == CLR_DEFAULT ? GetSysColor(COLOR_BTNFACE) : background_);
    const RECT inner = drawSunkenFrame(hdc, client);
    const long long span = std::max(1, high_ - low_);
    const COLORREF color = bar_ == CLR_DEFAULT ? GetSysColor(COLOR_HIGHLIGHT) : bar_;
    if (style() & PBS_VERTICAL) {
      const int height = static_cast<int>((pos_ - low_) * (inner.bottom - inner.top) / span);
      fillRect(hdc, {inner.left, inner.bottom - height, inner.right, inner.bottom}, color);
    } else {
      // With 200 pixels inside the frame, range 0..100 and position 25, the bar fills 50 pixels
      // from the left; a vertical bar fills from the bottom.
      const int width = static_cast<int>((pos_ - low_) * (inner.right - inner.left) / span);
      fillRect(hdc, {inner.left, inner.top, inner.left + width, inner.bottom}, color);
    }
  }

 private:
  int clamped(int value) const { return std::clamp(value, low_, std::max(low_, high_)); }

  LRESULT setRange(int low, int high) {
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

// ---- IP address control ----

class IpAddress final : public Control {
 public:
  using Control::Control;

  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
      case WM_CREATE:
        storeText();
        return 0;
      case IPM_SETADDRESS: {
        const auto address = static_cast<DWORD>(lParam);
        // Field 0 takes the top byte: 0x0A000001 gives 10, 0, 0, 1; no field range is applied and
        // no IPN_FIELDCHANGED is sent.
        for (int i = 0; i < 4; ++i) fields_[i] = static_cast<int>((address >> (24 - 8 * i)) & 0xFF);
        changed();
        return TRUE;
      }
      case IPM_GETADDRESS: {
        DWORD address = 0;
        int filled = 0;
        for (int i = 0; i < 4; ++i) {
          // Blank fields count as 0 in the address but not in the returned number of filled
          // fields.
          address = (address << 8) | static_cast<DWORD>(fields_[i].value_or(0));
          if (fields_[i]) ++filled;
        }
        if (lParam) *reinterpret_cast<DWORD*>(lParam) = address;
        return filled;
      }
      case IPM_CLEARADDRESS:
        fields_.fill(std::nullopt);
        changed();
        return 0;
      case IPM_ISBLANK:
        return std::none_of(fields_.begin(), fields_.end(), [](const auto& f) { return f.has_value(); });
      case IPM_SETRANGE:
        if (wParam > 3) return FALSE;
        // Low byte is the lower limit, high byte the upper; values already in the field are not
        // clamped again until it is committed.
        ranges_[wParam] = {LOBYTE(lParam), HIBYTE(lParam)};
        return TRUE;
      case IPM_SETFOCUS:
        SetFocus(hwnd());
        // The field is set directly, clamped to 3 at most, without committing the one left.
        field_ = std::min<int>(static_cast<int>(wParam), 3);
        return 0;
      case WM_SETTEXT:
        // Text set from outside is parsed into fields; a null pointer blanks all four.
        parse(lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"");
        changed();
        return TRUE;
      case WM_GETDLGCODE:
        return DLGC_WANTCHARS | DLGC_WANTARROWS;
      case WM_LBUTTONDOWN: {
        SetFocus(hwnd());
        RECT r{};
        GetClientRect(hwnd(), &r);
        // The width splits into four equal parts: in a control 200 wide, a click at x 120 picks
        // field 2.
        moveTo(std::clamp(static_cast<int>(pointFromLParam(lParam).x * 4 / std::max<LONG>(1, r.right)), 0, 3));
        return 0;
      }
      case WM_CHAR:
        typeCharacter(static_cast<wchar_t>(wParam));
        return 0;
      case WM_KEYDOWN:
        if (wParam == VK_LEFT && field_ > 0) moveTo(field_ - 1);
        if (wParam == VK_RIGHT && field_ < 3) moveTo(field_ + 1);
        return 0;
      default:
        return Control::handle(message, wParam, lParam);
    }
  }

  void focusChanged() override {
    if (focused()) {
      command(EN_SETFOCUS);
    } else {
      // The field being edited is committed before the parent hears EN_KILLFOCUS.
      commitField();
      command(EN_KILLFOCUS);
    }
  }

  void paint(HDC hdc, const RECT& client) override {
    const bool enabled = IsWindowEnabled(hwnd());
    fillRect(hdc, client, GetSysColor(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
    const RECT inner = drawSunkenFrame(hdc, client);
    const int width = (inner.right - inner.left) / 4;
    const COLORREF color = GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
    for (int i = 0; i < 4; ++i) {
      RECT cell{inner.left + i * width, inner.top, inner.left + (i + 1) * width, inner.bottom};
      if (fields_[i]) drawText(hdc, std::to_wstring(*fields_[i]), cell, DT_SINGLELINE | DT_VCENTER | DT_CENTER, color);
      // Each separating dot is centred on the border between two cells.
      if (i < 3) drawText(hdc, L".", {cell.right - 3, cell.top, cell.right + 3, cell.bottom}, DT_SINGLELINE | DT_VCENTER | DT_CENTER, color);
    }
  }

 private:
  struct Range {
    int low = 0;
    int high = 255;
  };

  // The text is "a.b.c.d", a blank field reading 0; it is kept as the
  // window's text too, for dumps.
  std::wstring text() const {
    std::wstring out;
    for (int i = 0; i < 4; ++i) {
      if (i) out += L'.';
      out += std::to_wstring(fields_[i].value_or(0));
    }
    return out;
  }

  void storeText() const {
    const std::wstring t = text();
    // DefWindowProcW stores the text directly, bypassing this control's own WM_SETTEXT, which
    // would parse it again and send EN_CHANGE.
    DefWindowProcW(hwnd(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(t.c_str()));
  }

  void changed() {
    storeText();
    command(EN_CHANGE);
  }

  void parse(std::wstring_view text) {
    fields_.fill(std::nullopt);
    for (int i = 0; i < 4 && !text.empty(); ++i) {
      const auto dot = text.find(L'.');
      const std::wstring part(text.substr(0, dot));
      // A part counts only with one to three digits, and parts after the fourth are ignored:
      // "10.300.x.7" gives 10, 255, blank and 7 with the default ranges.
      if (!part.empty() && part.size() <= 3 && std::all_of(part.begin(), part.end(), [](wchar_t c) { return std::iswdigit(c); })) {
        fields_[i] = std::clamp(std::stoi(part), ranges_[i].low, ranges_[i].high);
      }
      text = dot == std::wstring_view::npos ? std::wstring_view{} : text.substr(dot + 1);
    }
  }

  void typeCharacter(wchar_t c) {
    if (std::iswdigit(c)) {
      const int digits = fields_[field_] ? static_cast<int>(std::to_wstring(*fields_[field_]).size()) : 0;
      // A field already holding three digits passes the next digit on to the following field; in
      // the last field the digit is dropped.
      if (digits >= 3) {
        if (field_ == 3) return;
        moveTo(field_ + 1);
      }
      // A field holds three digits at most, and no more than its range allows.
      fields_[field_] = std::min(fields_[field_].value_or(0) * 10 + (c - L'0'), ranges_[field_].high);
      changed();
      // Typing 9 into 25 gives 259, capped at 255 by the default range, and since that was the
      // third digit, editing moves on.
      if (digits + 1 == 3 && field_ < 3) moveTo(field_ + 1);
      return;
    }
    // A dot or space skips ahead only from a non-blank field that is not the last.
    if ((c == L'.' || c == L' ') && fields_[field_] && field_ < 3) {
      moveTo(field_ + 1);
      return;
    }
    // Backspace in a blank field steps back one field; otherwise it drops the last digit, and a
    // single digit leaves the field blank.
    if (c == VK_BACK) {
      if (!fields_[field_]) {
        if (field_ > 0) moveTo(field_ - 1);
        return;
      }
      const int value = *fields_[field_];
      fields_[field_] = value >= 10 ? std::optional<int>(value / 10) : std::nullopt;
      changed();
    }
  }

  void moveTo(int field) {
    // Staying in the same field commits nothing.
    if (field == field_) return;
    commitField();
    field_ = field;
  }

  // Leaving a field clamps it to its range and tells the parent, which may
  // change the value (IPN_FIELDCHANGED).
  void commitField() {
    auto& value = fields_[field_];
    // A field unchanged since its last commit sends nothing.
    if (value == committed_[field_]) return;
    // Typing caps only at the upper limit, so the lower limit is enforced here.
    if (value) value = std::clamp(*value, ranges_[field_].low, ranges_[field_].high);
    NMIPADDRESS record{{}, field_, value.value_or(-1)};
    notify(IPN_FIELDCHANGED, record.hdr);
    if (record.iValue != value.value_or(-1)) {
      // A negative answer blanks the field; other answers are kept within 0..255, not the field's
      // own range.
      value = record.iValue < 0 ? std::nullopt : std::optional<int>(std::clamp(record.iValue, 0, 255));
      changed();
    } else {
      storeText();
    }
    // The value left after the parent's answer is what the next commit compares against.
    committed_[field_] = value;
  }

  std::array<std::optional<int>, 4> fields_{};
  std::array<std::optional<int>, 4> committed_{};
  std::array<Range, 4> ranges_{};
  // Index 0 to 3 of the field that typed characters go to.
  int field_ = 0;
};

}  // namespace

std::vector<ClassEntry> commonClasses() {
  // One registered class name for each control in this file, tooltips included.
  return {{L"SysTabControl32", controlProc<TabControl>},
          {L"msctls_updown32", controlProc<UpDown>},
          {L"msctls_trackbar32", controlProc<Trackbar>},
          {L"msctls_progress32", controlProc<Progress>},
          {L"SysIPAddress32", controlProc<IpAddress>},
          {L"tooltips_class32", controlProc<Tooltip>}};
}

}  // namespace platform::controls
