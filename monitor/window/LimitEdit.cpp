/*
 * Passes a typed character on to the edit control only when LimitEditAccepts allows it for
 * m_nMode.
 */
#include "LimitEdit.h"

#include "FilteredEdit.h"

BEGIN_MESSAGE_MAP(CLimitEdit, CEdit)
ON_WM_CHAR()
END_MESSAGE_MAP()

void CLimitEdit::OnChar(UINT ch, UINT, UINT) {
  std::wstring text;
  if (LimitEditAccepts(m_nMode, TypedKey(*this, ch, text))) Default();
}
