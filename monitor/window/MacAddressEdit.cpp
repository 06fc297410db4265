#include "MacAddressEdit.h"

#include "IPAddressRules.h"
#include "ResourceText.h"
#include "resource.h"

#include <win/dialogs.h>

BEGIN_MESSAGE_MAP(CMacAddressEdit, CEdit)
ON_WM_CHAR()
ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

void CMacAddressEdit::OnChar(UINT ch, UINT, UINT) {
  const bool hexDigit = (ch >= L'0' && ch <= L'9') || (ch >= L'a' && ch <= L'f') || (ch >= L'A' && ch <= L'F');
  if (hexDigit || ch == L'-' || ch == 8) Default();
}

void CMacAddressEdit::OnKillFocus(CWnd* newWindow) {
  CEdit::OnKillFocus(newWindow);
  CString text;
  GetWindowText(text);
  bool invalid = false;
  const CString shown = FormatMacText(text, invalid);
  if (invalid) ::MessageBoxW(::GetParent(m_hWnd), LoadText(IDS_INVALID_FORMAT), LoadText(IDS_INFORMATION), MB_OK);
  SetWindowText(shown);
}
