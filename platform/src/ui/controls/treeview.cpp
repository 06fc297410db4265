// "SysTreeView32": items in a hierarchy with pictures, expansion, the
// selection (caret) and the drop highlight.
//
// The selection notices (TVN_SELCHANGING, which may refuse, and
// TVN_SELCHANGED) come for the user's choices and for a program's
// TVM_SELECTITEM of the caret, as in Windows, and when deleting the selected
// item moves the selection to a neighbour. Emptying the whole tree is silent,
// so that a program rebuilding its tree does not hear a choice nobody made.
// Expansion notices come for the user's expansion only.
#include "control.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <utility>

namespace platform::controls {
namespace {

// One item. Only root_ has no parent. Children are owned through unique_ptr, so removing a node
// from its parent's list frees its whole subtree. handle is its key in the tree's map.
struct Node {
  std::wstring text;
  int image = 0;
  int selectedImage = 0;
  LPARAM data = 0;
  UINT state = 0;         // TVIS_EXPANDED, TVIS_BOLD, state images; selection is the tree's
  int childrenFlag = -1;  // cChildren as given; -1: from the children
  Node* parent = nullptr;
  std::vector<std::unique_ptr<Node>> children;
  HTREEITEM handle = nullptr;
};

// root_ is a hidden node whose children are the top-level items. nodes_ maps every live item's
// handle to its node, root excluded. caret_, drop_ and top_ point into the tree, so forget() must
// clear them before a node is freed. The list of shown rows is rebuilt from the tree on each use.
class TreeView final : public Control {
 public:
  explicit TreeView(HWND hwnd) : Control(hwnd) { root_.state = TVIS_EXPANDED; }

  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam) override {
    const auto item = reinterpret_cast<HTREEITEM>(lParam);
    switch (message) {
      case TVM_INSERTITEMW:
        return reinterpret_cast<LRESULT>(insert(reinterpret_cast<const TVINSERTSTRUCTW*>(lParam)));
      case TVM_DELETEITEM:
        // A null item or TVI_ROOT empties the whole tree through clear(), which sends no selection
        // notices.
        if (!item || item == TVI_ROOT) {
          clear();
          return TRUE;
        }
        if (Node* node = find(item)) {
          // erase() may first move the selection to a neighbour, sending the selection notices.
          erase(node);
          return TRUE;
        }
        return FALSE;
      case TVM_EXPAND: {
        Node* node = find(item);
        // TVM_EXPAND changes the state silently, without the expansion notices. It fails for items
        // that hasChildren() says have no children.
        if (!node || !hasChildren(*node)) return FALSE;
        setExpanded(*node, expansionAfter(*node, static_cast<UINT>(wParam)));
        return TRUE;
      }
      case TVM_GETNEXTITEM: {
        // An unknown or null item becomes a null node, so relations that need an item return null.
        // Root, caret, drop, first-visible, last-visible and child relations still work.
        const Node* node = next(find(item), static_cast<UINT>(wParam));
        return reinterpret_cast<LRESULT>(node ? node->handle : nullptr);
      }
      case TVM_SELECTITEM:
        return select(static_cast<UINT>(wParam), item);
      case TVM_GETITEMW:
        return getItem(reinterpret_cast<TVITEMW*>(lParam));
      case TVM_SETITEMW:
        return setItem(reinterpret_cast<const TVITEMW*>(lParam));
      case TVM_GETITEMSTATE: {
        const Node* node = find(reinterpret_cast<HTREEITEM>(wParam));
        // Here the item comes in wParam and the mask in lParam. The result includes the selection
        // and drop bits merged by stateOf().
        return node ? stateOf(*node) & static_cast<UINT>(lParam) : 0;
      }
      case TVM_GETCOUNT:
        // Counts every item, hidden ones under collapsed parents included, but not root_.
        return static_cast<LRESULT>(nodes_.size());
      case TVM_GETVISIBLECOUNT:
        return rowsPerPage();
      case TVM_SETIMAGELIST: {
        // Only TVSIL_STATE picks the state-image list; any other value picks the normal one.
        const bool state = wParam == static_cast<WPARAM>(TVSIL_STATE);
        HIMAGELIST& slot = state ? stateImages_ : images_;
        return reinterpret_cast<LRESULT>(std::exchange(slot, reinterpret_cast<HIMAGELIST>(lParam)));
      }
      case TVM_GETIMAGELIST:
        return reinterpret_cast<LRESULT>(wParam == static_cast<WPARAM>(TVSIL_STATE) ? stateImages_ : images_);
      case TVM_ENSUREVISIBLE: {
        Node* node = find(item);
        if (!node) return FALSE;
        ensureVisible(*node);
        return TRUE;
      }
      case TVM_GETITEMRECT: {
        auto* rect = reinterpret_cast<RECT*>(lParam);
        HTREEITEM asked = nullptr;  // the caller puts the item in the rectangle
        // The handle is copied out of the first bytes of the RECT. The item must currently be
        // shown, or the result is FALSE; a nonzero wParam asks for the text part only.
        if (rect) std::memcpy(&asked, rect, sizeof asked);
        const Node* node = rect ? find(asked) : nullptr;
        const std::vector<Node*> rows = visibleRows();
        const auto at = std::find(rows.begin(), rows.end(), node);
        if (!node || at == rows.end()) return FALSE;
        *rect = rowRect(static_cast<int>(at - rows.begin()), *node, wParam != 0);
        return TRUE;
      }
      case TVM_HITTEST: {
        auto* info = reinterpret_cast<TVHITTESTINFO*>(lParam);
        if (!info) return 0;
        const auto [node, flags] = hitTest(info->pt);
        info->hItem = node ? node->handle : nullptr;
        info->flags = flags;
        return reinterpret_cast<LRESULT>(info->hItem);
      }
      case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN: {
        SetFocus(hwnd());
        const auto [node, flags] = hitTest(pointFromLParam(lParam));
        // A left click on the button only toggles expansion and does not move the caret. A right
        // click never moves the caret.
        if (node && (flags & TVHT_ONITEMBUTTON) && message == WM_LBUTTONDOWN) {
          userExpand(*node, TVE_TOGGLE);
          return 0;
        }
        if (node && message == WM_LBUTTONDOWN) changeCaret(node, TVC_BYMOUSE);
        // The next button-up sends NM_CLICK for the left button or NM_RCLICK for the right, but
        // only after a press inside this control.
        pressed_ = true;
        return 0;
      }
      case WM_LBUTTONUP:
      case WM_RBUTTONUP:
        if (pressed_) {
          pressed_ = false;
          NMHDR header{};
          notify(message == WM_LBUTTONUP ? NM_CLICK : NM_RCLICK, header);
        }
        return 0;
      case WM_LBUTTONDBLCLK: {
        NMHDR header{};
        // A nonzero reply to NM_DBLCLK stops the default toggle.
        if (notify(NM_DBLCLK, header)) return 0;
        const auto [node, flags] = hitTest(pointFromLParam(lParam));
        // Only a double-click on the item's own area toggles, and only for items with children.
        if (node && (flags & TVHT_ONITEM) && hasChildren(*node)) userExpand(*node, TVE_TOGGLE);
        return 0;
      }
      case WM_KEYDOWN:
        keyDown(static_cast<WORD>(wParam));
        return 0;
      default:
        return Control::handle(message, wParam, lParam);
    }
  }

  // The user clicks the `index`-th item shown, counted from the top.
  bool choose(int index) override {
    // The index counts all shown rows from the first, not from top_. The row is scrolled into view
    // before its label centre is clicked, and the result is true only if the caret moved there.
    const std::vector<Node*> rows = visibleRows();
    if (index < 0 || index >= static_cast<int>(rows.size())) return false;
    Node* node = rows[static_cast<std::size_t>(index)];
    ensureVisible(*node);
    const RECT label = rowRect(index, *node, true);
    clickAt(hwnd(), {(label.left + label.right) / 2, (label.top + label.bottom) / 2});
    return caret_ == node;
  }

  void focusChanged() override {
    NMHDR header{};
    // The parent hears of focus gained or lost on every focus change.
    notify(focused() ? NM_SETFOCUS : NM_KILLFOCUS, header);
  }

  bool dumpItems(std::vector<std::wstring>& lines) const override {
    const std::vector<Node*> rows = visibleRows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const Node& node = *rows[i];
      std::wstring line = itemLine(static_cast<int>(i), node.text, node.data, &node == caret_);
      // Top-level items are level 0.
      line += L" (level " + std::to_wstring(level(node)) + L")";
      if (hasChildren(node)) line += (node.state & TVIS_EXPANDED) ? L" expanded" : L" collapsed";
      if (&node == drop_) line += L" drop-highlighted";
      lines.push_back(line);
    }
    return !rows.empty();
  }

  void paint(HDC hdc, const RECT& client) override {
    fillRect(hdc, client, GetSysColor(COLOR_WINDOW));
    RECT area = client;
    // When the window has a frame, a sunken frame is drawn and rows are clipped to the area inside
    // it.
    if (frameWidth(hwnd())) {
      area = drawSunkenFrame(hdc, client);
    }
    const std::vector<Node*> rows = visibleRows();
    const bool enabled = IsWindowEnabled(hwnd());
    int imageWidth = 0, imageHeight = 0;
    if (images_) ImageList_GetIconSize(images_, &imageWidth, &imageHeight);
    // Painting starts at top_'s row and stops at the first row whose top lies past the bottom of
    // the area.
    for (int i = firstShown(rows); i < static_cast<int>(rows.size()); ++i) {
      const Node& node = *rows[static_cast<std::size_t>(i)];
      const RECT row = rowRect(i, node, true);
      if (row.top >= area.bottom) break;
      // indent is the left edge of the picture column: the text's left edge minus the picture
      // width and its 3-pixel gap.
      const int indent = row.left - imageWidth - (images_ ? 3 : 0);
      // A 9-by-9 box sits half an indent left of the picture column, with cx = indent - 9. It
      // always has a horizontal stroke, and a vertical one turns it into a plus while the item is
      // collapsed. Top-level items get a box only with TVS_LINESATROOT.
      if ((style() & TVS_HASBUTTONS) && hasChildren(node) && (node.parent != &root_ || (style() & TVS_LINESATROOT))) {
        const int cx = indent - kIndent / 2, cy = (row.top + row.bottom) / 2;
        const RECT box{cx - 4, cy - 4, cx + 5, cy + 5};
        fillRect(hdc, box, GetSysColor(COLOR_WINDOW));
        frameRect(hdc, box, GetSysColor(COLOR_BTNSHADOW));
        drawLine(hdc, cx - 2, cy, cx + 3, cy, GetSysColor(COLOR_WINDOWTEXT));
        if (!(node.state & TVIS_EXPANDED)) drawLine(hdc, cx, cy - 2, cx, cy + 3, GetSysColor(COLOR_WINDOWTEXT));
      }
      if (images_) {
        // The caret item shows its selected picture.
        ImageList_Draw(images_, &node == caret_ ? node.selectedImage : node.image, hdc, indent + 1,
                       (row.top + row.bottom - imageHeight) / 2, ILD_TRANSPARENT);
      }
      COLORREF color = GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
      // The drop highlight always shows. The caret shows only when focused or with
      // TVS_SHOWSELALWAYS; unfocused it gets a button-face fill and keeps normal text colour.
      const bool marked = &node == drop_ || (&node == caret_ && (focused() || (style() & TVS_SHOWSELALWAYS)));
      if (marked) {
        const bool strong = &node == drop_ || focused();
        fillRect(hdc, row, GetSysColor(strong ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
        if (strong) color = GetSysColor(COLOR_HIGHLIGHTTEXT);
      }
      drawText(hdc, node.text, {row.left + 2, row.top, row.right, row.bottom}, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX,
               color);
      if (&node == caret_ && focused()) DrawFocusRect(hdc, &row);
    }
  }

 private:
  // Horizontal pixels per level of depth.
  static constexpr int kIndent = 19;

  // ---- Items ----

  Node* find(HTREEITEM handle) {
    const auto it = nodes_.find(handle);
    return it == nodes_.end() ? nullptr : it->second;
  }
  // The lookup changes nothing, so the const overload reuses the other one.
  const Node* find(HTREEITEM handle) const { return const_cast<TreeView*>(this)->find(handle); }

  static bool hasChildren(const Node& node) {
    // An explicit cChildren wins: above 0 means children, 0 means none even when children exist,
    // and -1 counts the real children.
    return node.childrenFlag > 0 || (node.childrenFlag < 0 && !node.children.empty());
  }

  UINT stateOf(const Node& node) const {
    UINT state = node.state;
    // Selection and drop highlight live in caret_ and drop_, not in the node, and are merged in
    // here.
    if (&node == caret_) state |= TVIS_SELECTED;
    if (&node == drop_) state |= TVIS_DROPHILITED;
    return state;
  }

  static int level(const Node& node) {
    int depth = 0;
    // Counts ancestors other than root_: a top-level item is 0 and its child is 1.
    for (const Node* p = node.parent; p && p->parent; p = p->parent) ++depth;
    return depth;
  }

  HTREEITEM insert(const TVINSERTSTRUCTW* request) {
    if (!request) return nullptr;
    // A null or TVI_ROOT parent means top level, and an unknown parent handle fails with null.
    Node* parent = (!request->hParent || request->hParent == TVI_ROOT) ? &root_ : find(request->hParent);
    if (!parent) return nullptr;
    auto node = std::make_unique<Node>();
    const TVITEMW& from = request->item;
    if ((from.mask & TVIF_TEXT) && from.pszText) node->text = from.pszText;
    if (from.mask & TVIF_IMAGE) node->image = from.iImage;
    if (from.mask & TVIF_SELECTEDIMAGE) node->selectedImage = from.iSelectedImage;
    if (from.mask & TVIF_PARAM) node->data = from.lParam;
    if (from.mask & TVIF_CHILDREN) node->childrenFlag = from.cChildren;
    // Selection and drop bits are stripped, since those live in caret_ and drop_.
    if (from.mask & TVIF_STATE) node->state = from.state & from.stateMask & ~(TVIS_SELECTED | TVIS_DROPHILITED);
    node->parent = parent;
    // Handles come from a counter that only increases, starting at 1, so none is null and a
    // deleted item's handle is not handed out again.
    node->handle = reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(++lastHandle_));
    auto& siblings = parent->children;
    auto at = siblings.end();
    const HTREEITEM after = request->hInsertAfter;
    // TVI_FIRST goes to the front. TVI_SORT goes before the first sibling whose text sorts after
    // the new one, so equal texts go after existing ones. A sibling's handle inserts right after
    // it. TVI_LAST, null or an unknown handle append.
    if (after == TVI_FIRST) {
      at = siblings.begin();
    } else if (after == TVI_SORT) {
      at = std::find_if(siblings.begin(), siblings.end(),
                        [&](const auto& other) { return compareText(node->text, other->text) < 0; });
    } else if (after != TVI_LAST && after) {
      auto it =
          std::find_if(siblings.begin(), siblings.end(), [&](const auto& other) { return other->handle == after; });
      if (it != siblings.end()) at = it + 1;
    }
    Node* raw = node.get();
    nodes_[raw->handle] = raw;
    siblings.insert(at, std::move(node));
    return raw->handle;
  }

  // Unregisters the node and its whole subtree and drops any pointer to them. Freeing is left to
  // the parent's list.
  void forget(Node& node) {
    for (auto& child : node.children) forget(*child);
    nodes_.erase(node.handle);
    if (caret_ == &node) caret_ = nullptr;
    if (drop_ == &node) drop_ = nullptr;
    if (top_ == &node) top_ = nullptr;
  }

  static bool within(const Node* item, const Node& subtree) {
    for (; item; item = item->parent) {
      if (item == &subtree) return true;
    }
    return false;
  }

  // Deleting the selected item (or its ancestor) first selects the next
  // sibling, else the previous one, else the parent.
  void erase(Node* node) {
    // within() walks up from the caret, so deleting an ancestor of the selection also moves it.
    if (within(caret_, *node)) {
      // Candidates lie outside the doomed subtree. A top-level item's parent relation gives null,
      // which clears the selection. If the parent refuses, forget() below still clears caret_.
      Node* successor = next(node, TVGN_NEXT);
      if (!successor) successor = next(node, TVGN_PREVIOUS);
      if (!successor) successor = next(node, TVGN_PARENT);
      changeCaret(successor, TVC_UNKNOWN);
    }
    // forget() must run before the node leaves its parent's list, because that removal frees the
    // node.
    forget(*node);
    auto& siblings = node->parent->children;
    siblings.erase(std::find_if(siblings.begin(), siblings.end(), [&](const auto& n) { return n.get() == node; }));
  }

  void clear() {
    // No notices are sent, and every pointer into the tree is dropped.
    for (auto& child : root_.children) forget(*child);
    root_.children.clear();
  }

  LRESULT getItem(TVITEMW* to) const {
    const Node* node = to ? find(to->hItem) : nullptr;
    if (!node) return FALSE;
    if (to->mask & TVIF_TEXT) copyText(node->text, to->pszText, to->cchTextMax);
    if (to->mask & TVIF_IMAGE) to->iImage = node->image;
    if (to->mask & TVIF_SELECTEDIMAGE) to->iSelectedImage = node->selectedImage;
    if (to->mask & TVIF_PARAM) to->lParam = node->data;
    if (to->mask & TVIF_STATE) to->state = stateOf(*node) & to->stateMask;
    // cChildren is reported as 1 or 0 from hasChildren(), not as the stored flag.
    if (to->mask & TVIF_CHILDREN) to->cChildren = hasChildren(*node) ? 1 : 0;
    return TRUE;
  }

  LRESULT setItem(const TVITEMW* from) {
    Node* node = from ? find(from->hItem) : nullptr;
    if (!node) return FALSE;
    if ((from->mask & TVIF_TEXT) && from->pszText) node->text = from->pszText;
    if (from->mask & TVIF_IMAGE) node->image = from->iImage;
    if (from->mask & TVIF_SELECTEDIMAGE) node->selectedImage = from->iSelectedImage;
    if (from->mask & TVIF_PARAM) node->data = from->lParam;
    if (from->mask & TVIF_CHILDREN) node->childrenFlag = from->cChildren;
    if (from->mask & TVIF_STATE) {
      // Selection and drop bits cannot be set this way, and only bits inside stateMask change.
      const UINT mask = from->stateMask & ~(TVIS_SELECTED | TVIS_DROPHILITED);
      node->state = (node->state & ~mask) | (from->state & mask);
    }
    return TRUE;
  }

  // ---- Navigation ----

  // Items shown from the top: every item whose ancestors are all expanded.
  std::vector<Node*> visibleRows() const {
    std::vector<Node*> rows;
    // The lambda passes itself to recurse, giving a depth-first, parent-before-children order that
    // descends only into expanded items.
    auto walk = [&](auto& self, const Node& parent) -> void {
      for (const auto& child : parent.children) {
        rows.push_back(child.get());
        if (child->state & TVIS_EXPANDED) self(self, *child);
      }
    };
    walk(walk, root_);
    return rows;
  }

  Node* next(Node* node, UINT relation) {
    // Finds n among its parent's children and steps by `step`, giving null past either end.
    auto siblingOf = [](Node* n, int step) -> Node* {
      auto& siblings = n->parent->children;
      auto it = std::find_if(siblings.begin(), siblings.end(), [&](const auto& s) { return s.get() == n; });
      const auto at = it - siblings.begin() + step;
      return at >= 0 && at < static_cast<std::ptrdiff_t>(siblings.size()) ? siblings[static_cast<std::size_t>(at)].get()
                                                                          : nullptr;
    };
    // Steps through the shown rows; an item that is not shown gives null.
    auto visibleStep = [&](Node* n, int step) -> Node* {
      const std::vector<Node*> rows = visibleRows();
      auto it = std::find(rows.begin(), rows.end(), n);
      if (it == rows.end()) return nullptr;
      const auto at = it - rows.begin() + step;
      return at >= 0 && at < static_cast<std::ptrdiff_t>(rows.size()) ? rows[static_cast<std::size_t>(at)] : nullptr;
    };
    switch (relation) {
      case TVGN_ROOT:
        return root_.children.empty() ? nullptr : root_.children.front().get();
      case TVGN_CARET:
        return caret_;
      case TVGN_DROPHILITE:
        return drop_;
      case TVGN_FIRSTVISIBLE: {
        const std::vector<Node*> rows = visibleRows();
        // The first visible item is top_'s row, or the first row when top_ is not shown.
        return rows.empty() ? nullptr : rows[static_cast<std::size_t>(firstShown(rows))];
      }
      case TVGN_LASTVISIBLE: {
        const std::vector<Node*> rows = visibleRows();
        return rows.empty() ? nullptr : rows.back();
      }
      case TVGN_CHILD: {
        // With no item, the first child is the first top-level item.
        Node* parent = node ? node : &root_;
        return parent->children.empty() ? nullptr : parent->children.front().get();
      }
      default:
        break;
    }
    if (!node) return nullptr;
    switch (relation) {
      case TVGN_NEXT:
        return siblingOf(node, 1);
      case TVGN_PREVIOUS:
        return siblingOf(node, -1);
      case TVGN_PARENT:
        // Top-level items report no parent.
        return node->parent == &root_ ? nullptr : node->parent;
      case TVGN_NEXTVISIBLE:
        return visibleStep(node, 1);
      case TVGN_PREVIOUSVISIBLE:
        return visibleStep(node, -1);
      default:
        return nullptr;
    }
  }

  int firstShown(const std::vector<Node*>& rows) const {
    // A null or hidden top_ counts as row 0.
    const auto it = std::find(rows.begin(), rows.end(), top_);
    return it == rows.end() ? 0 : static_cast<int>(it - rows.begin());
  }

  int rowsPerPage() const {
    RECT r{};
    GetClientRect(hwnd(), &r);
    // For example, a client area 200 pixels tall with 16-pixel rows gives 196 / 16 = 12 rows; the
    // result is at least 1.
    return std::max(1, static_cast<int>(r.bottom - 4) / rowHeight());
  }

  // Expands the item's ancestors (silently) and scrolls it into view.
  void ensureVisible(Node& node) {
    // Ancestors are expanded with no notices and without TVIS_EXPANDEDONCE.
    for (Node* p = node.parent; p && p != &root_; p = p->parent) p->state |= TVIS_EXPANDED;
    const std::vector<Node*> rows = visibleRows();
    const int at = static_cast<int>(std::find(rows.begin(), rows.end(), &node) - rows.begin());
    const int first = firstShown(rows);
    const int page = rowsPerPage();
    // Scrolls as little as needed. An item above the page becomes the top row, and one below
    // becomes the last row: with first 0, page 10 and at 14, top_ becomes row 5.
    if (at < first)
      top_ = &node;
    else if (at >= first + page)
      top_ = rows[static_cast<std::size_t>(at - page + 1)];
  }

  LRESULT select(UINT how, HTREEITEM item) {
    // A null item is allowed. For the caret it clears the selection with notices, for the drop
    // highlight it clears it, and for the first visible item it scrolls to the first row. An
    // unknown handle returns FALSE.
    Node* node = item ? find(item) : nullptr;
    if (item && !node) return FALSE;
    switch (how) {
      case TVGN_CARET:
        return changeCaret(node, TVC_UNKNOWN);
      case TVGN_DROPHILITE:
        drop_ = node;
        return TRUE;
      case TVGN_FIRSTVISIBLE:
        // After ensureVisible, top_ is set to the node itself, putting it on the top row.
        if (node) ensureVisible(*node);
        top_ = node;
        return TRUE;
      default:
        return FALSE;
    }
  }

  // Moves the caret: TVN_SELCHANGING (the parent may refuse), then the
  // change, then TVN_SELCHANGED.
  bool changeCaret(Node* node, UINT action) {
    // Choosing the current caret succeeds with no notices.
    if (node == caret_) return true;
    NMTREEVIEWW record{};
    record.action = action;
    describe(caret_, record.itemOld);
    describe(node, record.itemNew);
    // A nonzero reply to TVN_SELCHANGING refuses the change and leaves the caret where it was.
    if (notify(TVN_SELCHANGINGW, record.hdr)) return false;
    Node* old = caret_;
    caret_ = node;
    if (node) ensureVisible(*node);
    // The record is rebuilt after the change so TVN_SELCHANGED shows the new states: the old item
    // no longer carries TVIS_SELECTED and the new one does.
    record = {};
    record.action = action;
    describe(old, record.itemOld);
    describe(node, record.itemNew);
    notify(TVN_SELCHANGEDW, record.hdr);
    return true;
  }

  void describe(const Node* node, TVITEMW& item) const {
    // The mask is set even for a null node, whose handle then stays null.
    item.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
    if (!node) return;
    item.hItem = node->handle;
    item.state = stateOf(*node);
    item.stateMask = 0xFFFF;
    item.lParam = node->data;
  }

  static bool expansionAfter(const Node& node, UINT code) {
    // TVE_EXPAND and TVE_COLLAPSE force a state. Anything else in the low two bits, TVE_TOGGLE
    // included, flips the current one.
    switch (code & 3) {
      case TVE_EXPAND:
        return true;
      case TVE_COLLAPSE:
        return false;
      default:
        return !(node.state & TVIS_EXPANDED);
    }
  }

  void setExpanded(Node& node, bool expanded) {
    if (expanded)
      node.state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
    else
      node.state &= ~TVIS_EXPANDED;
  }

  // The user's expansion: TVN_ITEMEXPANDING (the parent may refuse), then
  // TVN_ITEMEXPANDED.
  void userExpand(Node& node, UINT code) {
    if (!hasChildren(node)) return;
    const bool expand = expansionAfter(node, code);
    // Asking for the state the item already has does nothing and sends no notices.
    if (expand == static_cast<bool>(node.state & TVIS_EXPANDED)) return;
    NMTREEVIEWW record{};
    record.action = expand ? TVE_EXPAND : TVE_COLLAPSE;
    describe(&node, record.itemNew);
    // A nonzero reply to TVN_ITEMEXPANDING refuses the change.
    if (notify(TVN_ITEMEXPANDINGW, record.hdr)) return;
    setExpanded(node, expand);
    record = {};
    record.action = expand ? TVE_EXPAND : TVE_COLLAPSE;
    describe(&node, record.itemNew);
    notify(TVN_ITEMEXPANDEDW, record.hdr);
  }

  void keyDown(WORD key) {
    NMTVKEYDOWN record{};
    record.wVKey = key;
    // TVN_KEYDOWN goes out for every key before it is handled, and its reply is not used.
    notify(TVN_KEYDOWN, record.hdr);
    // With no selection, only Down or Home act, choosing the first top-level item.
    if (!caret_) {
      if (Node* first = next(nullptr, TVGN_ROOT); first && (key == VK_DOWN || key == VK_HOME))
        changeCaret(first, TVC_BYKEYBOARD);
      return;
    }
    Node* target = nullptr;
    switch (key) {
      case VK_UP:
        target = next(caret_, TVGN_PREVIOUSVISIBLE);
        break;
      case VK_DOWN:
        target = next(caret_, TVGN_NEXTVISIBLE);
        break;
      case VK_HOME:
        target = next(nullptr, TVGN_ROOT);
        break;
      case VK_END:
        target = next(nullptr, TVGN_LASTVISIBLE);
        break;
      // Right expands a collapsed parent; otherwise it moves to the first child, if there is one.
      case VK_RIGHT:
        if (hasChildren(*caret_) && !(caret_->state & TVIS_EXPANDED))
          userExpand(*caret_, TVE_EXPAND);
        else
          target = next(caret_, TVGN_CHILD);
        break;
      case VK_LEFT:
        // Left collapses an expanded item; otherwise it moves to the parent, and does nothing at
        // top level.
        if (caret_->state & TVIS_EXPANDED)
          userExpand(*caret_, TVE_COLLAPSE);
        else
          target = next(caret_, TVGN_PARENT);
        break;
      default:
        break;
    }
    if (target) changeCaret(target, TVC_BYKEYBOARD);
  }

  // ---- Geometry ----

  int rowHeight() const {
    int cx = 0, cy = 0;
    // The height is the larger of font height + 3 and icon height + 1. A 13-pixel font with
    // 16-pixel icons gives 17.
    const int image = images_ && ImageList_GetIconSize(images_, &cx, &cy) ? cy + 1 : 0;
    return std::max(fontHeight(font()) + 3, image);
  }

  // The row of the `index`-th item shown; the text part only, or from the
  // item's indentation.
  RECT rowRect(int index, const Node& node, bool textOnly) const {
    const std::vector<Node*> rows = visibleRows();
    // Rows are placed relative to top_'s row, so rows above it get negative tops.
    const int top = 2 + (index - firstShown(rows)) * rowHeight();
    // For example, a level-1 item with buttons, TVS_LINESATROOT and 16-pixel icons starts its text
    // at 2 + 19 + 19 + 16 + 3 = 59.
    int indent = 2 + level(node) * kIndent;
    if (style() & (TVS_HASBUTTONS | TVS_HASLINES)) {
      if (style() & TVS_LINESATROOT) indent += kIndent;
    }
    int cx = 0, cy = 0;
    if (images_ && ImageList_GetIconSize(images_, &cx, &cy)) indent += cx + 3;
    HDC hdc = CreateCompatibleDC(nullptr);
    SelectObject(hdc, font());
    // The label is its text width plus 6 pixels.
    const int width = textWidth(hdc, node.text) + 6;
    DeleteDC(hdc);
    if (textOnly) return {indent, top, indent + width, top + rowHeight()};
    RECT client{};
    GetClientRect(hwnd(), &client);
    // The full row runs from x = 0 to the client's right edge.
    return {0, top, client.right, top + rowHeight()};
  }

  std::pair<Node*, UINT> hitTest(POINT point) const {
    const std::vector<Node*> rows = visibleRows();
    // For example, with 17-pixel rows, y = 40 gives (40 - 2) / 17 = 2, the third row below top_.
    const int row = firstShown(rows) + (point.y - 2) / rowHeight();
    if (point.y < 2 || row >= static_cast<int>(rows.size())) return {nullptr, TVHT_NOWHERE};
    Node* node = rows[static_cast<std::size_t>(row)];
    const RECT text = rowRect(row, *node, true);
    int cx = 0, cy = 0;
    const int imageWidth = images_ && ImageList_GetIconSize(images_, &cx, &cy) ? cx + 3 : 0;
    // buttonRight is the left edge of the picture column. The button zone is one indent wide to
    // its left and counts only for items with children; without an image list the picture zone is
    // empty.
    const int buttonRight = text.left - imageWidth;
    if (point.x >= buttonRight - kIndent && point.x < buttonRight && hasChildren(*node))
      return {node, TVHT_ONITEMBUTTON};
    if (point.x >= buttonRight && point.x < text.left) return {node, TVHT_ONITEMICON};
    if (point.x >= text.left && point.x < text.right) return {node, TVHT_ONITEMLABEL};
    // Points left of the picture column are indent, and points past the label are right.
    return {node, point.x < buttonRight ? TVHT_ONITEMINDENT : TVHT_ONITEMRIGHT};
  }

  Node root_;
  // Non-owning lookup from handle to node; ownership stays with the children lists.
  std::unordered_map<HTREEITEM, Node*> nodes_;
  ULONG_PTR lastHandle_ = 0;
  Node* caret_ = nullptr;
  Node* drop_ = nullptr;
  // The first row shown; null means start from the first row.
  Node* top_ = nullptr;
  HIMAGELIST images_ = nullptr;
  HIMAGELIST stateImages_ = nullptr;
  bool pressed_ = false;
};

}  // namespace

// CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to reach the control.
std::vector<ClassEntry> treeViewClasses() { return {{L"SysTreeView32", controlProc<TreeView>, CS_DBLCLKS}}; }

}  // namespace platform::controls
