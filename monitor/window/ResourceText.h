// Texts of the program's string table, as the windows load them.
#pragma once

#include <win/cstring.h>

// String `id` of Tavrin's string table; empty when there is none.
CString LoadText(UINT id);
