// The framework's dialogs (CDialog) and data exchange (DDX_/DDV_), with the
// framework's own refusal messages.
#include <platform/resources.h>
#include <win/afxwin.h>

#include "ui_internal.h"

#include <cerrno>
#include <cmath>
#include <cwchar>
#include <limits>
#include <string>

namespace {

using namespace platform::ui::detail;
using platform::ui::framework::moduleOfObject;

// A data exchange failure unwinds to UpdateData.
struct ExchangeFailed {};

}  // namespace

// --- CDialog ----------------------------------------------------------------------------

const AFX_MSGMAP* CDialog::GetThisMessageMap() {
  using ThisClass = CDialog;
  // IDOK and IDCANCEL route to OnOK and OnCancel, and WM_INITDIALOG routes to HandleInitDialog. An
  // all-zero entry ends the table, and lookup continues in CWnd's map.
  static const AFX_MSGMAP_ENTRY entries[] = {ON_COMMAND(IDOK, OnOK) ON_COMMAND(IDCANCEL, OnCancel) ON_MESSAGE(
      WM_INITDIALOG, HandleInitDialog){0, 0, 0, 0, nullptr, nullptr}};
  static const AFX_MSGMAP map = {&CWnd::GetThisMessageMap, entries};
  return &map;
}

const AFX_MSGMAP* CDialog::GetMessageMap() const { return GetThisMessageMap(); }

CDialog::CDialog(LPCWSTR templateName, CWnd* parent) : m_pParentWnd(parent), templateName_(templateName) {}

// The template is looked up in the resources of the module whose code defines the object's class,
// or in that module's registered resource module.
HINSTANCE CDialog::TemplateModule() const { return platform::afx::resourceHandleOf(moduleOfObject(this)); }

BOOL CDialog::CreateFromTemplate(HWND parent, bool modal, bool asPage) {
  // A numeric ID takes precedence over the name. Each Create overload sets one and clears the
  // other.
  LPCWSTR name = templateId_ ? MAKEINTRESOURCEW(templateId_) : templateName_.GetString();
  HINSTANCE instance = TemplateModule();
  auto found = findTemplate(instance, name);
  if (!found) return FALSE;
  // As a page, the dialog loses its popup frame styles and becomes a child control at the origin,
  // so it can sit inside another window.
  if (asPage) {
    constexpr DWORD kFrame = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME | WS_VISIBLE;
    found->dialog.style = (found->dialog.style & ~kFrame) | WS_CHILD | DS_CONTROL;
    found->dialog.x = found->dialog.y = 0;
  }
  // The callback subclasses the new window to this object during creation. Success means
  // createDialog returned a handle.
  return createDialog(
             found->dialog, instance, found->id, found->init, parent, nullptr, 0,
             [this](HWND hwnd) { SubclassWindow(hwnd); }, modal) != nullptr;
}

namespace platform::ui::framework {

HMODULE moduleOfObject(const void* object) {
  // This reads the object's first pointer-sized word, which is the vtable pointer for a
  // polymorphic class, and finds the module containing it.
  HMODULE module = platform::res::moduleOf(*static_cast<void* const*>(object));
  static const HMODULE framework = platform::res::moduleOf(reinterpret_cast<const void*>(&moduleOfObject));
  // Classes defined in the framework itself, such as a plain CDialog, count as the program's, so
  // their templates and messages come from the program module.
  return module == framework ? platform::res::programModule() : module;
}

HWND modalOwnerFor(const CWnd* object, const CWnd* parent) {
  HWND hwnd = parent ? parent->m_hWnd : nullptr;
  // Without a parent, as the framework does, the thread's active window (a
  // sheet or dialog over the main window, which the new dialog must hold
  // still), else the application's main window.
  if (!hwnd) hwnd = GetActiveWindow();
  if (!hwnd) {
    CWinApp* app = platform::afx::appOf(moduleOfObject(object));
    // The object is never made its own owner when it is itself the main window.
    if (app && app->m_pMainWnd && app->m_pMainWnd != object) hwnd = app->m_pMainWnd->m_hWnd;
  }
  // A handle that is no longer a live window is dropped before modalOwner chooses the owner.
  return modalOwner(hwnd && IsWindow(hwnd) ? hwnd : nullptr);
}

}  // namespace platform::ui::framework

INT_PTR CDialog::DoModal() {
  HWND owner = platform::ui::framework::modalOwnerFor(this, m_pParentWnd);
  modal_ = true;
  if (!CreateFromTemplate(owner, true)) {
    // On failure the flag is cleared, so the object is not left marked modal, and -1 reports that
    // the dialog was not created.
    modal_ = false;
    return -1;
  }
  HWND dialog = m_hWnd;
  const INT_PTR result = runModal(dialog, owner);
  // If the object still holds the dialog, its own DestroyWindow runs. If the handle was detached
  // but is still alive, it is destroyed directly.
  if (m_hWnd == dialog)
    DestroyWindow();  // the object's own, which a dialog may extend
  else if (IsWindow(dialog))
    ::DestroyWindow(dialog);
  modal_ = false;
  return result;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
  templateId_ = templateId;
  // A dialog created from a numeric template also takes that ID as its help ID.
  m_nIDHelp = templateId;
  m_pParentWnd = parent;
  return CreateFromTemplate(parent ? parent->m_hWnd : nullptr, false);
}

BOOL CDialog::Create(LPCWSTR templateName, CWnd* parent) {
  // A name that is really an integer resource goes to the numeric overload, so templateId_ is set
  // and the name is not read as text.
  if (IS_INTRESOURCE(templateName)) return Create(static_cast<UINT>(reinterpret_cast<ULONG_PTR>(templateName)), parent);
  templateId_ = 0;
  templateName_ = templateName;
  m_pParentWnd = parent;
  return CreateFromTemplate(parent ? parent->m_hWnd : nullptr, false);
}

void CDialog::EndDialog(int result) { ::EndDialog(m_hWnd, result); }

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) { return OnInitDialog(); }

BOOL CDialog::OnInitDialog() {
  // Loading copies the member values into the controls. Returning TRUE lets the system give focus
  // to the first control.
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  // When validation fails, the dialog stays open with focus on the control that failed.
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::PreTranslateMessage(MSG* msg) {
  // The dialog manager sees a key only when the base class has not already translated it.
  return CWnd::PreTranslateMessage(msg) || PreTranslateDialogKeys(m_hWnd, msg);
}

BOOL CDialog::PreTranslateDialogKeys(HWND dialog, MSG* msg) {
  constexpr UINT kFirstKey = WM_KEYDOWN, kLastKey = 0x0109;
  // Only messages from WM_KEYDOWN through kLastKey reach IsDialogMessageW. Everything else returns
  // FALSE and is dispatched normally.
  if (msg->message < kFirstKey || msg->message > kLastKey) return FALSE;
  return ::IsDialogMessageW(dialog, msg);
}

void CDialog::GotoDlgCtrl(CWnd* control) {
  // With lParam TRUE, wParam is the handle of the control to focus. With FALSE, wParam 0 moves to
  // the next control and 1 to the previous one.
  if (control) SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control->m_hWnd), TRUE);
}
void CDialog::NextDlgCtrl() const { SendMessage(WM_NEXTDLGCTL, 0, FALSE); }
void CDialog::PrevDlgCtrl() const { SendMessage(WM_NEXTDLGCTL, 1, FALSE); }

// --- Data exchange ---------------------------------------------------------------------

void CWnd::DoDataExchange(CDataExchange*) {}

BOOL CWnd::UpdateData(BOOL saveAndValidate) {
  // FALSE loads members into controls and TRUE reads and validates them. Any refusal throws
  // ExchangeFailed from Fail, which is caught here. Members exchanged before the failure keep
  // their new values.
  CDataExchange dx(this, saveAndValidate);
  try {
    DoDataExchange(&dx);
  } catch (const ExchangeFailed&) {
    return FALSE;
  }
  return TRUE;
}

HWND CDataExchange::PrepareCtrl(int id) {
  // The control is remembered so that Fail and DDV_MaxChars act on the one prepared last. It is
  // null when the dialog has no such child.
  m_hWndLastControl = ::GetDlgItem(m_pDlgWnd->m_hWnd, id);
  m_bEditLastControl = FALSE;
  return m_hWndLastControl;
}

HWND CDataExchange::PrepareEditCtrl(int id) {
  PrepareCtrl(id);
  m_bEditLastControl = TRUE;
  return m_hWndLastControl;
}

void CDataExchange::Fail() {
  // Focus moves to the failing control, and an edit control also gets all its text selected. Fail
  // never returns normally.
  if (m_hWndLastControl && IsWindow(m_hWndLastControl)) {
    ::SetFocus(m_hWndLastControl);
    if (m_bEditLastControl) ::SendMessageW(m_hWndLastControl, EM_SETSEL, 0, static_cast<LPARAM>(-1));
  }
  throw ExchangeFailed{};
}

namespace {

// The framework's messages, with %1 and %2 filled in.
constexpr const wchar_t* kEnterInteger = L"Please enter an integer.";
constexpr const wchar_t* kEnterPositive = L"Please enter a positive integer.";
constexpr const wchar_t* kEnterNumber = L"Please enter a number.";
constexpr const wchar_t* kIntegerRange = L"Please enter an integer between %1 and %2.";
constexpr const wchar_t* kMaxChars = L"Please enter no more than %1 characters.";

std::wstring fill(std::wstring text, const std::wstring& first, const std::wstring& second = {}) {
  // Only the first occurrence of each mark is replaced. A %2 with no second value is removed.
  for (auto [mark, value] : {std::pair{L"%1", &first}, std::pair{L"%2", &second}}) {
    if (auto at = text.find(mark); at != std::wstring::npos) text.replace(at, 2, *value);
  }
  return text;
}

[[noreturn]] void refuse(CDataExchange* dx, const std::wstring& message) {
  // The message box is owned through the dialog's module's application. Fail then throws, so
  // refuse never returns.
  platform::afx::messageBoxOf(moduleOfObject(dx->m_pDlgWnd), message.c_str(), MB_ICONEXCLAMATION);
  dx->Fail();
}

std::wstring controlText(HWND control) {
  CString text;
  CWnd::FromHandle(control)->GetWindowText(text);
  return text.GetString();
}

// Sets a control's text only when it differs, so an unchanged value raises
// no change notification.
void setControlText(HWND control, const std::wstring& text) {
  if (controlText(control) != text) ::SetWindowTextW(control, text.c_str());
}

// A whole number as the framework reads one: blanks around it, an optional
// sign, at least one digit, nothing else; false also when it does not fit.
bool parseInteger(const std::wstring& text, bool allowMinus, long long low, long long high, long long& value) {
  // Blanks are skipped here, before the sign check, so that a minus after them is seen. For
  // example, " 42 " gives 42, while "4x" fails.
  const wchar_t* p = text.c_str();
  while (*p == L' ' || *p == L'\t') ++p;
  // A minus is refused for unsigned types, even "-0", which the range would otherwise pass.
  if (!allowMinus && *p == L'-') return false;
  wchar_t* end = nullptr;
  errno = 0;
  const long long parsed = std::wcstoll(p, &end, 10);
  // end == p means no digits were read; ERANGE means the number lies beyond long long.
  if (end == p || errno == ERANGE) return false;
  while (*end == L' ' || *end == L'\t') ++end;
  // The range is T's own. For example, for a short, "40000" fails because it exceeds 32767.
  if (*end || parsed < low || parsed > high) return false;
  value = parsed;
  return true;
}

template <class T>
void exchangeInteger(CDataExchange* dx, int id, T& value, const wchar_t* message) {
  // A missing control is skipped without error. Preparing it as an edit control makes a failure
  // select its text.
  HWND control = dx->PrepareEditCtrl(id);
  if (!control) return;
  constexpr bool isSigned = std::numeric_limits<T>::is_signed;
  if (!dx->m_bSaveAndValidate) {
    // A BYTE promotes to int here, so 7 is shown as "7" rather than as a character.
    setControlText(control, std::to_wstring(value));
    return;
  }
  long long parsed = 0;
  if (!parseInteger(controlText(control), isSigned, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(),
                    parsed))
    refuse(dx, message);
  // parsed already lies within T's range at this point, so the cast keeps its value.
  value = static_cast<T>(parsed);
}

template <class T>
void exchangeReal(CDataExchange* dx, int id, T& value, int digits) {
  HWND control = dx->PrepareEditCtrl(id);
  if (!control) return;
  if (!dx->m_bSaveAndValidate) {
    wchar_t buffer[64];
    // %g uses digits significant figures, 15 for double and 6 for float. For example, 0.1f shows
    // as "0.1".
    std::swprintf(buffer, 64, L"%.*g", digits, static_cast<double>(value));
    setControlText(control, buffer);
    return;
  }
  const std::wstring text = controlText(control);
  const wchar_t* p = text.c_str();
  wchar_t* end = nullptr;
  // wcstod skips leading white space itself. Values that overflow to infinity, or that parse as
  // inf or nan, fail isfinite and are refused.
  const double parsed = std::wcstod(p, &end);
  while (end && (*end == L' ' || *end == L'\t')) ++end;
  if (end == p || *end || !std::isfinite(parsed)) refuse(dx, kEnterNumber);
  value = static_cast<T>(parsed);
}

template <class T>
void checkRange(CDataExchange* dx, T value, T low, T high) {
  // The range is checked only when saving. Both overloads use the integer wording.
  if (!dx->m_bSaveAndValidate || (value >= low && value <= high)) return;
  refuse(dx, fill(kIntegerRange, std::to_wstring(low), std::to_wstring(high)));
}

}  // namespace

void DDX_Text(CDataExchange* dx, int id, int& value) { exchangeInteger(dx, id, value, kEnterInteger); }
void DDX_Text(CDataExchange* dx, int id, long& value) {
  int narrow = static_cast<int>(value);  // long is 32 bits in the programs' ABI
  exchangeInteger(dx, id, narrow, kEnterInteger);
  value = narrow;
}
void DDX_Text(CDataExchange* dx, int id, short& value) { exchangeInteger(dx, id, value, kEnterInteger); }
void DDX_Text(CDataExchange* dx, int id, UINT& value) { exchangeInteger(dx, id, value, kEnterPositive); }
void DDX_Text(CDataExchange* dx, int id, BYTE& value) {
  exchangeInteger(dx, id, value, L"Please enter an integer between 0 and 255.");
}
void DDX_Text(CDataExchange* dx, int id, double& value) { exchangeReal(dx, id, value, 15); }
void DDX_Text(CDataExchange* dx, int id, float& value) { exchangeReal(dx, id, value, 6); }

void DDX_Text(CDataExchange* dx, int id, CString& value) {
  HWND control = dx->PrepareEditCtrl(id);
  if (!control) return;
  if (dx->m_bSaveAndValidate)
    value = controlText(control);
  else
    setControlText(control, value.GetString());
}

void DDX_Check(CDataExchange* dx, int id, int& value) {
  HWND control = dx->PrepareCtrl(id);
  if (!control) return;
  if (dx->m_bSaveAndValidate) {
    // BM_GETCHECK gives 0 for unchecked, 1 for checked and 2 for indeterminate. On loading, a
    // value outside 0 to 2 is shown unchecked.
    value = static_cast<int>(::SendMessageW(control, BM_GETCHECK, 0, 0));
  } else {
    ::SendMessageW(control, BM_SETCHECK, value >= 0 && value <= 2 ? static_cast<WPARAM>(value) : 0, 0);
  }
}

void DDX_CBIndex(CDataExchange* dx, int id, int& index) {
  HWND control = dx->PrepareCtrl(id);
  if (!control) return;
  if (dx->m_bSaveAndValidate)
    index = static_cast<int>(::SendMessageW(control, CB_GETCURSEL, 0, 0));
  else
    ::SendMessageW(control, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
  // A control is subclassed only on the first exchange; later calls in either direction leave it
  // alone.
  if (control.m_hWnd) return;
  if (HWND hwnd = dx->PrepareCtrl(id)) control.SubclassWindow(hwnd);
}

void DDV_MaxChars(CDataExchange* dx, const CString& value, int maxChars) {
  // This uses the last prepared control, so it must follow its DDX_Text.
  if (!dx->m_bSaveAndValidate) {
    // Loading: the limit becomes the last edit's own limit.
    if (dx->m_hWndLastControl && dx->m_bEditLastControl)
      ::SendMessageW(dx->m_hWndLastControl, EM_LIMITTEXT, static_cast<WPARAM>(maxChars), 0);
    return;
  }
  // For example, with a limit of 10 and 11 characters entered, the message reads "Please enter no
  // more than 10 characters." and the edit is refocused.
  if (value.GetLength() > maxChars) refuse(dx, fill(kMaxChars, std::to_wstring(maxChars)));
}

void DDV_MinMaxInt(CDataExchange* dx, int value, int minValue, int maxValue) {
  checkRange(dx, value, minValue, maxValue);
}
void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT minValue, UINT maxValue) {
  checkRange(dx, value, minValue, maxValue);
}
