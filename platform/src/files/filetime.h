// File times in Windows' form.
#pragma once

#include <win/base.h>

#include <ctime>

namespace platform::detail {

FILETIME toFileTime(const struct timespec& time);

}  // namespace platform::detail
