// The device tree's store, for the layer's SetupAPI and configuration-manager functions.
#pragma once

#include <platform/pnp.h>

namespace platform::pnp::detail {

// The node number of the tree's root (CM_Locate_DevNodeW without an id).
inline constexpr unsigned long kRootNode = 1;

// A device with its node number, which stays its own for as long as it is in the tree.
struct Node {
  unsigned long node = 0;
  Device device;
  std::string unknownFields{};  // fields a newer store holds, as stored: kept through a rewrite
};
std::vector<Node> nodes();
std::optional<Node> findNode(unsigned long node);

// The number of a driver-store package's name "oem<N>.inf" (any case); nothing for another name.
std::optional<unsigned long> packageNumber(std::wstring_view name);

// Counts one re-enumeration of the whole tree.
bool recordReenumeration();

}  // namespace platform::pnp::detail
