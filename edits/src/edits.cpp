/*
 * Implements the shared edit-control helpers: reading clipboard text, checking number text, moving
 * focus on Enter, and the key and paste steps of number edits, along with CFilterEdit. CFilterEdit
 * routes every message through WindowProc, where Enter hands off focus and WM_PASTE goes to
 * OnPaste instead of the edit's own paste. Typed characters reach OnChar through the message map.
 * The number helpers read the edit's selection and text, build the text the change would produce,
 * and then either apply it or drop it.
 */
#include <edits/edits.h>

#include <win/shell.h>

#include <algorithm>
#include <cwchar>

namespace edits {

CString ClipboardText(int maxLength) {
  CString text;
  // Availability is checked first so the clipboard is not opened for nothing. When opening fails,
  // nothing is held and nothing needs closing.
  if (!IsClipboardFormatAvailable(CF_UNICODETEXT) || !OpenClipboard(nullptr)) return text;
  if (auto data = static_cast<HGLOBAL>(GetClipboardData(CF_UNICODETEXT))) {
    if (auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
      // CString copies up to the terminator before Left cuts, so the lock is released right after.
      text = CString(chars).Left(maxLength);
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

// Empty text passes, as do "-" and "." on their own; wcstod reads each of these as 0.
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
  // The range from WM_KEYDOWN to WM_UNICHAR covers key down and up, the character messages and
  // their system forms. Enter arrives as 13 in each of them.
  if (message >= WM_KEYDOWN && message <= WM_UNICHAR && wParam == VK_RETURN) {
    if (CWnd* parent = edit.GetParent()) parent->SetFocus();
  }
}

std::optional<NumberKey> TakeNumberKey(CEdit& edit, UINT ch, double minimum) {
  const bool backspace = ch == VK_BACK;
  const CString admitted = minimum < 0 ? L"-0123456789." : L"0123456789.";
  if (!backspace && admitted.Find(static_cast<wchar_t>(ch)) < 0) return std::nullopt;
  int start = 0, end = 0;
  edit.GetSel(start, end);
  CString text;
  edit.GetWindowText(text);
  // The selection leaves the control at once and the local copy is kept in step, so start becomes
  // the caret position.
  if (start != end) {
    edit.ReplaceSel(L"");
    text.Delete(start, end - start);
    if (backspace) return std::nullopt;
  }
  NumberKey key{text};
  // For example, "12.5" with the caret at 4 and the key 3 gives "12.53", decimals 2 and value
  // 12.53.
  key.candidate.Insert(start, static_cast<wchar_t>(ch));
  const CString& candidate = key.candidate;
  const auto count = [&candidate](wchar_t c) {
    return std::count(candidate.GetString(), candidate.GetString() + candidate.GetLength(), c);
  };
  const auto minus = count(L'-');
  if (count(L'.') > 1 || minus > 1 || (minus == 1 && candidate[0] != L'-')) return std::nullopt;
  const int point = candidate.Find(L'.');
  key.decimals = point >= 0 ? candidate.GetLength() - point - 1 : 0;
  // wcstod stops at the first character it cannot use, so a backspace's 8 ends the number.
  key.value = std::wcstod(candidate, nullptr);
  return key;
}

void PasteNumber(CEdit& edit, double minimum, double maximum) {
  constexpr int kMaxPastedNumber = 64;
  const CString pasted = ClipboardText(kMaxPastedNumber);
  if (pasted.IsEmpty()) return;
  int start = 0, end = 0;
  edit.GetSel(start, end);
  CString candidate;
  edit.GetWindowText(candidate);
  candidate.Delete(start, end - start);
  candidate.Insert(start, pasted);
  const double value = std::wcstod(candidate, nullptr);
  // Both the pasted text and the result are checked. Pasting "-3" after "12" gives "12-3", which
  // fails.
  if (!IsNumberText(pasted) || !IsNumberText(candidate) || value < minimum || value > maximum) {
    MessageBeep(0xFFFFFFFF);
    return;
  }
  edit.SetWindowText(candidate);
  edit.SetSel(candidate.GetLength(), candidate.GetLength());
}

BEGIN_MESSAGE_MAP(CFilterEdit, CEdit)
ON_WM_CHAR()
END_MESSAGE_MAP()

LRESULT CFilterEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  EnterLeavesTheEdit(*this, message, wParam);
  if (message == WM_PASTE) {
    OnPaste();
    // Returning here means the edit's own paste never runs.
    return 1;
  }
  return CEdit::WindowProc(message, wParam, lParam);
}

void CFilterEdit::OnChar(UINT ch, UINT, UINT) {
  if (m_strExclude.Find(static_cast<wchar_t>(ch)) >= 0) {
    MessageBeep(0xFFFFFFFF);
    return;
  }
  // Default hands the character on to the edit.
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
  // For example, with a limit of 30 and 25 characters of which 5 are selected, 20 remain, so at
  // most 10 pasted characters go in.
  pasted = pasted.Left(std::max(0, m_nMaxLen - text.GetLength()));
  text.Insert(start, pasted);
  SetWindowText(text);
  SetSel(start + pasted.GetLength(), start + pasted.GetLength());
}

}  // namespace edits
