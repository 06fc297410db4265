/*
 * Passes a typed character on to the edit control only when PitchEditAccepts allows it.
 */
#include "PitchEdit.h"

#include "FilteredEdit.h"

BEGIN_MESSAGE_MAP(CPitchEdit, CEdit)
ON_WM_CHAR()
END_MESSAGE_MAP()

void CPitchEdit::OnChar(UINT ch, UINT, UINT) {
  std::wstring text;
  if (PitchEditAccepts(TypedKey(*this, ch, text))) Default();
}
