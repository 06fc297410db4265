// Mutexes and events: their state, and where it lives (in memory for an
// unnamed object, in the machine-state folder for a named one).
#pragma once

#include <platform/clock.h>
#include <win/base.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace platform::kernel {

enum class SyncKind : std::uint32_t { Mutex = 1, Event = 2 };

// The state of a mutex or an event. A named object keeps it in its file in
// this layout (native 32-bit fields), shared by every process of the machine.
struct SyncState {
  SyncKind kind;
  std::uint32_t signalled;    // event
  std::uint32_t manualReset;  // event
  std::uint32_t ownerPid;     // mutex: the owning thread's process and thread
  std::uint32_t ownerTid;
  std::uint32_t count;      // mutex: recursion count, 0 when free
  std::uint32_t abandoned;  // mutex: the last owner ended without releasing it
};

class SyncStore {
 public:
  virtual ~SyncStore() = default;
  // Runs `change` on the state atomically (machine-wide for a named object);
  // the state is written back when `change` returns true. Called with the
  // process's wait lock held. False, with the last error set, when the state
  // could not be reached: another process kept it past the wait that every
  // lock of the machine state has, or past `deadline` (the layer's clock
  // time at which the caller's wait times out) when that comes first
  // (ERROR_LOCK_VIOLATION).
  virtual bool update(clock::Ms deadline, const std::function<bool(SyncState&)>& change) = 0;
  virtual bool machineWide() const = 0;
};

std::unique_ptr<SyncStore> memoryStore(const SyncState& initial);

// The file of the named object `name`, inside the machine's kernel-objects
// folder whatever the name holds; nullopt, with the last error set, when the
// name is too long (ERROR_INVALID_NAME) or the machine state cannot be had.
std::optional<std::filesystem::path> namedObjectPath(std::wstring_view name);

// Joins the named object at `path`, held by any process of the machine, or
// creates it with `initial` when `create` is set and nobody holds it.
// `existed` tells which. Null with the last error set when it fails: missing
// (ERROR_FILE_NOT_FOUND), of another kind (ERROR_INVALID_HANDLE), unusable.
std::unique_ptr<SyncStore> openNamedStore(const std::filesystem::path& path, bool create, const SyncState& initial,
                                          bool& existed);

// A thread ends: the mutexes it still owns become abandoned.
void abandonMutexesOfThisThread();

}  // namespace platform::kernel
