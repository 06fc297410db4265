/*
 * Filters the numeric edits. Each key goes through TakeNumberKey, then the kind's rules, then the
 * m_dMin/m_dMax range, and only after that reaches the edit through Default. A paste never reaches
 * CEdit: PasteNumber handles it instead.
 */
#include "FilteredEdits.h"

namespace mirvo {

BEGIN_MESSAGE_MAP(CDoubleEdit, CEdit)
ON_WM_CHAR()
END_MESSAGE_MAP()

LRESULT CDoubleEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // CDoubleEdit does not derive from CGuarded, so a throwing handler is caught here and the
  // message is answered with 0.
  return Guarded(
      L"message handler",
      [&]() -> LRESULT {
        edits::EnterLeavesTheEdit(*this, message, wParam);
        if (message == WM_PASTE) {
          OnPaste();
          return 0;
        }
        return CEdit::WindowProc(message, wParam, lParam);
      },
      LRESULT{0});
}

void CDoubleEdit::OnChar(UINT ch, UINT, UINT) {
  const auto key = edits::TakeNumberKey(*this, ch, m_dMin);
  if (!key) return;
  // The kind's own rules drop a key without a sound.
  if (ch != VK_BACK) {
    if (m_nKind == 1 && ch == L'.') return;
    if (m_nKind == 2 && (key->candidate.Left(2) == L"00" || key->decimals > m_nDigits)) return;
  }
  // The minimum is checked only when m_bCheckMin is set.
  if (key->value > m_dMax || (m_bCheckMin && key->value < m_dMin)) {
    MessageBeep(0xFFFFFFFF);
    return;
  }
  Default();
}

void CDoubleEdit::OnPaste() { edits::PasteNumber(*this, m_dMin, m_dMax); }

}  // namespace mirvo
