/*
 * Implements the list a combo box drops. `open` creates the "ComboLBox" pop-up, sets its owner,
 * rows and item height, adds a scroll bar when there are more items than rows, and takes the mouse
 * capture. The item count, drawing and dump lines all come from the owner, which is locked on each
 * use, so a list whose combo box is gone shows and counts nothing. Presses and moves over an item
 * highlight it, and a release over an item calls `listChose`. A press outside the client area,
 * losing the capture or `WM_CANCELMODE` calls `listDismissed`; a press on the scroll bar sets
 * `barPressed_`, so the moves and the release that follow go to the bar.
 */
#include "dropped_list.h"

#include <algorithm>

namespace platform::controls {

HWND DroppedList::open(std::weak_ptr<ListOwner> owner, HWND ownerWindow, const RECT& place, int rows, int itemHeight,
                       int highlighted, HFONT font) {
  const int width = place.right - place.left, height = place.bottom - place.top;
  HWND hwnd = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, L"ComboLBox", L"", WS_POPUP | WS_BORDER, place.left,
                              place.top, width, height, ownerWindow, nullptr, nullptr, nullptr);
  // The state object exists only if the class's window procedure made it at `WM_NCCREATE`; without
  // it the call returns null.
  const auto list = windowStateAs<DroppedList>(hwnd);
  if (!list) return nullptr;
  SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
  list->owner_ = std::move(owner);
  list->rows_ = std::max(1, rows);
  list->itemHeight_ = std::max(1, itemHeight);
  // `owner_` must already be set here, because `itemCount` locks it.
  if (list->itemCount() > list->rows_) {
    const int barWidth = GetSystemMetrics(SM_CXVSCROLL);
    list->bar_ = CreateWindowExW(0, L"ScrollBar", L"", WS_CHILD | WS_VISIBLE | SBS_VERT, width - 1 - barWidth, 1,
                                 barWidth, height - 2, hwnd, nullptr, nullptr, nullptr);
  }
  list->scrollTo(0);  // sets the scroll bar up
  if (highlighted >= 0) list->highlight(highlighted);
  SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
  // The capture is taken last, after the window is shown, so that a press anywhere on the screen
  // reaches `handle`.
  SetCapture(hwnd);
  return hwnd;
}

int DroppedList::itemCount() const {
  const auto owner = owner_.lock();
  return owner ? owner->itemCount() : 0;
}

void DroppedList::highlight(int index) {
  const int count = itemCount();
  // For example, with 5 items, index 9 becomes 4 and -3 becomes 0; with no items the highlight
  // becomes -1.
  highlighted_ = count ? std::clamp(index, 0, count - 1) : -1;
  if (highlighted_ < 0) return;
  // With 4 rows and `top_` 2, highlighting item 7 scrolls to 4, so that rows 4 to 7 are shown.
  if (highlighted_ < top_)
    scrollTo(highlighted_);
  else if (highlighted_ >= top_ + rows_)
    scrollTo(highlighted_ - rows_ + 1);
}

void DroppedList::clickItem(int index) {
  highlight(index);
  const RECT area = itemsArea();
  // The click lands two pixels inside the row and at its vertical middle; with a height of 16,
  // `top_` 3 and index 5, y is 1 + 2·16 + 8 = 41.
  clickAt(hwnd(), {area.left + 2, area.top + (index - top_) * itemHeight_ + itemHeight_ / 2});
}

LRESULT DroppedList::handle(UINT message, WPARAM wParam, LPARAM lParam) {
  const POINT point = pointFromLParam(lParam);
  // Locked once, so the owner stays alive through `listChose` or `listDismissed` even if their
  // handlers destroy the combo box or this list.
  const auto owner = owner_.lock();
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN: {
      RECT client{};
      GetClientRect(hwnd(), &client);
      if (!contains(client, point)) {
        if (owner) owner->listDismissed();
      } else if (message != WM_RBUTTONDOWN && bar_ && ChildWindowFromPointEx(hwnd(), point, 0) == bar_) {
        barPressed_ = true;
        toBar(message, wParam, point);
      } else if (const int item = itemAt(point); item >= 0) {
        highlighted_ = item;
      }
      return 0;
    }
    case WM_MOUSEMOVE:
      if (barPressed_) {
        toBar(message, wParam, point);
      } else if (const int item = itemAt(point); item >= 0) {
        highlighted_ = item;  // dragged over from the combo box: the item under the mouse
      }
      return 0;
    case WM_LBUTTONUP:
      if (barPressed_) {
        barPressed_ = false;
        toBar(message, wParam, point);
      } else if (const int item = itemAt(point); item >= 0 && owner) {
        owner->listChose(item);
      }
      return 0;
    case WM_VSCROLL:
      scrolled(LOWORD(wParam));
      return 0;
    case WM_CAPTURECHANGED:
      // `lParam` is the window gaining the capture; losing it to any other window dismisses the
      // list.
      if (reinterpret_cast<HWND>(lParam) != hwnd() && owner) owner->listDismissed();
      return 0;
    case WM_CANCELMODE:
      if (owner) owner->listDismissed();
      return 0;
    default:
      return Control::handle(message, wParam, lParam);
  }
}

void DroppedList::paint(HDC hdc, const RECT& client) {
  fillRect(hdc, client, GetSysColor(COLOR_WINDOW));
  frameRect(hdc, client, GetSysColor(COLOR_WINDOWFRAME));
  const auto owner = owner_.lock();
  if (!owner) return;
  const RECT area = itemsArea();
  // The loop stops at the last item or after `rows_` rows, whichever comes first.
  for (int i = top_, y = area.top; i < owner->itemCount() && i < top_ + rows_; ++i, y += itemHeight_) {
    const RECT row{area.left, y, area.right, y + itemHeight_};
    const int saved = SaveDC(hdc);
    // Each row is clipped so the owner's drawing stays inside it; `RestoreDC` removes the clip
    // before the next row.
    IntersectClipRect(hdc, row.left, row.top, row.right, row.bottom);
    owner->drawItem(hdc, i, row, i == highlighted_);
    RestoreDC(hdc, saved);
  }
}

bool DroppedList::dumpItems(std::vector<std::wstring>& lines) const {
  const auto owner = owner_.lock();
  const int count = owner ? owner->itemCount() : 0;
  for (int i = 0; i < count; ++i) lines.push_back(owner->dumpLine(i, i == highlighted_));
  return count > 0;
}

RECT DroppedList::itemsArea() const {
  RECT client{};
  GetClientRect(hwnd(), &client);
  const int right = bar_ ? client.right - 1 - GetSystemMetrics(SM_CXVSCROLL) : client.right - 1;
  // The `max` calls keep the rectangle from turning inverted in a very small window.
  return {1, 1, std::max(1, right), std::max(1, static_cast<int>(client.bottom) - 1)};
}

int DroppedList::itemAt(POINT point) const {
  const RECT area = itemsArea();
  const auto owner = owner_.lock();
  if (!owner || !contains(area, point)) return -1;
  // With `area.top` 1, height 16 and `top_` 3, y 40 gives 3 + 39/16 = 5.
  const int item = top_ + (point.y - area.top) / itemHeight_;
  return item < top_ + rows_ && item < owner->itemCount() ? item : -1;
}

void DroppedList::scrollTo(int top) {
  const int count = itemCount();
  // The top is clamped so the last page stays full: with 10 items and 4 rows, `top_` is at most 6.
  top_ = std::clamp(top, 0, std::max(0, count - rows_));
  if (!bar_) return;
  SCROLLINFO info{
      sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, count - 1), static_cast<UINT>(rows_), top_, 0};
  SendMessageW(bar_, SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&info));
}

void DroppedList::scrolled(WORD code) {
  switch (code) {
    case SB_LINEUP:
      return scrollTo(top_ - 1);
    case SB_LINEDOWN:
      return scrollTo(top_ + 1);
    case SB_PAGEUP:
      return scrollTo(top_ - rows_);
    case SB_PAGEDOWN:
      return scrollTo(top_ + rows_);
    case SB_TOP:
      return scrollTo(0);
    case SB_BOTTOM:
      // The item count is beyond the end on purpose; `scrollTo` clamps it to the last full page.
      return scrollTo(itemCount());
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      SCROLLINFO info{sizeof info, SIF_TRACKPOS, 0, 0, 0, 0, 0};
      SendMessageW(bar_, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(&info));
      return scrollTo(info.nTrackPos);
    }
    default:
      return;
  }
}

void DroppedList::toBar(UINT message, WPARAM wParam, POINT point) const {
  RECT bar{};
  GetWindowRect(bar_, &bar);
  POINT corner{bar.left, bar.top};
  ScreenToClient(hwnd(), &corner);
  // The bar's screen corner, mapped into this window's client area, is subtracted to give the
  // point in the bar's own coordinates.
  SendMessageW(bar_, message, wParam, MAKELPARAM(point.x - corner.x, point.y - corner.y));
}

}  // namespace platform::controls
