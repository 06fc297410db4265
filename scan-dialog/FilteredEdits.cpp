#include "FilteredEdits.h"

#include <algorithm>
#include <cwchar>

namespace mirvo {

namespace {

constexpr int kMaxPastedNumber = 64;

using edits::ClipboardText;
using edits::EnterLeavesTheEdit;
using edits::IsNumberText;

}  // namespace

BEGIN_MESSAGE_MAP(CDoubleEdit, CEdit)
ON_WM_CHAR()
END_MESSAGE_MAP()

LRESULT CDoubleEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return Guarded(
      L"message handler",
      [&]() -> LRESULT {
        EnterLeavesTheEdit(*this, message, wParam);
        if (message == WM_PASTE) {
          OnPaste();
          return 0;
        }
        return CEdit::WindowProc(message, wParam, lParam);
      },
      LRESULT{0});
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

}  // namespace mirvo
