/*
 * Filters the MAC field's keys. When the focus leaves, it replaces the text with FormatMacText's
 * pair form and remembers the text it was made from, so TypedText still returns that text while
 * the pairs stand.
 */
#include "MacAddressEdit.h"

#include "IPAddressRules.h"
#include "ResourceText.h"
#include "resource.h"

#include <win/dialogs.h>

BEGIN_MESSAGE_MAP(CMacAddressEdit, CEdit)
ON_WM_CHAR()
ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

namespace {

CString textOf(const CWnd& edit) {
  CString text;
  edit.GetWindowText(text);
  return text;
}

}  // namespace

CString CMacAddressEdit::TypedText() const {
  const CString text = textOf(*this);
  // Text edited after the pairs appeared no longer equals m_shown, so it is taken as the typed
  // text.
  return !m_shown.IsEmpty() && text == m_shown ? m_typed : text;
}

bool CMacAddressEdit::ShowAsPairs() {
  m_typed = TypedText();
  bool invalid = false;
  m_shown = FormatMacText(m_typed, invalid);
  SetWindowText(m_shown);
  return !invalid;
}

void CMacAddressEdit::OnChar(UINT ch, UINT, UINT) {
  const bool hexDigit = (ch >= L'0' && ch <= L'9') || (ch >= L'a' && ch <= L'f') || (ch >= L'A' && ch <= L'F');
  // Character 8 is Backspace, so deleting still works.
  if (hexDigit || ch == L'-' || ch == 8) Default();
}

void CMacAddressEdit::OnKillFocus(CWnd* newWindow) {
  CEdit::OnKillFocus(newWindow);
  // Pairs already shown have had their say.
  if (!m_shown.IsEmpty() && textOf(*this) == m_shown) return;
  if (!ShowAsPairs())
    ::MessageBoxW(::GetParent(m_hWnd), LoadText(IDS_INVALID_FORMAT), LoadText(IDS_INFORMATION), MB_OK);
}
