#include <edits/edits.h>

#include <win/shell.h>

#include <algorithm>

namespace edits {

CString ClipboardText(int maxLength) {
  CString text;
  if (!IsClipboardFormatAvailable(CF_UNICODETEXT) || !OpenClipboard(nullptr)) return text;
  if (auto data = static_cast<HGLOBAL>(GetClipboardData(CF_UNICODETEXT))) {
    if (auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
      text = CString(chars).Left(maxLength);
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

bool IsNumberText(const CString& text) {
  int points = 0;
  for (int i = 0; i < text.GetLength(); ++i) {
    const wchar_t c = text[i];
    if (c == L'.') {
      if (++points > 1) return false;
    } else if (c == L'-') {
      if (i != 0) return false;
    } else if (c < L'0' || c > L'9') {
      return false;
    }
  }
  return true;
}

void EnterLeavesTheEdit(CWnd& edit, UINT message, WPARAM wParam) {
  if (message >= WM_KEYDOWN && message <= WM_UNICHAR && wParam == VK_RETURN) {
    if (CWnd* parent = edit.GetParent()) parent->SetFocus();
  }
}

BEGIN_MESSAGE_MAP(CFilterEdit, CEdit)
ON_WM_CHAR()
END_MESSAGE_MAP()

LRESULT CFilterEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  EnterLeavesTheEdit(*this, message, wParam);
  if (message == WM_PASTE) {
    OnPaste();
    return 1;
  }
  return CEdit::WindowProc(message, wParam, lParam);
}

void CFilterEdit::OnChar(UINT ch, UINT, UINT) {
  if (m_strExclude.Find(static_cast<wchar_t>(ch)) >= 0) {
    MessageBeep(0xFFFFFFFF);
    return;
  }
  Default();
}

void CFilterEdit::OnPaste() {
  CString pasted = ClipboardText(m_nMaxLen);
  if (pasted.IsEmpty()) return;
  if (pasted.FindOneOf(m_strExclude) >= 0) {
    MessageBeep(0xFFFFFFFF);
    return;
  }
  int start = 0, end = 0;
  GetSel(start, end);
  CString text;
  GetWindowText(text);
  text.Delete(start, end - start);
  pasted = pasted.Left(std::max(0, m_nMaxLen - text.GetLength()));
  text.Insert(start, pasted);
  SetWindowText(text);
  SetSel(start + pasted.GetLength(), start + pasted.GetLength());
}

}  // namespace edits
