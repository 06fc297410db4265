/*
 * Passes each typed character through FilterNumberKey: a rejected key is dropped, and any other
 * reaches the edit, with 'p' arriving as 'P'.
 */
#include "NumberEdit.h"

#include "RecipientArray.h"

BEGIN_MESSAGE_MAP(CNumberEdit, CEdit)
ON_WM_CHAR()
END_MESSAGE_MAP()

void CNumberEdit::OnChar(UINT c, UINT repeat, UINT flags) {
  const wchar_t passed = FilterNumberKey(static_cast<wchar_t>(c));
  if (passed == 0) return;
  DefWindowProc(WM_CHAR, passed, MAKELPARAM(repeat, flags));
}
