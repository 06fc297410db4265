// "ListBox" and "ComboBox": items with texts and data, sorted or not, one
// selection (or several in a multiple-selection list box). A program's
// selection changes are silent; the user's send LBN_SELCHANGE/CBN_SELCHANGE.
// A combo box drops its items in a list of their own (dropped_list.h): the
// user's choice there sends CBN_SELCHANGE and CBN_SELENDOK, a list closed
// without one CBN_SELENDCANCEL, and then CBN_CLOSEUP.
#include "dropped_list.h"

#include "../ui_internal.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace platform::controls {
namespace {

struct ListItem {
  std::wstring text;
  LPARAM data = 0;
  bool selected = false;  // multiple-selection list boxes only
};

// The item messages list and combo boxes share, under their own numbers.
struct ItemMessages {
  UINT add, insert, remove, reset, count, getCurrent, setCurrent, getText, getTextLength, getData, setData, find,
      findExact, select;
  LRESULT error;
};
constexpr ItemMessages kListBoxMessages{LB_ADDSTRING,       LB_INSERTSTRING, LB_DELETESTRING, LB_RESETCONTENT,
                                        LB_GETCOUNT,        LB_GETCURSEL,    LB_SETCURSEL,    LB_GETTEXT,
                                        LB_GETTEXTLEN,      LB_GETITEMDATA,  LB_SETITEMDATA,  LB_FINDSTRING,
                                        LB_FINDSTRINGEXACT, LB_SELECTSTRING, LB_ERR};
constexpr ItemMessages kComboBoxMessages{CB_ADDSTRING,       CB_INSERTSTRING, CB_DELETESTRING, CB_RESETCONTENT,
                                         CB_GETCOUNT,        CB_GETCURSEL,    CB_SETCURSEL,    CB_GETLBTEXT,
                                         CB_GETLBTEXTLEN,    CB_GETITEMDATA,  CB_SETITEMDATA,  CB_FINDSTRING,
                                         CB_FINDSTRINGEXACT, CB_SELECTSTRING, CB_ERR};

// The items and the current one, with the messages on them; a list box and
// a combo box add what differs (selection display, edit field, notices).
class ItemControl : public Control {
 public:
  ItemControl(HWND hwnd, const ItemMessages& messages) : Control(hwnd), messages_(messages) {}

  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam) override {
    const ItemMessages& m = messages_;
    const int index = static_cast<int>(static_cast<INT_PTR>(wParam));
    if (message == m.add || message == m.insert) {
      ListItem item;
      if (hasStrings())
        item.text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"";
      else
        item.data = lParam;
      return message == m.add ? add(std::move(item)) : insert(index, std::move(item));
    }
    if (message == m.remove) {
      if (!valid(index)) return m.error;
      items_.erase(items_.begin() + index);
      if (current_ == index)
        setCurrent(-1);
      else if (current_ > index)
        --current_;
      return static_cast<LRESULT>(items_.size());
    }
    if (message == m.reset) {
      items_.clear();
      setCurrent(-1);
      return 0;
    }
    if (message == m.count) return static_cast<LRESULT>(items_.size());
    if (message == m.getCurrent) return current_;
    if (message == m.setCurrent) {
      if (index != -1 && !valid(index)) return m.error;
      setCurrent(index);
      return index == -1 ? m.error : index;
    }
    if (message == m.getText) {
      if (!valid(index)) return m.error;
      const std::wstring& text = items_[index].text;
      if (auto* out = reinterpret_cast<LPWSTR>(lParam)) {
        text.copy(out, text.size());
        out[text.size()] = L'\0';
      }
      return static_cast<LRESULT>(text.size());
    }
    if (message == m.getTextLength) return valid(index) ? static_cast<LRESULT>(items_[index].text.size()) : m.error;
    if (message == m.getData) return valid(index) ? items_[index].data : m.error;
    if (message == m.setData) {
      if (!valid(index)) return m.error;
      items_[index].data = lParam;
      return TRUE;
    }
    if (message == m.find || message == m.findExact || message == m.select) {
      const int found = find(index, lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"", message == m.findExact);
      if (message == m.select && found >= 0) setCurrent(found);
      return found < 0 ? m.error : found;
    }
    return Control::handle(message, wParam, lParam);
  }

  bool dumpItems(std::vector<std::wstring>& lines) const override {
    for (std::size_t i = 0; i < items_.size(); ++i) {
      lines.push_back(itemLine(static_cast<int>(i), items_[i].text, items_[i].data, isSelected(static_cast<int>(i))));
    }
    return !items_.empty();
  }

 protected:
  virtual bool sorted() const = 0;
  virtual bool hasStrings() const = 0;
  // Makes `index` (-1: none) the current item, silently.
  virtual void setCurrent(int index) { current_ = index; }
  virtual bool isSelected(int index) const { return index == current_; }

  bool valid(int index) const { return index >= 0 && index < static_cast<int>(items_.size()); }
  int count() const { return static_cast<int>(items_.size()); }

  // The first item at or after `after` + 1 (wrapping round) whose text starts
  // with `text` (equals it, when `exact`), case-insensitively.
  int find(int after, std::wstring_view text, bool exact) const {
    const int n = count();
    const int start = (after < -1 || after >= n) ? 0 : after + 1;
    for (int k = 0; k < n; ++k) {
      const int i = (start + k) % n;
      const std::wstring& t = items_[i].text;
      if (exact ? compareText(t, text) == 0 : startsWithText(t, text)) return i;
    }
    return -1;
  }

  std::vector<ListItem> items_;
  int current_ = -1;

 private:
  // Adds at the sorted place (case-insensitive, after equal texts) or at the
  // end.
  int add(ListItem item) {
    int at = count();
    if (sorted()) {
      auto it = std::upper_bound(
          items_.begin(), items_.end(), item.text,
          [](const std::wstring& text, const ListItem& other) { return compareText(text, other.text) < 0; });
      at = static_cast<int>(it - items_.begin());
    }
    return insert(at, std::move(item));
  }

  int insert(int index, ListItem item) {
    if (index == -1) index = count();
    if (index < 0 || index > count()) return messages_.error;
    items_.insert(items_.begin() + index, std::move(item));
    if (current_ >= index) ++current_;
    return index;
  }

  const ItemMessages& messages_;
};

bool multipleSelection(DWORD style) { return style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL); }

class ListBox final : public ItemControl {
 public:
  explicit ListBox(HWND hwnd) : ItemControl(hwnd, kListBoxMessages) {}

  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam) override {
    const int index = static_cast<int>(static_cast<INT_PTR>(lParam));
    switch (message) {
      case LB_SETCURSEL:
        if (multipleSelection(style())) return LB_ERR;
        break;
      case LB_SETSEL:
        if (!multipleSelection(style()) || (index != -1 && !valid(index))) return LB_ERR;
        for (int i = 0; i < count(); ++i) {
          if (index == -1 || i == index) items_[i].selected = wParam != 0;
        }
        if (index != -1) current_ = index;
        return LB_OKAY;
      case LB_GETSEL: {
        const int i = static_cast<int>(static_cast<INT_PTR>(wParam));
        return valid(i) ? (isSelected(i) ? 1 : 0) : LB_ERR;
      }
      case LB_GETSELCOUNT:
        if (!multipleSelection(style())) return LB_ERR;
        return std::count_if(items_.begin(), items_.end(), [](const ListItem& it) { return it.selected; });
      case LB_GETSELITEMS: {
        if (!multipleSelection(style())) return LB_ERR;
        int* out = reinterpret_cast<int*>(lParam);
        int n = 0;
        for (int i = 0; i < count() && n < static_cast<int>(wParam); ++i) {
          if (items_[i].selected && out) out[n++] = i;
        }
        return n;
      }
      case LB_GETTOPINDEX:
        return top_;
      case LB_SETTOPINDEX:
        if (!valid(static_cast<int>(wParam))) return LB_ERR;
        top_ = static_cast<int>(wParam);
        return LB_OKAY;
      case LB_GETHORIZONTALEXTENT:
        return extent_;
      case LB_SETHORIZONTALEXTENT:
        extent_ = static_cast<int>(wParam);
        return 0;
      case LB_GETITEMHEIGHT:
        return itemHeight();
      case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK: {
        SetFocus(hwnd());
        const int y = pointFromLParam(lParam).y - frameWidth(hwnd());
        const int i = top_ + y / std::max(1, itemHeight());
        if (y < 0 || !valid(i)) return 0;
        if (message == WM_LBUTTONDBLCLK) {
          if (style() & LBS_NOTIFY) command(LBN_DBLCLK);
        } else {
          userSelect(i);
        }
        return 0;
      }
      case WM_KEYDOWN: {
        if (multipleSelection(style()) || items_.empty()) return 0;
        int i = current_;
        if (wParam == VK_UP)
          i = std::max(0, current_ - 1);
        else if (wParam == VK_DOWN)
          i = std::min(count() - 1, current_ + 1);
        else if (wParam == VK_HOME)
          i = 0;
        else if (wParam == VK_END)
          i = count() - 1;
        else
          return 0;
        userSelect(i);
        return 0;
      }
      default:
        break;
    }
    return ItemControl::handle(message, wParam, lParam);
  }

  // The user clicks the item, scrolled into view.
  bool choose(int index) override {
    if (!valid(index)) return false;
    scrollTo(index);
    const int height = std::max(1, itemHeight());
    clickAt(hwnd(), {5, frameWidth(hwnd()) + (index - top_) * height + height / 2});
    return multipleSelection(style()) || current_ == index;
  }

  void focusChanged() override { command(focused() ? LBN_SETFOCUS : LBN_KILLFOCUS); }

  void paint(HDC hdc, const RECT& client) override {
    SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
    FillRect(hdc, &client, backgroundBrush(hwnd(), hdc, WM_CTLCOLORLISTBOX, COLOR_WINDOW));
    RECT area = client;
    if (frameWidth(hwnd())) {
      area = drawSunkenFrame(hdc, client);
    }
    const int height = itemHeight();
    const bool enabled = IsWindowEnabled(hwnd());
    for (int i = top_, y = area.top; i < count() && y < area.bottom; ++i, y += height) {
      RECT row{area.left, y, area.right, y + height};
      if (style() & LBS_OWNERDRAWFIXED) {
        UINT state = isSelected(i) ? ODS_SELECTED : 0;
        if (focused() && i == current_) state |= ODS_FOCUS;
        drawOwnerItem(hwnd(), ODT_LISTBOX, i, state, hdc, row, items_[i].data);
        continue;
      }
      drawItemRow(hdc, row, items_[i].text, isSelected(i), enabled);
      if (focused() && i == current_) DrawFocusRect(hdc, &row);
    }
  }

 protected:
  bool sorted() const override { return style() & LBS_SORT; }
  bool hasStrings() const override { return !(style() & LBS_OWNERDRAWFIXED) || (style() & LBS_HASSTRINGS); }
  bool isSelected(int index) const override {
    return multipleSelection(style()) ? valid(index) && items_[index].selected : index == current_;
  }

 private:
  int itemHeight() const { return fontHeight(font()); }

  void userSelect(int index) {
    if (style() & LBS_MULTIPLESEL) {
      items_[index].selected = !items_[index].selected;
    } else if (style() & LBS_EXTENDEDSEL) {
      for (int i = 0; i < count(); ++i) items_[i].selected = i == index;
    }
    current_ = index;
    scrollTo(index);
    if (style() & LBS_NOTIFY) command(LBN_SELCHANGE);
  }

  void scrollTo(int index) {
    const int visible = visibleRows();
    if (index < top_)
      top_ = index;
    else if (index >= top_ + visible)
      top_ = index - visible + 1;
  }

  int visibleRows() const {
    RECT r{};
    GetClientRect(hwnd(), &r);
    return std::max(1, static_cast<int>(r.bottom / std::max(1, itemHeight())));
  }

  int top_ = 0;
  int extent_ = 0;
};

class ComboBox final : public ItemControl, private ListOwner {
 public:
  explicit ComboBox(HWND hwnd) : ItemControl(hwnd, kComboBoxMessages) {}

  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
      case WM_CREATE:
        create();
        created_ = true;
        return 0;
      case WM_DESTROY:
        if (list_) DestroyWindow(std::exchange(list_, nullptr));
        return 0;
      case WM_SIZE:
        // A height given by a move is the height with the list dropped.
        if (created_ && (style() & 3) != CBS_SIMPLE && HIWORD(lParam) != fieldHeight()) {
          droppedHeight_ = HIWORD(lParam);
          fitHeight();
          return 0;
        }
        placeEdit();
        return 0;
      case WM_SETFONT:
        if (edit_) SendMessageW(edit_, WM_SETFONT, wParam, lParam);
        if (!(style() & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE))) {
          itemHeight_ = fontHeight(font());
          fitHeight();
        }
        return 0;
      case WM_COMMAND:
        if (edit_ && reinterpret_cast<HWND>(lParam) == edit_) editNotice(HIWORD(wParam));
        return 0;
      case WM_SETTEXT:
        if (edit_) return setEditText(lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"");
        if (int found = find(-1, lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"", true); found >= 0) {
          setCurrent(found);
          return TRUE;
        }
        return CB_ERR;
      case WM_GETTEXT:
        if (edit_) return SendMessageW(edit_, message, wParam, lParam);
        return copyText(valid(current_) ? items_[current_].text : L"", reinterpret_cast<LPWSTR>(lParam),
                        static_cast<int>(wParam));
      case WM_GETTEXTLENGTH:
        if (edit_) return SendMessageW(edit_, message, wParam, lParam);
        return valid(current_) ? static_cast<LRESULT>(items_[current_].text.size()) : 0;
      case CB_LIMITTEXT:
        if (edit_) SendMessageW(edit_, EM_LIMITTEXT, wParam, 0);
        return TRUE;
      case CB_GETEDITSEL:
        return edit_ ? SendMessageW(edit_, EM_GETSEL, wParam, lParam) : CB_ERR;
      case CB_SETEDITSEL:
        if (!edit_) return CB_ERR;
        SendMessageW(edit_, EM_SETSEL, static_cast<WPARAM>(static_cast<SHORT>(LOWORD(lParam))),
                     static_cast<SHORT>(HIWORD(lParam)));
        return TRUE;
      case CB_SHOWDROPDOWN:
        if (wParam)
          drop();
        else
          closeList(Ending::Quietly);
        return TRUE;
      case CB_GETDROPPEDSTATE:
        return list_ != nullptr;
      case CB_GETDROPPEDWIDTH:
        return droppedWidth_;
      case CB_SETDROPPEDWIDTH:
        droppedWidth_ = static_cast<int>(wParam);
        return droppedWidth_;
      case CB_GETITEMHEIGHT:
        return itemHeight_;
      case CB_SETITEMHEIGHT:
        itemHeight_ = static_cast<int>(lParam);
        return 0;
      case CB_GETHORIZONTALEXTENT:
        return extent_;
      case CB_SETHORIZONTALEXTENT:
        extent_ = static_cast<int>(wParam);
        return 0;
      case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS |
               (listTakes(reinterpret_cast<const MSG*>(lParam)) ? DLGC_WANTMESSAGE : 0);
      case WM_LBUTTONDOWN:
        if (list_)
          closeList(Ending::Cancelled);
        else if (takeFocus())
          drop();
        return 0;
      case WM_KEYDOWN:
        keyDown(wParam);
        return 0;
      case WM_SYSKEYDOWN:
        if (wParam == VK_DOWN || wParam == VK_UP) {
          toggle();
          return 0;
        }
        return ItemControl::handle(message, wParam, lParam);
      case WM_CHAR:
        // A drop-down list moves to the next item that starts with the letter.
        if (!edit_ && wParam >= L' ') {
          const auto list = dropped();
          const int found =
              find(list ? list->highlighted() : current_, std::wstring(1, static_cast<wchar_t>(wParam)), false);
          if (found >= 0 && list)
            list->highlight(found);
          else if (found >= 0)
            userSelect(found);
        }
        return 0;
      default:
        return ItemControl::handle(message, wParam, lParam);
    }
  }

  // The user opens the list and clicks the item, which closes it.
  bool choose(int index) override {
    if (!valid(index)) return false;
    if ((style() & 3) == CBS_SIMPLE) {
      setCurrent(index);
      command(CBN_SELCHANGE);
      command(CBN_SELENDOK);
      return true;
    }
    if (!takeFocus()) return false;
    drop();
    const auto list = dropped();
    if (!list) return false;
    list->clickItem(index);
    return true;
  }

  void focusChanged() override {
    if (edit_) {
      if (focused()) SetFocus(edit_);  // the edit field reports the focus (CBN_SETFOCUS)
      return;
    }
    if (!focused()) closeList(Ending::Cancelled);
    command(focused() ? CBN_SETFOCUS : CBN_KILLFOCUS);
  }

  void paint(HDC hdc, const RECT& client) override {
    const bool enabled = IsWindowEnabled(hwnd());
    SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
    FillRect(hdc, &client, backgroundBrush(hwnd(), hdc, WM_CTLCOLOREDIT, enabled ? COLOR_WINDOW : COLOR_BTNFACE));
    const RECT inner = drawSunkenFrame(hdc, client);
    const int button = std::min<int>(17, inner.right - inner.left);
    drawArrowButton(hdc, {inner.right - button, inner.top, inner.right, inner.bottom}, Arrow::Down, list_ != nullptr,
                    enabled);
    if (edit_) return;  // the edit field draws the text
    const RECT field{inner.left + 1, inner.top + 1, inner.right - button - 1, inner.bottom - 1};
    if (ownerDrawn()) {
      UINT state = ODS_COMBOBOXEDIT;
      if (focused()) state |= ODS_SELECTED | ODS_FOCUS;
      if (!enabled) state |= ODS_DISABLED;
      drawOwnerItem(hwnd(), ODT_COMBOBOX, current_, state, hdc, field, valid(current_) ? items_[current_].data : 0);
      return;
    }
    drawItemRow(hdc, field, valid(current_) ? std::wstring_view(items_[current_].text) : std::wstring_view(), focused(),
                enabled);
    if (focused()) DrawFocusRect(hdc, &field);
  }

 protected:
  bool sorted() const override { return style() & CBS_SORT; }
  bool hasStrings() const override { return !ownerDrawn() || (style() & CBS_HASSTRINGS); }
  // The edit field shows the current item; a drop-down list keeps it as its
  // window text, for dumps.
  void setCurrent(int index) override {
    current_ = index;
    const std::wstring text = valid(index) ? items_[index].text : L"";
    if (edit_)
      setEditText(text);
    else
      DefWindowProcW(hwnd(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }

 private:
  // How the dropped list closes: with the user's choice, without it (Escape,
  // a press elsewhere, the focus gone), or by the program (CB_SHOWDROPDOWN).
  enum class Ending { Chosen, Cancelled, Quietly };

  bool ownerDrawn() const { return style() & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE); }
  bool hasFocus() const { return GetFocus() == hwnd() || (edit_ && GetFocus() == edit_); }
  // A click gives the combo box the focus; false when the window that had it
  // took it back (a field that refuses to be left), and then no list drops.
  bool takeFocus() {
    if (!hasFocus()) SetFocus(hwnd());
    return hasFocus();
  }

  // The window is as tall as its selection field; the template's height is
  // its height with the list dropped (see fitHeight). A drop-down combo box
  // gets its edit field, child 1001.
  void create() {
    itemHeight_ = fontHeight(font());
    if (ownerDrawn()) {
      MEASUREITEMSTRUCT measure{
          ODT_COMBOBOX, static_cast<UINT>(GetDlgCtrlID(hwnd())), 0, 0, static_cast<UINT>(itemHeight_), 0};
      if (HWND parent = GetParent(hwnd())) {
        SendMessageW(parent, WM_MEASUREITEM, measure.CtlID, reinterpret_cast<LPARAM>(&measure));
      }
      itemHeight_ = static_cast<int>(measure.itemHeight);
    }
    RECT r{};
    GetClientRect(hwnd(), &r);
    droppedWidth_ = r.right;
    droppedHeight_ = r.bottom;
    fitHeight();
    const DWORD type = style() & 3;
    if (type == CBS_DROPDOWN || type == CBS_SIMPLE) {
      DWORD editStyle = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL;
      if (style() & CBS_UPPERCASE) editStyle |= ES_UPPERCASE;
      if (style() & CBS_LOWERCASE) editStyle |= ES_LOWERCASE;
      edit_ = CreateWindowExW(0, L"Edit", L"", editStyle, 0, 0, 0, 0, hwnd(),
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(COMBOBOX_EDIT_ID)), nullptr, nullptr);
      placeEdit();
    }
  }

  // The selection field is one item high, with the edges.
  int fieldHeight() const { return itemHeight_ + 8; }

  // As on Windows, the height a drop-down combo box is given (by its
  // template, CreateWindowEx or a move) is its height with the list
  // dropped (droppedHeight_): the window keeps its field's height, and the
  // list is what remains of the given height. A simple combo box shows its
  // list inside.
  void fitHeight() {
    if ((style() & 3) == CBS_SIMPLE) return;
    RECT r{};
    GetClientRect(hwnd(), &r);
    SetWindowPos(hwnd(), nullptr, 0, 0, r.right, fieldHeight(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  void placeEdit() {
    if (!edit_) return;
    RECT r{};
    GetClientRect(hwnd(), &r);
    MoveWindow(edit_, 3, 3, std::max<int>(0, r.right - 3 - 17 - 3), std::max<int>(0, r.bottom - 6), TRUE);
  }

  // The edit field's notices, as the combo box's own: only the user's
  // editing is an edit change.
  void editNotice(WORD code) {
    switch (code) {
      case EN_CHANGE:
        if (!settingEdit_) command(CBN_EDITCHANGE);
        break;
      case EN_UPDATE:
        if (!settingEdit_) command(CBN_EDITUPDATE);
        break;
      case EN_SETFOCUS:
        command(CBN_SETFOCUS);
        break;
      case EN_KILLFOCUS:
        closeList(Ending::Cancelled);
        command(CBN_KILLFOCUS);
        break;
      default:
        break;
    }
  }

  LRESULT setEditText(const std::wstring& text) {
    settingEdit_ = true;
    const LRESULT ok = SendMessageW(edit_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    settingEdit_ = false;
    return ok;
  }

  // ---- The dropped list ----

  std::shared_ptr<DroppedList> dropped() const { return list_ ? windowStateAs<DroppedList>(list_) : nullptr; }

  // While the list is open, Enter and Escape are its keys, not the dialog's.
  bool listTakes(const MSG* msg) const {
    return list_ && msg && msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE);
  }

  // Tells the parent (which may change the items or the dropped width), then
  // drops the list below the combo box, or above it where the screen ends,
  // as wide as the combo box or the dropped width, whichever is more.
  // A CB_SHOWDROPDOWN from the CBN_DROPDOWN handler finds the drop under
  // way and leaves it to go on.
  void drop() {
    if (list_ || dropping_ || (style() & 3) == CBS_SIMPLE) return;
    dropping_ = true;
    command(CBN_DROPDOWN);
    dropping_ = false;
    if (list_ || !IsWindow(hwnd())) return;
    RECT r{};
    GetClientRect(hwnd(), &r);
    const POINT corner = ui::detail::shownOnScreen(hwnd(), {0, 0});
    const RECT anchor{corner.x, corner.y, corner.x + r.right, corner.y + r.bottom};
    const int width = std::max<int>(r.right, droppedWidth_);
    const int height = std::max(1, itemHeight_);
    constexpr int kBorders = 2;
    int rows = std::clamp(count(), 1, std::max(1, (droppedHeight_ - fieldHeight() - kBorders) / height));
    RECT place = ui::detail::dropDownPlace(anchor, {width, rows * height + kBorders});
    if (const int room = (place.bottom - place.top - kBorders) / height; room < rows) {
      rows = std::max(1, room);
      place = ui::detail::dropDownPlace(anchor, {width, rows * height + kBorders});
    }
    const std::shared_ptr<ListOwner> self(windowStateAs<ComboBox>(hwnd()), this);
    list_ = DroppedList::open(self, GetAncestor(hwnd(), GA_ROOT), place, rows, height, current_, font());
  }

  void closeList(Ending ending, int chosen = -1) {
    if (!list_) return;
    const HWND list = std::exchange(list_, nullptr);
    if (GetCapture() == list) ReleaseCapture();
    DestroyWindow(list);
    if (ending == Ending::Chosen) {
      setCurrent(chosen);
      command(CBN_SELCHANGE);
      command(CBN_SELENDOK);
    } else if (ending == Ending::Cancelled) {
      command(CBN_SELENDCANCEL);
    }
    command(CBN_CLOSEUP);
  }

  // F4 and Alt+Down or Alt+Up: an open list closes with the item moved to,
  // when it is another than the current one.
  void toggle() {
    const auto list = dropped();
    if (!list) return drop();
    const int item = list->highlighted();
    if (valid(item) && item != current_)
      closeList(Ending::Chosen, item);
    else
      closeList(Ending::Cancelled);
  }

  void keyDown(WPARAM key) {
    if (key == VK_F4) return toggle();
    const auto list = dropped();
    if (!list) {
      if (items_.empty()) return;
      if (key == VK_UP) userSelect(std::max(0, current_ - 1));
      if (key == VK_DOWN) userSelect(std::min(count() - 1, current_ + 1));
      return;
    }
    const int item = list->highlighted();
    switch (key) {
      case VK_RETURN:
        return valid(item) ? closeList(Ending::Chosen, item) : closeList(Ending::Cancelled);
      case VK_ESCAPE:
        return closeList(Ending::Cancelled);
      case VK_UP:
        return list->highlight(item - 1);
      case VK_DOWN:
        return list->highlight(item + 1);
      case VK_PRIOR:
        return list->highlight(item - list->rows());
      case VK_NEXT:
        return list->highlight(item + list->rows());
      case VK_HOME:
        return list->highlight(0);
      case VK_END:
        return list->highlight(count() - 1);
      default:
        return;
    }
  }

  void userSelect(int index) {
    setCurrent(index);
    command(CBN_SELCHANGE);
  }

  // What the list asks of its combo box.
  int itemCount() const override { return count(); }
  void drawItem(HDC hdc, int index, const RECT& row, bool highlighted) const override {
    if (ownerDrawn())
      drawOwnerItem(hwnd(), ODT_COMBOBOX, index, highlighted ? ODS_SELECTED | ODS_FOCUS : 0, hdc, row,
                    items_[index].data);
    else
      drawItemRow(hdc, row, items_[index].text, highlighted, true);
  }
  std::wstring dumpLine(int index, bool highlighted) const override {
    return itemLine(index, items_[index].text, items_[index].data, highlighted);
  }
  void listChose(int index) override {
    if (valid(index))
      closeList(Ending::Chosen, index);
    else
      closeList(Ending::Cancelled);
  }
  void listDismissed() override { closeList(Ending::Cancelled); }

  HWND edit_ = nullptr;
  HWND list_ = nullptr;  // the dropped list, while it is open
  bool settingEdit_ = false;
  bool dropping_ = false;  // CBN_DROPDOWN is being sent
  int droppedWidth_ = 0;
  int droppedHeight_ = 0;  // the window's height with the list dropped
  bool created_ = false;
  int itemHeight_ = 0;
  int extent_ = 0;
};

}  // namespace

std::vector<ClassEntry> listClasses() {
  return {{L"ListBox", controlProc<ListBox>},
          {L"ComboBox", controlProc<ComboBox>},
          {L"ComboLBox", controlProc<DroppedList>}};
}

}  // namespace platform::controls
