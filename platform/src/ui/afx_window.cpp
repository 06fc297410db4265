// The framework's command targets and windows: message maps, subclassing,
// the message path with reflection, and the PreTranslateMessage walk.
#include <platform/resources.h>
#include <win/afxwin.h>

#include "ui_internal.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace {

using platform::ui::detail::centredOn;
using platform::ui::detail::centringArea;
using platform::ui::detail::containerOf;
using platform::ui::detail::framedRect;
using platform::ui::detail::keptOnScreen;

// The message being handled on this thread, for Default() and reflection.
thread_local MSG currentMessage{};
// The object whose window is being made by CWnd::CreateEx on this thread.
thread_local CWnd* pendingCreate = nullptr;

// Wrappers for windows without an object of their own, per thread.
thread_local std::unordered_map<HWND, std::unique_ptr<CWnd>> temporaryWindows;

// Declared ahead so installWalk can register it before its definition.
bool frameworkPreTranslate(MSG& msg);

// Registers the framework's pre-translate hook once per process. It happens the first time any
// object is attached or any window is created through CreateEx.
void installWalk() {
  static std::once_flag once;
  std::call_once(once, [] { platform::ui::detail::setFrameworkPreTranslate(frameworkPreTranslate); });
}

// A registered message compares by its runtime value, and a value of 0 matches nothing. Commands
// and notifications need the same code and an id within the inclusive range. Reflected ones check
// only the code, since they arrive with id 0. Any other message matches on the message alone.
bool matches(const AFX_MSGMAP_ENTRY& e, UINT message, UINT code, UINT id) {
  if (e.registeredMessage) return *e.registeredMessage == message && message != 0;
  if (e.message != message) return false;
  switch (message) {
    case WM_COMMAND:
    case WM_NOTIFY:
      return e.code == code && id >= e.id && id <= e.lastId;
    case WM_REFLECT_BASE + WM_COMMAND:
    case WM_REFLECT_BASE + WM_NOTIFY:
      return e.code == code;
    default:
      return true;
  }
}

// Covers the seven WM_CTLCOLOR* messages. The offset from WM_CTLCOLORMSGBOX is the colour kind, so
// WM_CTLCOLOREDIT gives 1.
bool isColourMessage(UINT message) { return message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC; }

}  // namespace

// --- CMenu ---------------------------------------------------------------------------

CMenu* CMenu::FromHandle(HMENU menu) {
  // Keeps one wrapper per menu handle for the thread's life, so repeated calls return the same
  // pointer.
  if (!menu) return nullptr;
  thread_local std::unordered_map<HMENU, std::unique_ptr<CMenu>> wrappers;
  auto& slot = wrappers[menu];
  if (!slot) {
    slot = std::make_unique<CMenu>();
    slot->m_hMenu = menu;
  }
  return slot.get();
}

// --- CRect ----------------------------------------------------------------------------

void CRect::NormalizeRect() {
  // Swaps each inverted pair so that left ≤ right and top ≤ bottom.
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
}

// --- CCmdTarget ---------------------------------------------------------------------

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  // The root map. Its null base ends every walk up the chain.
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr, nullptr}};
  static const AFX_MSGMAP map = {nullptr, entries};
  return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

// Walks from the most derived map to the base, each map up to its null-thunk entry. The first
// match wins, even if its handler would decline.
const AFX_MSGMAP_ENTRY* CCmdTarget::FindEntry(UINT message, UINT code, UINT id) const {
  for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->base ? map->base() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->entries; e->thunk; ++e)
      if (matches(*e, message, code, id)) return e;
  }
  return nullptr;
}

// Unlike FindEntry, a thunk returning false passes the message to the next matching entry. *result
// carries an input (the colour kind), so it is restored before each try and again when none
// handles it.
bool CCmdTarget::Dispatch(UINT message, UINT code, UINT id, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const LRESULT given = *result;  // the colour kind travels in here
  for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->base ? map->base() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->entries; e->thunk; ++e) {
      if (!matches(*e, message, code, id)) continue;
      *result = given;
      if (e->thunk(this, wParam, lParam, result)) return true;
    }
  }
  *result = given;
  return false;
}

BOOL CCmdTarget::OnCmdMsg(UINT message, UINT code, UINT id, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  return Dispatch(message, code, id, wParam, lParam, result);
}

// These set only the current cursor, which the next WM_SETCURSOR may replace. Restore shows the
// wait cursor again.
void CCmdTarget::BeginWaitCursor() { ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT)); }
void CCmdTarget::EndWaitCursor() { ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW)); }
void CCmdTarget::RestoreWaitCursor() { BeginWaitCursor(); }

// --- CWnd: objects and windows ----------------------------------------------------------

const AFX_MSGMAP* CWnd::GetThisMessageMap() {
  using ThisClass = CWnd;
  // OnWndMsg dispatches every colour message as WM_CTLCOLOR, and this entry sends them to
  // OnCtlColor.
  static const AFX_MSGMAP_ENTRY entries[] = {ON_WM_CTLCOLOR(){0, 0, 0, 0, nullptr, nullptr}};
  static const AFX_MSGMAP map = {&CCmdTarget::GetThisMessageMap, entries};
  return &map;
}

const AFX_MSGMAP* CWnd::GetMessageMap() const { return GetThisMessageMap(); }

// Only a window this object owns (not a temporary wrapper) is touched. DestroyWindow works only on
// the window's own thread. From any other thread the object is just unlinked, so later messages no
// longer reach it.
CWnd::~CWnd() {
  if (m_hWnd && !temporary_ && platform::windowObject(m_hWnd) == this) {
    HWND hwnd = m_hWnd;
    if (GetWindowThreadProcessId(hwnd, nullptr) == GetCurrentThreadId()) {
      ::DestroyWindow(hwnd);
    } else {
      Detach();
    }
  }
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd) { return hwnd ? static_cast<CWnd*>(platform::windowObject(hwnd)) : nullptr; }

// A window without an object gets a wrapper for this thread, flagged temporary so its destructor
// leaves the window alone. Past 64 entries, the wrappers of destroyed windows are dropped;
// pointers to them then dangle.
CWnd* CWnd::FromHandle(HWND hwnd) {
  if (!hwnd) return nullptr;
  if (CWnd* own = FromHandlePermanent(hwnd)) return own;
  auto& windows = temporaryWindows;
  if (windows.size() > 64) std::erase_if(windows, [](const auto& entry) { return !IsWindow(entry.first); });
  auto& slot = windows[hwnd];
  if (!slot) {
    slot = std::make_unique<CWnd>();
    slot->m_hWnd = hwnd;
    slot->temporary_ = true;
  }
  return slot.get();
}

// Fails on a null handle, when this object already has a window, or when the window already has an
// object.
BOOL CWnd::Attach(HWND hwnd) {
  if (!hwnd || m_hWnd || FromHandlePermanent(hwnd)) return FALSE;
  installWalk();
  m_hWnd = hwnd;
  platform::setWindowObject(hwnd, this);
  return TRUE;
}

// Clears the window's link only when it points at this object; m_hWnd is cleared either way.
HWND CWnd::Detach() {
  HWND hwnd = m_hWnd;
  if (hwnd && platform::windowObject(hwnd) == this) platform::setWindowObject(hwnd, nullptr);
  m_hWnd = nullptr;
  return hwnd;
}

// If the class already uses AfxWndProc, calling the previous procedure would loop back into it.
// DefWindowProcW is used instead.
BOOL CWnd::SubclassWindow(HWND hwnd) {
  if (!Attach(hwnd)) return FALSE;
  auto previous =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
  m_pfnSuper = previous == &AfxWndProc ? &::DefWindowProcW : previous;
  return TRUE;
}

// Fails when there is no parent or no control with that id.
BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
  HWND control = parent ? ::GetDlgItem(parent->m_hWnd, static_cast<int>(id)) : nullptr;
  return control && SubclassWindow(control);
}

// Puts the previous procedure back before unlinking the object.
HWND CWnd::UnsubclassWindow() {
  if (m_pfnSuper) SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
  m_pfnSuper = nullptr;
  return Detach();
}

// pendingCreate lets AfxWndProc attach this object on the window's first message. That only
// happens for classes whose procedure is AfxWndProc, so they see WM_NCCREATE and WM_CREATE. The
// outer value is saved and restored, so a window created during another's creation does not take
// the wrong object.
BOOL CWnd::CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                    UINT id, LPVOID param) {
  installWalk();
  CWnd* outer = pendingCreate;
  pendingCreate = this;
  HWND hwnd = CreateWindowExW(exStyle, className, windowName, style, rect.left, rect.top, rect.right - rect.left,
                              rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr,
                              reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), AfxGetInstanceHandle(), param);
  pendingCreate = outer;
  if (!hwnd) return FALSE;
  // Other classes are subclassed only after CreateWindowExW returns, so their creation messages
  // never reach the object.
  if (!m_hWnd) SubclassWindow(hwnd);  // a class of its own: attached once made
  return TRUE;
}

BOOL CWnd::Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                  LPVOID param) {
  // WS_CHILD is always added.
  return CreateEx(0, className, windowName, style | WS_CHILD, rect, parent, id, param);
}

BOOL CWnd::DestroyWindow() { return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE; }

int CWnd::RunModalLoop(DWORD) {
  // Runs until ContinueModal returns false; the flags are ignored.
  return static_cast<int>(platform::runModalLoop(m_hWnd, [this] { return !ContinueModal(); }).result);
}

void CWnd::PostNcDestroy() {}

// On a window's first message during CreateEx, the pending object is attached with DefWindowProcW
// as its super. Windows with no object get DefWindowProcW directly.
LRESULT AfxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
  if (!wnd && pendingCreate && !pendingCreate->m_hWnd) {
    wnd = pendingCreate;
    wnd->Attach(hwnd);
    wnd->m_pfnSuper = &::DefWindowProcW;
  }
  if (!wnd) return ::DefWindowProcW(hwnd, message, wParam, lParam);
  // Handlers often send messages that come back in here. The outer message is saved and restored
  // so Default and ReflectLastMsg still see the right one afterwards.
  const MSG outer = currentMessage;
  currentMessage = MSG{hwnd, message, wParam, lParam, 0, {}};
  LRESULT result = wnd->WindowProc(message, wParam, lParam);
  currentMessage = outer;
  // After the last message the object is unlinked and PostNcDestroy runs. Nothing touches wnd
  // after that, because it may already be deleted.
  if (message == WM_NCDESTROY && wnd->m_hWnd == hwnd) {
    wnd->Detach();
    wnd->PostNcDestroy();  // may delete the object
  }
  return result;
}

// --- CWnd: the message path -----------------------------------------------------

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  return result;
}

// The order is commands, notifications, colour messages, the message map, then owner-draw
// reflection.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  LRESULT r = 0;
  if (message == WM_COMMAND) {
    if (!OnCommand(wParam, lParam)) return FALSE;
    *result = 1;
    return TRUE;
  }
  if (message == WM_NOTIFY) {
    // OnNotify reads the header through lParam, so a null lParam is refused first.
    if (!lParam || !OnNotify(wParam, lParam, &r)) return FALSE;
    *result = r;
    return TRUE;
  }
  if (isColourMessage(message)) {
    // The kind travels into OnCtlColor's entry through *result. WM_CTLCOLORBTN, for example, gives
    // 3.
    r = static_cast<LRESULT>(message - WM_CTLCOLORMSGBOX);  // the kind, for OnCtlColor
    if (!Dispatch(WM_CTLCOLOR, 0, 0, wParam, lParam, &r)) return FALSE;
    *result = r;
    return TRUE;
  }
  if (Dispatch(message, 0, 0, wParam, lParam, &r)) {
    *result = r;
    return TRUE;
  }
  // Owner drawing that the parent does not handle goes to the control's object.
  if (message == WM_DRAWITEM || message == WM_MEASUREITEM) {
    // The parent's map goes first. The control is then found by the CtlID in the message's
    // structure and offered the message as a child notification.
    const UINT id = message == WM_DRAWITEM ? reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)->CtlID
                                           : reinterpret_cast<const MEASUREITEMSTRUCT*>(lParam)->CtlID;
    CWnd* control = FromHandlePermanent(::GetDlgItem(m_hWnd, static_cast<int>(id)));
    return control && control->OnChildNotify(message, wParam, lParam, result);
  }
  return FALSE;
}

// Without a super procedure, for example before subclassing, this falls back to DefWindowProcW.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return m_pfnSuper ? ::CallWindowProcW(m_pfnSuper, m_hWnd, message, wParam, lParam)
                    : ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

// Replays the message being handled on this thread, so it only makes sense inside a handler.
LRESULT CWnd::Default() { return DefWindowProc(currentMessage.message, currentMessage.wParam, currentMessage.lParam); }

// A control's notification is offered to the control's own object first. If that object declines
// and the control's id is 0, the message is not dispatched. A null lParam means a menu (HIWORD 0)
// or an accelerator (HIWORD 1), and both are matched with code 0.
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  UINT code = HIWORD(wParam);
  auto control = reinterpret_cast<HWND>(lParam);
  if (control) {
    if (CWnd* child = FromHandlePermanent(control)) {
      LRESULT r = 0;
      if (child->OnChildNotify(WM_COMMAND, wParam, lParam, &r)) return TRUE;
    }
    if (id == 0) return FALSE;
  } else {
    code = 0;  // a menu or accelerator command
  }
  LRESULT r = 0;
  return OnCmdMsg(WM_COMMAND, code, id, wParam, lParam, &r);
}

// The sending control's object gets the first chance, then this window's map by code and control
// id.
BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  if (CWnd* child = FromHandlePermanent(header->hwndFrom)) {
    if (child->OnChildNotify(WM_NOTIFY, wParam, lParam, result)) return TRUE;
  }
  return OnCmdMsg(WM_NOTIFY, header->code, static_cast<UINT>(header->idFrom), wParam, lParam, result);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  return ReflectChildNotify(message, wParam, lParam, result);
}

// Dispatched to the child's own map under WM_REFLECT_BASE plus the message, with id 0. *result is
// written only when handled and non-null.
BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  LRESULT r = 0;
  bool handled = false;
  if (message == WM_COMMAND) {
    handled = Dispatch(WM_REFLECT_BASE + WM_COMMAND, HIWORD(wParam), 0, wParam, lParam, &r);
  } else if (message == WM_NOTIFY) {
    handled = Dispatch(WM_REFLECT_BASE + WM_NOTIFY, reinterpret_cast<NMHDR*>(lParam)->code, 0, wParam, lParam, &r);
  } else if (isColourMessage(message)) {
    r = static_cast<LRESULT>(message - WM_CTLCOLORMSGBOX);
    handled = Dispatch(WM_REFLECT_BASE + WM_CTLCOLOR, 0, 0, wParam, lParam, &r);
  }
  if (handled && result) *result = r;
  return handled;
}

// Reflects the message this thread is handling now to the child's object.
BOOL CWnd::ReflectLastMsg(HWND child, LRESULT* result) {
  CWnd* object = FromHandlePermanent(child);
  return object && object->OnChildNotify(currentMessage.message, currentMessage.wParam, currentMessage.lParam, result);
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

// The control's own reflected colour handler is tried first; its brush comes back through the
// LRESULT.
HBRUSH CWnd::OnCtlColor(CDC*, CWnd* window, UINT) {
  LRESULT brush = 0;
  if (window && ReflectLastMsg(window->m_hWnd, &brush)) return reinterpret_cast<HBRUSH>(brush);
  return reinterpret_cast<HBRUSH>(Default());
}

// The handlers' defaults.
int CWnd::OnCreate(LPCREATESTRUCTW) { return static_cast<int>(Default()); }
// Default replays the original message, not these parameters, so values a derived handler changes
// before calling down are not passed on.
void CWnd::OnDestroy() { Default(); }
void CWnd::OnNcDestroy() { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnPaint() { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnCaptureChanged(CWnd*) { Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
void CWnd::OnActivate(UINT, CWnd*, BOOL) { Default(); }
void CWnd::OnEnable(BOOL) { Default(); }
void CWnd::OnHScroll(UINT, UINT, CScrollBar*) { Default(); }
void CWnd::OnVScroll(UINT, UINT, CScrollBar*) { Default(); }
BOOL CWnd::OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
BOOL CWnd::OnHelpInfo(HELPINFO*) { return static_cast<BOOL>(Default()); }
HCURSOR CWnd::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(Default()); }
UINT CWnd::OnGetDlgCode() { return static_cast<UINT>(Default()); }
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return static_cast<BOOL>(Default()); }

// --- CWnd: helpers ------------------------------------------------------------------

CWnd* CWnd::GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }

// A missing item gives an empty string and 0.
int CWnd::GetDlgItemText(int id, CString& text) const {
  HWND item = ::GetDlgItem(m_hWnd, id);
  text.Empty();
  if (item) FromHandle(item)->GetWindowText(text);
  return text.GetLength();
}

// One extra slot for the terminator. Only the characters GetWindowTextW reports are kept, since
// the text may shrink between the two calls.
void CWnd::GetWindowText(CString& text) const {
  const int length = ::GetWindowTextLengthW(m_hWnd);
  std::wstring buffer(static_cast<size_t>(length) + 1, L'\0');
  const int copied = ::GetWindowTextW(m_hWnd, buffer.data(), length + 1);
  text = CString(buffer.c_str(), copied);
}

// Like the other helpers below, this may return a temporary wrapper owned by this thread.
CWnd* CWnd::GetNextDlgTabItem(CWnd* control, BOOL previous) const {
  return FromHandle(::GetNextDlgTabItem(m_hWnd, control ? control->m_hWnd : nullptr, previous));
}

CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }
CWnd* CWnd::GetForegroundWindow() { return FromHandle(::GetForegroundWindow()); }
CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
CWnd* CWnd::GetTopLevelParent() const { return FromHandle(::GetAncestor(m_hWnd, GA_ROOT)); }
CWnd* CWnd::SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
CWnd* CWnd::GetCapture() { return FromHandle(::GetCapture()); }
HICON CWnd::SetIcon(HICON icon, BOOL) { return icon; }

namespace {

// Changes a style field; with `flags`, tells the window through SetWindowPos.
BOOL modifyStyleField(HWND hwnd, int field, DWORD remove, DWORD add, UINT flags) {
  // Returns FALSE without writing when the bits would not change. With flags such as
  // SWP_FRAMECHANGED, the window is told through a SetWindowPos that does not move, size, reorder
  // or activate it.
  const auto style = static_cast<DWORD>(::GetWindowLongW(hwnd, field)), changed = (style & ~remove) | add;
  if (style == changed) return FALSE;
  ::SetWindowLongW(hwnd, field, static_cast<LONG>(changed));
  if (flags) ::SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
  return TRUE;
}

}  // namespace

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags) {
  return modifyStyleField(m_hWnd, GWL_STYLE, remove, add, flags);
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT flags) {
  return modifyStyleField(m_hWnd, GWL_EXSTYLE, remove, add, flags);
}

// These name the special insert-after positions for SetWindowPos.
const CWnd CWnd::wndTop(HWND_TOP);
const CWnd CWnd::wndBottom(HWND_BOTTOM);
const CWnd CWnd::wndTopMost(HWND_TOPMOST);
const CWnd CWnd::wndNoTopMost(HWND_NOTOPMOST);

BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int width, int height, UINT flags) {
  // A null pointer stands for the top.
  return ::SetWindowPos(m_hWnd, insertAfter ? insertAfter->m_hWnd : HWND_TOP, x, y, width, height, flags);
}

void CWnd::ClientToScreen(LPRECT rect) const {
  // Relies on a RECT's left/top and right/bottom pairs each having the layout of a POINT.
  ClientToScreen(reinterpret_cast<LPPOINT>(&rect->left));
  ClientToScreen(reinterpret_cast<LPPOINT>(&rect->right));
}

void CWnd::ScreenToClient(LPRECT rect) const {
  ScreenToClient(reinterpret_cast<LPPOINT>(&rect->left));
  ScreenToClient(reinterpret_cast<LPPOINT>(&rect->right));
}

// A child is centred on its parent; a top-level window on the window given,
// else on its owner, else (or when that one is hidden or minimized) on the
// screen, and kept on the screen.
void CWnd::CenterWindow(CWnd* alternateOwner) {
  // For a child, a window given is centred on instead of the parent.
  HWND around = alternateOwner ? alternateOwner->m_hWnd : nullptr;
  POINT origin{};
  if (GetStyle() & WS_CHILD) {
    HWND parent = ::GetParent(m_hWnd);
    RECT outer{}, inner{};
    GetWindowRect(&inner);
    if (!::GetWindowRect(around ? around : parent, &outer)) return;
    // The centred origin is in screen coordinates and has to become the parent's client
    // coordinates.
    origin = centredOn(outer, {inner.right - inner.left, inner.bottom - inner.top});
    ::ScreenToClient(parent, &origin);
  } else {
    const RECT framed = framedRect(m_hWnd);
    const SIZE size{framed.right - framed.left, framed.bottom - framed.top};
    origin = keptOnScreen(centredOn(centringArea(around ? around : ::GetWindow(m_hWnd, GW_OWNER)), size), size);
  }
  ::SetWindowPos(m_hWnd, nullptr, origin.x, origin.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int CWnd::MessageBox(LPCWSTR text, LPCWSTR caption, UINT type) const {
  // The caption defaults to the application name of the module this object belongs to, else an
  // empty string.
  CWinApp* app = platform::afx::appOf(platform::ui::framework::moduleOfObject(this));
  if (!caption) caption = app && app->m_pszAppName ? app->m_pszAppName : L"";
  return ::MessageBoxW(m_hWnd, text, caption, type);
}

namespace {

// Offers the message to each window object from the message's window
// outwards, up to its top-level window.
bool walkPreTranslate(MSG* msg) {
  // Stops at the first object that handles the message. Windows without an object are passed over.
  for (HWND h = msg->hwnd; h; h = containerOf(h))
    if (CWnd* wnd = CWnd::FromHandlePermanent(h); wnd && wnd->PreTranslateMessage(msg)) return true;
  return false;
}

// The framework's part of every loop: the program's application (whose
// PreTranslateMessage a program may override) or the walk itself.
bool frameworkPreTranslate(MSG& msg) {
  // With no application object in the program's module, the walk runs directly.
  CWinApp* app = platform::afx::appOf(platform::res::programModule());
  return app ? app->PreTranslateMessage(&msg) != FALSE : walkPreTranslate(&msg);
}

}  // namespace

// The default walk, which an override can call to keep the window chain.
BOOL CWinApp::PreTranslateMessage(MSG* msg) { return walkPreTranslate(msg); }
