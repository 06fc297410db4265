// The device tree's store, for the layer's SetupAPI and configuration-manager functions.
#pragma once

#include "../files/atomic.h"

#include <platform/pnp.h>
#include <optional>

namespace platform::pnp::detail {

// The node number of the tree's root (CM_Locate_DevNodeW without an id).
inline constexpr unsigned long kRootNode = 1;

// A device with its node number, which stays its own for as long as it is in the tree.
struct Node {
  unsigned long node = 0;
  Device device;
  std::string unknownFields{};  // fields a newer store holds, as stored: kept through a rewrite
};
// The tree's nodes; nullopt (errno set) when its store cannot be read.
std::optional<std::vector<Node>> nodes();
std::optional<Node> findNode(unsigned long node);

// The number of a driver-store package's name "oem<N>.inf" (any case); nothing for another name.
std::optional<unsigned long> packageNumber(std::wstring_view name);

// Held while the driver store's packages are numbered, deleted, or read and
// put on devices (an install holds it from storing its package to its last
// device), so that no package is deleted while it is installed and no two
// take one number. Not held past the wait every lock of the machine state
// has, with the last error set (ERROR_LOCK_VIOLATION).
class PackageLock {
 public:
  PackageLock();
  bool held() const { return lock_ && lock_->held(); }

 private:
  std::optional<platform::detail::FileLock> lock_;  // none without a machine
};

// Counts one re-enumeration of the whole tree.
bool recordReenumeration();

}  // namespace platform::pnp::detail
