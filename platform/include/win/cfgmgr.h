// The configuration manager's view of the device tree (cfgmgr32): device
// nodes by number, their status, and re-enumeration (platform/pnp.h).
#pragma once

#include <win/base.h>

using CONFIGRET = DWORD;
using PULONG = ULONG*;
using DEVINST = DWORD;
using PDEVINST = DEVINST*;
using DEVINSTID_W = LPWSTR;

constexpr CONFIGRET CR_SUCCESS = 0x00;
constexpr CONFIGRET CR_INVALID_POINTER = 0x03;
constexpr CONFIGRET CR_INVALID_FLAG = 0x04;
constexpr CONFIGRET CR_INVALID_DEVNODE = 0x05;
constexpr CONFIGRET CR_NO_SUCH_DEVNODE = 0x0D;
constexpr CONFIGRET CR_FAILURE = 0x13;

constexpr ULONG CM_LOCATE_DEVNODE_NORMAL = 0x0;
constexpr ULONG CM_REENUMERATE_NORMAL = 0x0;

// Status bits of a device node.
constexpr ULONG DN_DRIVER_LOADED = 0x00000002;
constexpr ULONG DN_STARTED = 0x00000008;
constexpr ULONG DN_HAS_PROBLEM = 0x00000400;

constexpr ULONG CM_PROB_FAILED_INSTALL = 28;

// The node of a device instance id (any case); the root of the tree for a
// null or empty id. CR_NO_SUCH_DEVNODE for a device not present.
CONFIGRET CM_Locate_DevNodeW(PDEVINST devInst, DEVINSTID_W deviceId, ULONG flags);
// Re-enumerates the node and everything below it: for the root, every
// present device without a driver gets one that the driver store offers for
// its hardware ids.
CONFIGRET CM_Reenumerate_DevNode(DEVINST devInst, ULONG flags);
// A present device's status bits and problem number (0 when it works);
// CR_NO_SUCH_DEVNODE for a device not present.
CONFIGRET CM_Get_DevNode_Status(PULONG status, PULONG problemNumber, DEVINST devInst, ULONG flags);
