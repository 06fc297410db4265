// The configuration manager over the device tree.
#include "tree.h"

#include "../files/nocase.h"

#include <win/cfgmgr.h>

CONFIGRET CM_Locate_DevNodeW(PDEVINST devInst, DEVINSTID_W deviceId, ULONG flags) {
  if (!devInst) return CR_INVALID_POINTER;
  if (flags != CM_LOCATE_DEVNODE_NORMAL) return CR_INVALID_FLAG;
  // A null or empty id locates the root node, which the device store never holds, so it answers
  // without reading the store.
  if (!deviceId || !*deviceId) {
    *devInst = platform::pnp::detail::kRootNode;
    return CR_SUCCESS;
  }
  // Reads the whole store on each call; nullopt means the store could not be read, which is
  // reported as a failure rather than as no such node.
  const auto nodes = platform::pnp::detail::nodes();
  if (!nodes) return CR_FAILURE;
  for (const auto& node : *nodes) {
    // Ids match without regard to case, and a node whose device is not present is skipped.
    if (node.device.present && platform::detail::equalsNoCase(node.device.instanceId, deviceId)) {
      *devInst = static_cast<DEVINST>(node.node);
      return CR_SUCCESS;
    }
  }
  return CR_NO_SUCH_DEVNODE;
}

CONFIGRET CM_Reenumerate_DevNode(DEVINST devInst, ULONG flags) {
  if (flags != CM_REENUMERATE_NORMAL) return CR_INVALID_FLAG;
  // Only the root re-enumerates; any other node is just checked to exist and be present.
  if (devInst != platform::pnp::detail::kRootNode) {
    const auto node = platform::pnp::detail::findNode(devInst);
    return node && node->device.present ? CR_SUCCESS : CR_NO_SUCH_DEVNODE;
  }
  if (!platform::pnp::detail::recordReenumeration()) return CR_FAILURE;
  // The store's packages, newest last, find drivers for devices that have none.
  for (const auto& package : platform::pnp::packages())
    if (!platform::pnp::installOnDriverlessDevices(package)) return CR_FAILURE;
  return CR_SUCCESS;
}

CONFIGRET CM_Get_DevNode_Status(PULONG status, PULONG problemNumber, DEVINST devInst, ULONG flags) {
  if (!status || !problemNumber) return CR_INVALID_POINTER;
  if (flags != 0) return CR_INVALID_FLAG;
  if (devInst == platform::pnp::detail::kRootNode) {
    *status = DN_DRIVER_LOADED | DN_STARTED;
    *problemNumber = 0;
    return CR_SUCCESS;
  }
  const auto node = platform::pnp::detail::findNode(devInst);
  // A node missing from the store is invalid, while a recorded but absent device is no such
  // devnode.
  if (!node) return CR_INVALID_DEVNODE;
  if (!node->device.present) return CR_NO_SUCH_DEVNODE;
  // A device with no class and problem 0 reads as a failed install; a recorded problem such as 28
  // is reported as it stands.
  const unsigned long problem =
      node->device.className.empty() && node->device.problem == 0 ? CM_PROB_FAILED_INSTALL : node->device.problem;
  *problemNumber = problem;
  *status = problem ? DN_HAS_PROBLEM : DN_DRIVER_LOADED | DN_STARTED;
  return CR_SUCCESS;
}
