// The locale's settings that tests give the locale functions (win/locale.h).
#pragma once

#include <win/locale.h>

#include <optional>

namespace platform {

// Makes LOCALE_IPAPERSIZE give `code` (0: no value); nullopt returns to the
// user's locale.
void setLocalePaperSizeForTest(std::optional<int> code);

}  // namespace platform
