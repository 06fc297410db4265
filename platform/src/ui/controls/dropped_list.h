// The list a combo box drops ("ComboLBox"): a top-level pop-up window that
// the combo box makes when it opens and destroys when it closes, owned by the
// combo's top-level window. It shows the combo's items from its first visible
// one, the item the user presses, drags over or moves to with the keys
// highlighted, and a scroll bar (a "ScrollBar" child) when they do not all
// fit. While it is open it holds the mouse capture, so that a press anywhere
// else reaches it and closes it, as on Windows (so does WM_CANCELMODE); the
// combo box keeps the focus and hands it the keys.
#pragma once

#include "control.h"

#include <memory>

namespace platform::controls {

// What the list shows and whom it tells: the combo box that dropped it. The
// list holds it weakly and keeps it alive through each call, so that a
// handler of the combo's notices may destroy the combo box, its dialog or
// the list itself.
class ListOwner {
 public:
  virtual int itemCount() const = 0;
  virtual void drawItem(HDC hdc, int index, const RECT& row, bool highlighted) const = 0;
  // The item's line in a dump of the list.
  virtual std::wstring dumpLine(int index, bool highlighted) const = 0;
  // The user clicked item `index`.
  virtual void listChose(int index) = 0;
  // The user pressed beyond the list, or it lost the mouse capture.
  virtual void listDismissed() = 0;

 protected:
  ~ListOwner() = default;
};

class DroppedList final : public Control {
 public:
  using Control::Control;

  // Shows a list for `owner` at `place` (on the screen), `rows` items of
  // `itemHeight` pixels high inside a one-pixel border, item `highlighted`
  // scrolled into view (none for -1), in `font`; it takes the mouse capture.
  // The window is owned by `ownerWindow`; null when it could not be made.
  static HWND open(std::weak_ptr<ListOwner> owner, HWND ownerWindow, const RECT& place, int rows, int itemHeight,
                   int highlighted, HFONT font);

  int highlighted() const { return highlighted_; }
  int rows() const { return rows_; }
  // Highlights item `index` (kept within the items) and scrolls it into view.
  void highlight(int index);
  // The user clicks item `index`, scrolled into view first.
  void clickItem(int index);

  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam) override;
  void paint(HDC hdc, const RECT& client) override;
  bool dumpItems(std::vector<std::wstring>& lines) const override;

 private:
  // The combo box's items; none once it is gone.
  int itemCount() const;
  // The rows' area: inside the border, left of the scroll bar.
  RECT itemsArea() const;
  // The item under a point of the client area; -1 when there is none.
  int itemAt(POINT point) const;
  void scrollTo(int top);
  void scrolled(WORD code);
  // A mouse message handed on to the scroll bar, at its own coordinates.
  void toBar(UINT message, WPARAM wParam, POINT point) const;

  std::weak_ptr<ListOwner> owner_;
  HWND bar_ = nullptr;
  int rows_ = 1;
  int itemHeight_ = 1;
  int top_ = 0;
  int highlighted_ = -1;
  bool barPressed_ = false;  // the press went to the scroll bar: so do the moves and the release
};

}  // namespace platform::controls
