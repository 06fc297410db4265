#include "FilteredEdits.h"

#include "Trace.h"

#include <algorithm>
#include <cwchar>

namespace {

constexpr int kMaxPastedNumber = 64;

using edits::ClipboardText;
using edits::EnterLeavesTheEdit;
using edits::IsNumberText;

void Beep() { MessageBeep(0xFFFFFFFF); }

}  // namespace

BEGIN_MESSAGE_MAP(CFloatEdit, CEdit)
ON_WM_CHAR()
END_MESSAGE_MAP()

LRESULT CFloatEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  EnterLeavesTheEdit(*this, message, wParam);
  if (message == WM_PASTE) {
    OnPaste();
    return 1;
  }
  return CEdit::WindowProc(message, wParam, lParam);
}

void CFloatEdit::OnChar(UINT ch, UINT, UINT) {
  WriteTrace(L"CFloatEdit::OnChar=%d\r\n", static_cast<int>(ch));
  const bool backspace = ch == VK_BACK;
  const CString allowed = m_dMin < 0 ? L"-0123456789." : L"0123456789.";
  if (!backspace && allowed.Find(static_cast<wchar_t>(ch)) < 0) return;
  int start = 0, end = 0;
  GetSel(start, end);
  CString text;
  GetWindowText(text);
  const bool removedSelection = start != end;
  if (removedSelection) {
    ReplaceSel(L"");
    text.Delete(start, end - start);
    if (backspace) return;
  }
  CString candidate = text;
  candidate.Insert(start, static_cast<wchar_t>(ch));
  const auto count = [&candidate](wchar_t c) {
    return std::count(candidate.GetString(), candidate.GetString() + candidate.GetLength(), c);
  };
  const auto minus = count(L'-');
  if (count(L'.') > 1 || minus > 1 || (minus == 1 && candidate[0] != L'-')) return;
  if (!backspace) {
    const int point = candidate.Find(L'.');
    const int afterPoint = point >= 0 ? candidate.GetLength() - point - 1 : 0;
    const bool refused = (m_nMode == 1 && ch == L'.') ||
                         (m_nMode == 2 && (candidate.Left(2) == L"00" || afterPoint > m_nDecimals)) ||
                         (m_nMode == 0 && ((point < 0 && candidate.GetLength() > 2) || afterPoint > 2));
    if (refused) return Beep();
  }
  // The number as far as the text is one (for a backspace up to the caret).
  const double value = std::wcstod(backspace ? text.Left(start).GetString() : candidate.GetString(), nullptr);
  if (value > m_dMax || (m_bCheckMin == 1 && value < m_dMin)) return Beep();
  Default();
}

void CFloatEdit::OnPaste() {
  const CString pasted = ClipboardText(kMaxPastedNumber);
  if (pasted.IsEmpty()) return;
  int start = 0, end = 0;
  GetSel(start, end);
  CString candidate;
  GetWindowText(candidate);
  candidate.Delete(start, end - start);
  candidate.Insert(start, pasted);
  const double value = std::wcstod(candidate, nullptr);
  if (!IsNumberText(pasted) || !IsNumberText(candidate) || value < m_dMin || value > m_dMax) return Beep();
  SetWindowText(candidate);
  SetSel(candidate.GetLength(), candidate.GetLength());
}

BEGIN_MESSAGE_MAP(CAutoWidthComboBox, CComboBox)
ON_CONTROL_REFLECT(CBN_DROPDOWN, OnDropdown)
END_MESSAGE_MAP()

void CAutoWidthComboBox::OnDropdown() {
  CClientDC dc(this);
  CFont* font = GetFont();
  CFont* old = font ? dc.SelectObject(font) : nullptr;
  TEXTMETRICW metrics{};
  dc.GetTextMetrics(&metrics);
  int widest = 0;
  for (int i = 0; i < GetCount(); ++i) {
    CString text;
    GetLBText(i, text);
    widest = std::max(
        widest, static_cast<int>(dc.GetTextExtent(text).cx + metrics.tmAveCharWidth + GetSystemMetrics(SM_CXVSCROLL)));
  }
  if (old) dc.SelectObject(old);
  if (widest > GetDroppedWidth()) SetDroppedWidth(widest);
}
