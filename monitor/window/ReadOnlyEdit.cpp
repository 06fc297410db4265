/*
 * Paints its own text and background colours through the reflected colour message. It owns one
 * brush, which is replaced whenever the colour changes and deleted in the destructor.
 */
#include "ReadOnlyEdit.h"

BEGIN_MESSAGE_MAP(CReadOnlyEdit, CEdit)
ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

CReadOnlyEdit::~CReadOnlyEdit() {
  if (m_brBack) DeleteObject(m_brBack);
}

void CReadOnlyEdit::ReplaceBrush(COLORREF colour) {
  m_crBack = colour;
  // The old brush is deleted first so that each change does not leak one.
  if (m_brBack) DeleteObject(m_brBack);
  m_brBack = CreateSolidBrush(m_crBack);
}

void CReadOnlyEdit::UseWindowBkColor() {
  m_bUseWindowColor = TRUE;
  ReplaceBrush(GetSysColor(COLOR_WINDOW));
  if (m_hWnd) Invalidate();
}

void CReadOnlyEdit::SetTextColor(COLORREF colour) {
  m_crText = colour;
  if (m_hWnd) Invalidate();
}

HBRUSH CReadOnlyEdit::CtlColor(CDC* dc, UINT) {
  dc->SetTextColor(m_crText);
  // The system colour is checked on every paint, so a changed window colour rebuilds the brush.
  if (m_bUseWindowColor && GetSysColor(COLOR_WINDOW) != m_crBack) ReplaceBrush(GetSysColor(COLOR_WINDOW));
  dc->SetBkColor(m_crBack);
  return m_brBack;
}
