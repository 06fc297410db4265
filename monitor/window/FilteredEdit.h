// The edit controls whose typed characters are filtered (CLimitEdit,
// CAdjustEdit, CPitchEdit, CMacAddressEdit) share this: a typed character
// reaches the edit only when the control's filter admits it.
#pragma once

#include "EditFilters.h"

#include <win/afxcmn.h>

// The key a typed character makes, with the edit's text and selection now.
EditKey TypedKey(const CEdit& edit, UINT ch, std::wstring& textStore);
