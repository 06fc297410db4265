#include "Common/Service/Devices.h"

#include "Common/CommonFunc.h"

#include <win/cfgmgr.h>

int ReenumerateDevices() {
  DEVINST root = 0;
  CONFIGRET result = CM_Locate_DevNodeW(&root, nullptr, CM_LOCATE_DEVNODE_NORMAL);
  if (result != CR_SUCCESS) {
    TraceLine(L"CM_Locate_DevNode failed: %x", result);
    return 0;
  }
  result = CM_Reenumerate_DevNode(root, CM_REENUMERATE_NORMAL);
  if (result != CR_SUCCESS) {
    TraceLine(L"CM_Reenumerate_DevNode failed: %x", result);
    return 0;
  }
  return 1;
}
