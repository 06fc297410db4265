#include "FilteredEdits.h"

#include <win/shell.h>

#include <algorithm>
#include <cwchar>

namespace mirvo {

namespace {

constexpr int kMaxPastedNumber = 64;

// Key down and up, characters, dead characters and their system forms.
bool IsKeyboardMessage(UINT message) { return message >= WM_KEYDOWN && message <= WM_KEYDOWN + 7; }

// Enter in any keyboard message first hands the focus to the parent, so that
// its focus-lost check runs.
void EnterLeavesTheEdit(CWnd& edit, UINT message, WPARAM wParam) {
  if (IsKeyboardMessage(message) && wParam == VK_RETURN) {
    if (CWnd* parent = edit.GetParent()) parent->SetFocus();
  }
}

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

// Digits, at most one point, a minus sign only first.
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

}  // namespace

BEGIN_MESSAGE_MAP(CDoubleEdit, CEdit)
ON_WM_CHAR()
END_MESSAGE_MAP()

LRESULT CDoubleEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  EnterLeavesTheEdit(*this, message, wParam);
  if (message == WM_PASTE) {
    OnPaste();
    return 0;
  }
  return CEdit::WindowProc(message, wParam, lParam);
}

void CDoubleEdit::OnChar(UINT ch, UINT, UINT) {
  const bool backspace = ch == VK_BACK;
  const CString admitted = m_dMin < 0 ? L"-0123456789." : L"0123456789.";
  if (!backspace && admitted.Find(static_cast<wchar_t>(ch)) < 0) return;
  int start = 0, end = 0;
  GetSel(start, end);
  CString text;
  GetWindowText(text);
  bool removedSelection = false;
  if (start != end) {
    ReplaceSel(L"");
    text.Delete(start, end - start);
    removedSelection = true;
  }
  CString candidate = text;
  if (!backspace) candidate.Insert(start, static_cast<wchar_t>(ch));
  if (backspace && removedSelection) return;
  const double value = std::wcstod(backspace ? text.Left(start).GetString() : candidate.GetString(), nullptr);
  const auto count = [&candidate](wchar_t c) {
    return static_cast<int>(std::count(candidate.GetString(), candidate.GetString() + candidate.GetLength(), c));
  };
  const int minus = count(L'-');
  if (count(L'.') > 1 || minus > 1 || (minus == 1 && candidate[0] != L'-')) return;
  if (!backspace) {
    if (m_nKind == 1 && ch == L'.') return;
    if (m_nKind == 2) {
      if (candidate.Left(2) == L"00") return;
      const int point = candidate.Find(L'.');
      if (point >= 0 && candidate.GetLength() - point - 1 > m_nDigits) return;
    }
  }
  if (value > m_dMax || (m_bCheckMin && value < m_dMin)) {
    MessageBeep(0xFFFFFFFF);
    return;
  }
  Default();
}

void CDoubleEdit::OnPaste() {
  const CString pasted = ClipboardText(kMaxPastedNumber);
  if (pasted.IsEmpty()) return;
  if (!IsNumberText(pasted)) {
    MessageBeep(0xFFFFFFFF);
    return;
  }
  int start = 0, end = 0;
  GetSel(start, end);
  CString candidate;
  GetWindowText(candidate);
  candidate.Delete(start, end - start);
  candidate.Insert(start, pasted);
  const double value = std::wcstod(candidate, nullptr);
  if (!IsNumberText(candidate) || value < m_dMin || value > m_dMax) {
    MessageBeep(0xFFFFFFFF);
    return;
  }
  SetWindowText(candidate);
  SetSel(candidate.GetLength(), candidate.GetLength());
}

BEGIN_MESSAGE_MAP(CFilterEdit, CEdit)
ON_WM_CHAR()
END_MESSAGE_MAP()

LRESULT CFilterEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  EnterLeavesTheEdit(*this, message, wParam);
  if (message == WM_PASTE) {
    OnPaste();
    return 0;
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

}  // namespace mirvo
