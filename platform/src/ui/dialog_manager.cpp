// The dialog manager: the "#32770" class, dialogs from templates, modal runs,
// the dialog keys and the dialog item helpers.
#include "ui_internal.h"

#include <platform/draw.h>
#include <platform/resources.h>
#include <platform/text.h>
#include <win/text.h>

#include <algorithm>
#include <cwctype>
#include <mutex>
#include <vector>

namespace platform::ui::detail {
namespace {

constexpr wchar_t kDialogClass[] = L"#32770";

bool isDialogWindow(HWND hwnd) { return dialogState(hwnd) != nullptr; }

void registerDialogClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefDlgProcW;
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.lpszClassName = kDialogClass;
    RegisterClassW(&wc);
  });
}

RECT toPixels(short x, short y, short cx, short cy, SIZE baseUnits) {
  return dialogUnitsToPixels(RECT{x, y, x + cx, y + cy}, baseUnits);
}

// Where a top-level dialog goes: centred on its owner; without one, centred
// on the screen when it asks to be (DS_CENTER: message boxes), else at its
// template position on the screen; on the screen either way.
POINT topLevelOrigin(HWND owner, const RECT& pixels, DWORD style) {
  const SIZE framed = framedSize({pixels.right - pixels.left, pixels.bottom - pixels.top}, style);
  const bool centred = IsWindow(owner) || (style & DS_CENTER);
  return keptOnScreen(centred ? centredOn(centringArea(owner), framed) : POINT{pixels.left, pixels.top}, framed);
}

bool isTabStop(HWND hwnd) {
  const DWORD style = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE));
  return (style & WS_TABSTOP) && IsWindowVisible(hwnd) && IsWindowEnabled(hwnd);
}

void fillInitData(HWND dialog, const std::vector<res::DialogInit>& init) {
  for (const auto& entry : init) {
    const std::wstring text = platform::fromAnsi(entry.text);
    SendDlgItemMessageW(dialog, entry.controlId, entry.message, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
}

// The dialog whose keys a message of `hwnd` is: child dialogs (pages, tab
// pages) hand their keys to the dialog they sit in.
HWND keyDialog(HWND dialog) {
  while ((GetWindowLongW(dialog, GWL_STYLE) & WS_CHILD) && isDialogWindow(GetParent(dialog)))
    dialog = GetParent(dialog);
  return dialog;
}

// The command id Enter stands for: a focused push button's own, else the
// default button's, else IDOK.
int enterCommand(HWND dialog, HWND focus, LRESULT focusCode) {
  if (focus && (focusCode & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) return GetDlgCtrlID(focus);
  const LRESULT def = SendMessageW(dialog, DM_GETDEFID, 0, 0);
  return HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
}

// Sends a button's command to the dialog as its click would, unless the
// button is there and disabled.
void sendButtonCommand(HWND dialog, int id) {
  HWND button = GetDlgItem(dialog, id);
  if (button && !IsWindowEnabled(button)) return;
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

// The letter a caption underlines ("&No": N), upper-cased; 0 for none
// ("&&" stands for the ampersand itself).
wchar_t mnemonicOf(const std::wstring& caption) {
  for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != L'&') continue;
    if (caption[i + 1] != L'&') return static_cast<wchar_t>(std::towupper(caption[i + 1]));
    ++i;
  }
  return 0;
}

// The buttons whose captions underline the character, that the user can
// reach, in creation order, the pages' buttons too.
void collectMnemonicButtons(HWND dialog, wchar_t wanted, std::vector<HWND>& found) {
  for (HWND child : platform::childWindows(dialog)) {
    if (!IsWindowVisible(child) || !IsWindowEnabled(child)) continue;
    if (isDialogWindow(child)) {
      collectMnemonicButtons(child, wanted, found);
      continue;
    }
    const DWORD type = static_cast<DWORD>(GetWindowLongW(child, GWL_STYLE)) & BS_TYPEMASK;
    if (platform::windowClassName(child) == L"Button" && type != BS_GROUPBOX &&
        mnemonicOf(platform::windowText(child)) == wanted)
      found.push_back(child);
  }
}

// A letter a button underlines clicks that button. When several underline
// it, none is clicked, as the user cannot have meant them all: the focus
// goes to the next of them after the focused control. False when no button
// underlines it.
bool answerMnemonic(HWND dialog, wchar_t c) {
  std::vector<HWND> buttons;
  collectMnemonicButtons(dialog, static_cast<wchar_t>(std::towupper(c)), buttons);
  if (buttons.empty()) return false;
  if (buttons.size() == 1) {
    SendMessageW(buttons.front(), BM_CLICK, 0, 0);
    return true;
  }
  const auto focused = std::find(buttons.begin(), buttons.end(), GetFocus());
  SetFocus(focused == buttons.end() || std::next(focused) == buttons.end() ? buttons.front() : *std::next(focused));
  return true;
}

// F1: WM_HELP to the focused control, then outwards until a window takes it.
void requestHelp(HWND dialog, HWND focus) {
  HWND from = focus && IsChild(dialog, focus) ? focus : dialog;
  HELPINFO info{sizeof(HELPINFO), HELPINFO_WINDOW, GetDlgCtrlID(from), from, 0, {}};
  for (HWND h = from; h; h = h == dialog ? nullptr : containerOf(h))
    if (SendMessageW(h, WM_HELP, 0, reinterpret_cast<LPARAM>(&info))) return;
}

std::atomic<FrameworkPreTranslate> frameworkPreTranslate{nullptr};

bool preTranslate(MSG& msg) {
  if (auto fn = frameworkPreTranslate.load(); fn && fn(msg)) return true;
  // A plain dialog (no framework object) gets its keys: the innermost one
  // on the path from the message's window upwards.
  for (HWND h = msg.hwnd; h; h = containerOf(h)) {
    if (isDialogWindow(h) && !platform::windowObject(h)) return IsDialogMessageW(h, &msg) != FALSE;
  }
  return false;
}

}  // namespace

DialogState::~DialogState() {
  if (font) DeleteObject(font);
}

std::shared_ptr<DialogState> dialogState(HWND hwnd) {
  if (!hwnd || windowClassName(hwnd) != kDialogClass) return nullptr;
  return windowStateAs<DialogState>(hwnd);
}

void setFrameworkPreTranslate(FrameworkPreTranslate fn) {
  frameworkPreTranslate = fn;
  installPreTranslate();
}

void installPreTranslate() {
  static std::once_flag once;
  std::call_once(once, [] { setPreTranslateHook(preTranslate); });
}

HWND containerOf(HWND hwnd) { return (GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD) ? GetParent(hwnd) : nullptr; }

std::wstring withoutMnemonics(std::wstring_view text) {
  std::wstring out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'&' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

std::optional<FoundTemplate> findTemplate(HINSTANCE instance, LPCWSTR name) {
  auto dialog = res::loadDialog(instance, name);
  if (!dialog) return std::nullopt;
  return FoundTemplate{std::move(*dialog), res::loadDialogInit(instance, name),
                       IS_INTRESOURCE(name) ? static_cast<int>(reinterpret_cast<ULONG_PTR>(name)) : 0};
}

HWND createDialog(const res::DialogTemplate& dialog, HINSTANCE instance, int templateId,
                  const std::vector<res::DialogInit>& init, HWND parent, DLGPROC proc, LPARAM param,
                  const AttachFn& attach, bool modal) {
  registerDialogClass();
  installPreTranslate();
  auto state = std::make_shared<DialogState>();
  state->templateId = templateId;
  state->font = createDialogFont(dialog.faceName.empty() ? L"MS Shell Dlg" : dialog.faceName,
                                 dialog.pointSize ? dialog.pointSize : 8, dialog.weight, dialog.italic);
  state->baseUnits = dialogBaseUnits(state->font);

  const bool child = (dialog.style & WS_CHILD) != 0;
  RECT pixels = toPixels(dialog.x, dialog.y, dialog.cx, dialog.cy, state->baseUnits);
  POINT origin = child ? POINT{pixels.left, pixels.top}
                       : topLevelOrigin(parent ? modalOwner(parent) : nullptr, pixels, dialog.style);
  HWND hwnd = CreateWindowExW(dialog.exStyle | WS_EX_CONTROLPARENT, kDialogClass, dialog.caption.c_str(),
                              dialog.style & ~WS_VISIBLE, origin.x, origin.y, pixels.right - pixels.left,
                              pixels.bottom - pixels.top, parent, nullptr, instance, nullptr);
  if (!hwnd) return nullptr;
  setWindowState(hwnd, state);
  SetWindowLongPtrW(hwnd, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
  if (attach) attach(hwnd);

  for (const auto& item : dialog.items) {
    RECT r = toPixels(item.x, item.y, item.cx, item.cy, state->baseUnits);
    HWND control = CreateWindowExW(item.exStyle, item.className.c_str(), item.text.c_str(), item.style | WS_CHILD,
                                   r.left, r.top, r.right - r.left, r.bottom - r.top, hwnd,
                                   reinterpret_cast<HMENU>(static_cast<UINT_PTR>(item.id)), instance, nullptr);
    if (!control) {
      DestroyWindow(hwnd);
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(state->font), FALSE);
    if (!state->defaultId && (item.className == L"Button") && (item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
      state->defaultId = item.id;
  }
  fillInitData(hwnd, init);

  HWND firstTab = GetNextDlgTabItem(hwnd, nullptr, FALSE);
  if (SendMessageW(hwnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(firstTab), param) && !child && firstTab &&
      IsWindow(firstTab))
    SetFocus(firstTab);
  if (!IsWindow(hwnd)) return nullptr;
  if (modal) return hwnd;
  if (dialog.style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
  if (!child) raiseWindowEvent(WindowEvent::Ready, hwnd);
  return IsWindow(hwnd) ? hwnd : nullptr;
}

HWND modalOwner(HWND parent) { return parent ? GetAncestor(parent, GA_ROOT) : nullptr; }

INT_PTR runModal(HWND dialog, HWND owner) {
  auto state = dialogState(dialog);
  if (!state) return -1;
  const bool disableOwner = owner && IsWindowEnabled(owner);
  if (disableOwner) EnableWindow(owner, FALSE);
  if (!state->ended) {
    ShowWindow(dialog, SW_SHOW);
    raiseWindowEvent(WindowEvent::Ready, dialog);
  }
  if (!state->ended && IsWindow(dialog)) {
    const ModalOutcome outcome = runModalLoop(dialog, [&] { return state->ended.load(); }).outcome;
    if (outcome == ModalOutcome::Quit && !state->ended) state->result = IDCANCEL;
    const bool unanswered = outcome == ModalOutcome::Destroyed || outcome == ModalOutcome::SessionEnded;
    if (unanswered && !state->ended) state->result = -1;
  }
  if (IsWindow(dialog)) ShowWindow(dialog, SW_HIDE);
  if (disableOwner && IsWindow(owner)) EnableWindow(owner, TRUE);
  // The dialog was the active window (hidden, nothing is): its owner takes
  // the activation back, and with it the focus it had.
  if (owner && IsWindowVisible(owner) && !GetForegroundWindow()) SetForegroundWindow(owner);
  return state->result;
}

}  // namespace platform::ui::detail

using namespace platform::ui::detail;

LRESULT DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrW(dialog, DWLP_DLGPROC))) {
    SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 0);
    if (INT_PTR handled = proc(dialog, message, wParam, lParam)) {
      switch (message) {
        case WM_INITDIALOG:
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC:
          return handled;
        default:
          return GetWindowLongPtrW(dialog, DWLP_MSGRESULT);
      }
    }
  }
  auto state = dialogState(dialog);
  switch (message) {
    case WM_CLOSE:
      sendButtonCommand(dialog, IDCANCEL);
      return 0;
    case WM_SETFONT:
      return 0;  // the dialog keeps the font its template made
    case WM_GETFONT:
      return state ? reinterpret_cast<LRESULT>(state->font) : 0;
    case DM_GETDEFID:
      return state && state->defaultId ? MAKELONG(state->defaultId, DC_HASDEFID) : 0;
    case DM_SETDEFID:
      if (state) state->defaultId = static_cast<WORD>(wParam);
      return TRUE;
    case WM_SETFOCUS: {
      // The dialog itself took the focus (activated while the focus lay
      // elsewhere): it hands it on to the control that had it last, or, when
      // that one can take it no more, to its first tab stop, so that the keys
      // reach a control.
      if (HWND last = platform::lastFocusWithin(dialog); last && IsWindowVisible(last)) SetFocus(last);
      if (GetFocus() == dialog)
        if (HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE)) SetFocus(first);
      return 0;
    }
    case WM_NEXTDLGCTL: {
      HWND target =
          LOWORD(lParam) ? reinterpret_cast<HWND>(wParam) : GetNextDlgTabItem(dialog, GetFocus(), wParam != 0);
      if (target) SetFocus(target);
      return 0;
    }
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORMSGBOX:
      SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_BTNFACE));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    case WM_PRINTCLIENT: {
      auto hdc = reinterpret_cast<HDC>(wParam);
      auto brush =
          reinterpret_cast<HBRUSH>(SendMessageW(dialog, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(dialog)));
      RECT r{};
      GetClientRect(dialog, &r);
      FillRect(hdc, &r, brush ? brush : GetSysColorBrush(COLOR_BTNFACE));
      return 0;
    }
    default:
      return DefWindowProcW(dialog, message, wParam, lParam);
  }
}

HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc, LPARAM param) {
  auto found = findTemplate(instance, templateName);
  if (!found) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return createDialog(found->dialog, instance, found->id, found->init, parent, proc, param, {}, false);
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
  auto state = dialogState(dialog);
  if (!state) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  state->result = result;
  state->ended = true;
  platform::endModalLoop(dialog, result);  // wakes the loop when it runs on another thread
  return TRUE;
}

BOOL IsDialogMessageW(HWND dialogIn, LPMSG msg) {
  if (!msg || !dialogIn || (msg->hwnd != dialogIn && !IsChild(dialogIn, msg->hwnd))) return FALSE;
  HWND dialog = keyDialog(dialogIn);
  if (msg->message == WM_KEYDOWN || msg->message == WM_CHAR) {
    const LRESULT code = SendMessageW(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
    const bool controlTakesIt = (code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) != 0;
    const auto key = static_cast<int>(msg->wParam);
    if (msg->message == WM_KEYDOWN && !controlTakesIt) {
      switch (key) {
        case VK_RETURN:
          sendButtonCommand(dialog, enterCommand(dialog, GetFocus(), GetFocus() == msg->hwnd ? code : 0));
          return TRUE;
        case VK_ESCAPE:
          sendButtonCommand(dialog, IDCANCEL);
          return TRUE;
        case VK_F1:
          requestHelp(dialog, GetFocus());
          return TRUE;
        case VK_TAB:
          if (code & DLGC_WANTTAB) break;
          if (HWND next = GetNextDlgTabItem(dialog, GetFocus(), GetKeyState(VK_SHIFT) < 0)) SetFocus(next);
          return TRUE;
        default:
          break;
      }
    }
    // The characters of the dialog keys go nowhere, as their key-downs did.
    if (msg->message == WM_CHAR && !controlTakesIt &&
        (key == L'\r' || key == 0x1B || (key == L'\t' && !(code & DLGC_WANTTAB))))
      return TRUE;
    // A letter a button's caption underlines clicks it, unless the focused
    // control takes the characters typed (an edit's).
    if (msg->message == WM_CHAR && !(code & (DLGC_WANTCHARS | DLGC_WANTMESSAGE)) &&
        answerMnemonic(dialog, static_cast<wchar_t>(key)))
      return TRUE;
  }
  // With Alt, whichever control has the focus.
  if (msg->message == WM_SYSCHAR && answerMnemonic(dialog, static_cast<wchar_t>(msg->wParam))) return TRUE;
  TranslateMessage(msg);
  DispatchMessageW(msg);
  return TRUE;
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  // Tab stops in creation order, descending into child dialogs (pages) the
  // user can reach: a disabled one's controls take no focus.
  std::vector<HWND> stops;
  std::function<void(HWND)> collect = [&](HWND parent) {
    for (HWND child : platform::childWindows(parent)) {
      if (!IsWindowVisible(child)) continue;
      if (isDialogWindow(child)) {
        if (IsWindowEnabled(child)) collect(child);
      } else if (isTabStop(child)) {
        stops.push_back(child);
      }
    }
  };
  collect(dialog);
  if (stops.empty()) return nullptr;
  auto at = std::find(stops.begin(), stops.end(), control);
  if (at == stops.end()) return previous ? stops.back() : stops.front();
  if (previous) return at == stops.begin() ? stops.back() : *(at - 1);
  return (at + 1 == stops.end()) ? stops.front() : *(at + 1);
}

BOOL MapDialogRect(HWND dialog, LPRECT rect) {
  auto state = dialogState(dialog);
  if (!state || !rect) return FALSE;
  *rect = platform::dialogUnitsToPixels(*rect, state->baseUnits);
  return TRUE;
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
  if (translated) *translated = FALSE;
  HWND item = GetDlgItem(dialog, id);
  if (!item) return 0;
  wchar_t buffer[64]{};
  GetWindowTextW(item, buffer, 64);
  const std::wstring text = buffer;
  size_t i = text.find_first_not_of(L' ');
  if (i == std::wstring::npos) return 0;
  bool negative = false;
  if (isSigned && text[i] == L'-') {
    negative = true;
    ++i;
  }
  long long value = 0;
  size_t digits = 0;
  for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i, ++digits) {
    value = value * 10 + (text[i] - L'0');
    if (value > 0xFFFFFFFFLL) return 0;
  }
  if (!digits || text.find_first_not_of(L' ', i) != std::wstring::npos) return 0;
  if (negative) value = -value;
  if (isSigned ? (value < INT32_MIN || value > INT32_MAX) : value > 0xFFFFFFFFLL) return 0;
  if (translated) *translated = TRUE;
  return static_cast<UINT>(value);
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
  const std::wstring text = isSigned ? std::to_wstring(static_cast<int>(value)) : std::to_wstring(value);
  return SetDlgItemTextW(dialog, id, text.c_str());
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND item = GetDlgItem(dialog, id);
  if (!item) return FALSE;
  SendMessageW(item, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  return static_cast<UINT>(SendDlgItemMessageW(dialog, id, BM_GETCHECK, 0, 0));
}

BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId) {
  for (int id = firstId; id <= lastId; ++id) CheckDlgButton(dialog, id, id == checkId ? BST_CHECKED : BST_UNCHECKED);
  return TRUE;
}
