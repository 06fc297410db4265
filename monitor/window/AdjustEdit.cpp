/*
 * A typed character reaches the edit only when AdjustEditAccepts admits it.
 */
#include "AdjustEdit.h"

#include "FilteredEdit.h"

BEGIN_MESSAGE_MAP(CAdjustEdit, CEdit)
ON_WM_CHAR()
END_MESSAGE_MAP()

void CAdjustEdit::OnChar(UINT ch, UINT, UINT) {
  std::wstring text;
  if (AdjustEditAccepts(TypedKey(*this, ch, text))) Default();
}
