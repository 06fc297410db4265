#include "ResourceText.h"

#include <TavrinStrings.h>

CString LoadText(UINT id) { return CString(TavrinString(id)); }
