// The machine's moves recorded with MOVEFILE_DELAY_UNTIL_REBOOT: a store of
// the machine state (store_text.h), machinePath("files") /
// "pending-reboot-moves", rewritten whole for each move, so that a full disk
// fails the move it records and leaves the others as they were.
#pragma once

#include <string_view>

namespace platform::detail {

// Adds a move of `from` to `to` (an empty `to` asks for deletion) after those
// recorded. Returns 0 or an errno (kStoreRefused for a file that is not the
// store, which stays as it is).
int recordRebootMove(std::wstring_view from, std::wstring_view to);

}  // namespace platform::detail
