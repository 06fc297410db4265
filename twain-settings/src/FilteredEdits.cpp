/*
 * Filters typing and pasting into the numeric edit, and widens the combo box's drop-down list as
 * it opens. A typed key passes the shared number check first, then the mode's rules, then the
 * limits. Only a key that passes all three reaches Default, the edit's own handling.
 */
#include "FilteredEdits.h"

#include "Trace.h"

#include <algorithm>

namespace {

void Beep() { MessageBeep(0xFFFFFFFF); }

}  // namespace

BEGIN_MESSAGE_MAP(CFloatEdit, CEdit)
ON_WM_CHAR()
END_MESSAGE_MAP()

LRESULT CFloatEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  edits::EnterLeavesTheEdit(*this, message, wParam);
  // A paste is answered by the filtered paste and never reaches the edit's own paste handling.
  if (message == WM_PASTE) {
    OnPaste();
    return 1;
  }
  return CEdit::WindowProc(message, wParam, lParam);
}

void CFloatEdit::OnChar(UINT ch, UINT, UINT) {
  WriteTrace(L"CFloatEdit::OnChar=%d\r\n", static_cast<int>(ch));
  const auto key = edits::TakeNumberKey(*this, ch, m_dMin);
  // Without a result from the shared check, the key goes no further.
  if (!key) return;
  // The mode's own rules refuse a key with a beep.
  if (ch != VK_BACK) {
    const bool hasPoint = key->candidate.Find(L'.') >= 0;
    // For example, mode 1 refuses ".", mode 2 refuses a candidate beginning "00", and mode 0
    // refuses "123" (over two characters without a point) and "1.234" (over two decimals).
    const bool refused = (m_nMode == 1 && ch == L'.') ||
                         (m_nMode == 2 && (key->candidate.Left(2) == L"00" || key->decimals > m_nDecimals)) ||
                         (m_nMode == 0 && ((!hasPoint && key->candidate.GetLength() > 2) || key->decimals > 2));
    if (refused) return Beep();
  }
  // Backspace is checked against the limits too. With m_bCheckMin other than 1, only the maximum
  // applies: with a maximum of 100, a candidate of 150 beeps.
  if (key->value > m_dMax || (m_bCheckMin == 1 && key->value < m_dMin)) return Beep();
  Default();
}

void CFloatEdit::OnPaste() { edits::PasteNumber(*this, m_dMin, m_dMax); }

BEGIN_MESSAGE_MAP(CAutoWidthComboBox, CComboBox)
ON_CONTROL_REFLECT(CBN_DROPDOWN, OnDropdown)
END_MESSAGE_MAP()

void CAutoWidthComboBox::OnDropdown() {
  CClientDC dc(this);
  CFont* font = GetFont();
  // The old font is restored only when one was selected here.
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
  // The list only widens; it never becomes narrower than its current dropped width.
  if (widest > GetDroppedWidth()) SetDroppedWidth(widest);
}
