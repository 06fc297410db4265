// The cursor, which is recorded: there is no screen to show it on.
#include <win/dialogs.h>

#include <atomic>

namespace {
std::atomic<HCURSOR> cursor{nullptr};
}  // namespace

HCURSOR SetCursor(HCURSOR newCursor) { return cursor.exchange(newCursor); }
HCURSOR GetCursor() { return cursor; }
