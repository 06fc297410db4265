/*
 * Asks the configuration manager to re-enumerate the device tree from its root node, giving 1 only
 * when both calls succeed.
 */
#include "Devices.h"

#include "../CommonFunc.h"

#include <win/cfgmgr.h>

int ReenumerateDevices() {
  DEVINST root = 0;
  if (const CONFIGRET result = CM_Locate_DevNodeW(&root, nullptr, CM_LOCATE_DEVNODE_NORMAL); result != CR_SUCCESS) {
    TraceLine(L"CM_Locate_DevNode failed: %x", result);
    return 0;
  }
  if (const CONFIGRET result = CM_Reenumerate_DevNode(root, CM_REENUMERATE_NORMAL); result != CR_SUCCESS) {
    TraceLine(L"CM_Reenumerate_DevNode failed: %x", result);
    return 0;
  }
  return 1;
}
