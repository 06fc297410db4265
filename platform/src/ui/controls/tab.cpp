// "SysTabControl32": tabs in one row along the top; the user's choice of a
// tab may be refused by the parent (TCN_SELCHANGING) and is announced with
// TCN_SELCHANGE before the click returns.
#include "control.h"

#include <algorithm>
#include <utility>

namespace platform::controls {
namespace {

// One tab as the control keeps it: its label, its image-list index (-1 means no picture), the
// caller's value and the state bits set through TCIF_STATE.
struct Tab {
  std::wstring text;
  int image = -1;
  LPARAM data = 0;
  DWORD state = 0;
};

// Tabs live in a vector whose order is their order from left to right. current_ is the selected
// index and focus_ the focused one, and both are -1 while nothing is selected. No geometry is
// stored: each tab rectangle is measured again from the tabs before it whenever it is needed.
class TabControl final : public Control {
 public:
  using Control::Control;

  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam) override {
    // Most tab messages carry the tab index in wParam. Casting through INT_PTR keeps a passed -1
    // negative, so valid() rejects it instead of seeing a huge index.
    const int index = static_cast<int>(static_cast<INT_PTR>(wParam));
    switch (message) {
      case TCM_INSERTITEMW: {
        const auto* item = reinterpret_cast<const TCITEMW*>(lParam);
        if (!item || index < 0) return -1;
        // An index past the end appends the tab: with 3 tabs, index 10 gives at = 3.
        const int at = std::min(index, count());
        Tab tab;
        set(tab, *item);
        tabs_.insert(tabs_.begin() + at, std::move(tab));
        // The first tab added becomes selected. Later inserts at or before the selection move both
        // indexes up by one so they still name the same tab: with current_ 1, inserting at 0 makes
        // it 2.
        if (current_ < 0)
          current_ = focus_ = 0;  // the first tab is selected
        else if (at <= current_)
          ++current_, ++focus_;
        return at;
      }
      case TCM_SETITEMW:
        // Only the fields named in the mask change, through set(). An unknown index or a null
        // struct returns FALSE.
        if (!valid(index) || !lParam) return FALSE;
        set(tabs_[index], *reinterpret_cast<const TCITEMW*>(lParam));
        return TRUE;
      case TCM_GETITEMW: {
        auto* item = reinterpret_cast<TCITEMW*>(lParam);
        if (!valid(index) || !item) return FALSE;
        const Tab& tab = tabs_[index];
        // Each field is written only when its mask bit asks for it, and the state is reduced to
        // the bits the caller named in dwStateMask.
        if (item->mask & TCIF_TEXT) copyText(tab.text, item->pszText, item->cchTextMax);
        if (item->mask & TCIF_IMAGE) item->iImage = tab.image;
        if (item->mask & TCIF_PARAM) item->lParam = tab.data;
        if (item->mask & TCIF_STATE) item->dwState = tab.state & item->dwStateMask;
        return TRUE;
      }
      case TCM_DELETEITEM:
        if (!valid(index)) return FALSE;
        tabs_.erase(tabs_.begin() + index);
        // Deleting the selected tab leaves no selection (-1) rather than choosing a neighbour.
        // Deleting a tab before it moves the index down so it keeps naming the same tab.
        if (current_ == index)
          current_ = -1;
        else if (current_ > index)
          --current_;
        // focus_ is clamped to the last remaining tab, and becomes -1 once the last tab is gone.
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
      // TCM_SETCURSEL is the program's own choice. It moves selection and focus without asking or
      // telling the parent, and returns the previous selection, or -1 for an index outside the
      // tabs.
      case TCM_SETCURSEL: {
        if (!valid(index)) return -1;
        const int previous = current_;
        current_ = focus_ = index;
        return previous;
      }
      case TCM_GETCURFOCUS:
        return focus_;
      case TCM_SETCURFOCUS:
        // TCM_SETCURFOCUS goes through userSelect, so it sends the parent the same notices as a
        // click and can be refused.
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
        // The only flags reported are TCHT_NOWHERE and TCHT_ONITEM; the result is the tab index or
        // -1.
        const int hit = tabAt(info->pt);
        info->flags = hit < 0 ? TCHT_NOWHERE : TCHT_ONITEM;
        return hit;
      }
      case TCM_ADJUSTRECT: {
        auto* rect = reinterpret_cast<RECT*>(lParam);
        if (!rect) return 0;
        // A nonzero wParam grows a display area into the window rectangle, and zero shrinks a
        // window rectangle to the display area. With rowHeight 20, top is 22, so {0,0,200,100}
        // with wParam 0 becomes {4,24,196,96}.
        const int top = rowHeight() + 2;
        *rect = wParam ? RECT{rect->left - 4, rect->top - top - 2, rect->right + 4, rect->bottom + 4}
                       : RECT{rect->left + 4, rect->top + top + 2, rect->right - 4, rect->bottom - 4};
        return 0;
      }
      case TCM_GETROWCOUNT:
        // Tabs are always laid out in one row, so the count is fixed at 1.
        return 1;
      case TCM_SETIMAGELIST: {
        // Only the image-list handle is kept; the previous handle is returned to the caller.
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
        // The low word is the horizontal padding and the high word the vertical one. Tab widths,
        // content insets and rowHeight all read them.
        padding_ = {static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
        return 0;
      case TCM_SETMINTABWIDTH: {
        const int previous = minWidth_;
        minWidth_ = static_cast<int>(lParam);
        return previous;
      }
      case TCM_SETITEMSIZE: {
        // The previous size is returned packed, width in the low word and height in the high. A
        // positive width then replaces the measured width of every tab in tabRect.
        const LRESULT previous = MAKELONG(fixed_.cx, fixed_.cy);
        fixed_ = {static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
        return previous;
      }
      case WM_GETDLGCODE:
        // Asking for arrow keys lets Left and Right reach WM_KEYDOWN when the control sits in a
        // dialog.
        return DLGC_WANTARROWS;
      case WM_LBUTTONDOWN: {
        // With TCS_FOCUSNEVER a click still selects the tab but leaves the focus where it was.
        if (!(style() & TCS_FOCUSNEVER)) SetFocus(hwnd());
        const int hit = tabAt(pointFromLParam(lParam));
        if (hit >= 0) userSelect(hit);
        return 0;
      }
      case WM_KEYDOWN:
        // Left and Right step one tab from the selection and stop at either end; they never wrap
        // around.
        if (wParam == VK_LEFT && current_ > 0) userSelect(current_ - 1);
        if (wParam == VK_RIGHT && current_ + 1 < count()) userSelect(current_ + 1);
        return 0;
      default:
        return Control::handle(message, wParam, lParam);
    }
  }

  // The user clicks the tab.
  bool choose(int index) override {
    // Clicks the tab's centre and reports success only if the selection ended there. The result is
    // false when the parent refused in TCN_SELCHANGING or the point missed the tab.
    if (!valid(index)) return false;
    const RECT r = tabRect(index);
    clickAt(hwnd(), {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    return current_ == index;
  }

  bool dumpItems(std::vector<std::wstring>& lines) const override {
    for (int i = 0; i < count(); ++i) lines.push_back(itemLine(i, tabs_[i].text, tabs_[i].data, i == current_));
    // Returns whether there was anything to list.
    return !tabs_.empty();
  }

  void paint(HDC hdc, const RECT& client) override {
    fillRect(hdc, client, GetSysColor(COLOR_BTNFACE));
    // The raised body starts just below the row of tabs.
    RECT body{client.left, client.top + rowHeight(), client.right, client.bottom};
    DrawEdge(hdc, &body, EDGE_RAISED, BF_RECT);
    // The selected tab is drawn last, a little larger, open towards the body.
    for (int i = 0; i < count(); ++i) {
      // Unselected tabs are drawn first so the enlarged selected tab overlaps its neighbours'
      // edges.
      if (i != current_) paintTab(hdc, i, tabRect(i));
    }
    if (valid(current_)) {
      const RECT r = tabRect(current_);
      // The selected tab grows by 2 pixels on each side.
      const RECT raised{r.left - 2, r.top - 2, r.right + 2, r.bottom + 2};
      paintTab(hdc, current_, raised);
      if (focused()) {
        // The focus rectangle sits 2 pixels inside the tab's normal, unenlarged rectangle.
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
    // Content is inset by the horizontal padding. A picture, when present, sits at the left edge,
    // centred vertically, and pushes the text 3 pixels past its width.
    RECT content{r.left + padding_.cx, r.top, r.right - padding_.cx, r.bottom};
    int cx = 0, cy = 0;
    const Tab& tab = tabs_[static_cast<std::size_t>(index)];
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
    // Only bits inside dwStateMask are replaced. For example, state 0110 with mask 0011 and
    // dwState 0001 becomes 0101.
    if (item.mask & TCIF_STATE) tab.state = (tab.state & ~item.dwStateMask) | (item.dwState & item.dwStateMask);
  }

  // The user's choice: the parent may refuse it in TCN_SELCHANGING; it hears
  // TCN_SELCHANGE before the click returns.
  bool userSelect(int index) {
    // Choosing the tab that is already selected succeeds at once with no notices.
    if (index == current_) return true;
    NMHDR header{};
    // A nonzero reply to TCN_SELCHANGING refuses the choice and leaves selection and focus
    // unchanged.
    if (notify(TCN_SELCHANGING, header)) return false;
    current_ = focus_ = index;
    notify(TCN_SELCHANGE, header);
    return true;
  }

  // For example, a 13-pixel font with vertical padding 3 gives 13 + 6 + 1 = 20.
  int rowHeight() const { return fontHeight(font()) + 2 * padding_.cy + 1; }

  // Tabs sit in one row along the top, each as wide as its text and picture
  // with the padding, at least the minimum width.
  RECT tabRect(int index) const {
    // Every tab from the first up to `index` is measured with the control's font in a memory DC,
    // so each call's cost grows with the index.
    HDC hdc = CreateCompatibleDC(nullptr);
    SelectObject(hdc, font());
    int x = 2;
    RECT r{};
    for (int i = 0; i <= index; ++i) {
      // For example, 40-pixel text with padding 6 is 52 wide; a 16-pixel icon adds 19 to give 71;
      // a minimum width of 80 raises it to 80.
      int width = fixed_.cx > 0 ? fixed_.cx : textWidth(hdc, tabs_[i].text) + 2 * padding_.cx;
      int cx = 0, cy = 0;
      if (fixed_.cx <= 0 && images_ && tabs_[i].image >= 0 && ImageList_GetIconSize(images_, &cx, &cy)) width += cx + 3;
      width = std::max(width, minWidth_);
      // Tabs start at x = 2 and touch edge to edge. Every tab spans from y = 2 to y = rowHeight.
      r = {x, 2, x + width, 2 + rowHeight() - 2};
      x += width;
    }
    DeleteDC(hdc);
    return r;
  }

  int tabAt(POINT point) const {
    for (int i = 0; i < count(); ++i) {
      // Returns the first tab whose rectangle holds the point, or -1 when none does.
      if (contains(tabRect(i), point)) return i;
    }
    return -1;
  }

  std::vector<Tab> tabs_;
  int current_ = -1;
  int focus_ = -1;
  HIMAGELIST images_ = nullptr;
  HWND tooltips_ = nullptr;
  // Defaults are 6 pixels of horizontal padding and 3 of vertical.
  SIZE padding_{6, 3};
  // A zero width means tabs are measured from their contents.
  SIZE fixed_{0, 0};
  int minWidth_ = 0;
};

}  // namespace

// Binds the class name to the window procedure that creates a TabControl per window.
std::vector<ClassEntry> tabClasses() { return {{L"SysTabControl32", controlProc<TabControl>}}; }

}  // namespace platform::controls
