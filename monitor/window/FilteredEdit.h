// The edit controls whose typed characters are filtered (CLimitEdit,
// CAdjustEdit, CPitchEdit, CMacAddressEdit) share this: a typed character
// reaches the edit only when the control's filter admits it.
#pragma once

#include "EditFilters.h"

#include <win/afxwin.h>

// The key a typed character makes, with the edit's text and selection now.
EditKey TypedKey(const CWnd& edit, UINT ch, std::wstring& textStore);
