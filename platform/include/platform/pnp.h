// Plug and Play's state of the machine: the device tree and the driver store.
// Tests and the demo describe the devices a machine has; the programs see
// them through SetupAPI, the configuration manager and newdev (win/setupapi.h,
// win/cfgmgr.h, win/newdev.h), and through the layer's `pnputil`.
//
// The device tree is one file, machinePath("pnp")/"devices", replaced whole
// under a lock file beside it, so that separate processes (a test, the setup
// library, the driver installer, pnputil) see one tree. The driver store is
// the Windows INF folder: each package a copy "oem<N>.inf" in C:\Windows\inf.
#pragma once

#include <win/guid.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::pnp {

// Problem numbers of a device node (CM_Get_DevNode_Status).
inline constexpr unsigned long kNoProblem = 0;
inline constexpr unsigned long kProblemFailedInstall = 28;  // CM_PROB_FAILED_INSTALL: no driver

struct Device {
  // "USB\VID_1C4E&PID_0463&MI_02\6&1A2B3C4D&0&0002"; unique, compared without regard to case.
  std::wstring instanceId;
  std::vector<std::wstring> hardwareIds;  // most specific first, as the device reports them
  std::wstring description;               // SPDRP_DEVICEDESC
  std::wstring className;                 // SPDRP_CLASS; empty while no driver is installed
  GUID classGuid{};                       // the device's setup class
  std::vector<GUID> interfaceClasses;     // the interface classes it has interfaces of
  unsigned long problem = kNoProblem;
  bool present = true;         // connected now; a device that was seen once stays in the tree
  std::wstring driverPackage;  // the store's package installed on it ("oem3.inf"), empty when none
};

// The tree in the order devices were added.
std::vector<Device> devices();
std::optional<Device> findDevice(std::wstring_view instanceId);
// Adds a device; false when the instance id is empty or taken, or the state
// cannot be written.
bool addDevice(const Device& device);
// Applies `change` to every device for which it returns true, in one
// replacement of the tree; false when the state cannot be written.
bool updateDevices(const std::function<bool(Device&)>& change);
// Removes a device from the tree; false, with the error in the last error,
// when there is none (ERROR_NO_SUCH_DEVINST) or the state cannot be written.
bool removeDevice(std::wstring_view instanceId);

// How often the whole tree has been re-enumerated (CM_Reenumerate_DevNode).
unsigned reenumerations();

// --- The driver store ---------------------------------------------------------

// The store's folder, as a Windows path and as a real path.
inline constexpr const wchar_t* kInfFolder = L"C:\\Windows\\inf";
std::filesystem::path infFolder();
// The store's packages ("oem0.inf"...), in the order of their numbers.
std::vector<std::wstring> packages();
// Copies an INF into the store and returns its package name; a package with
// the same bytes is not added twice (its name comes back). Empty when the
// file cannot be read or is no INF (SetupOpenInfFileW, INF_STYLE_WIN4, fails),
// with the error in the thread's last error.
std::wstring addPackage(const std::filesystem::path& infFile);
// Installs the driver that an INF offers for `hardwareId` on every present
// device that reports that id (compared without regard to case, whole ids
// only): class, class GUID and description from the INF, no problem, and the
// package. `force` also replaces a working driver. Returns the number of
// devices installed, or nothing with the error in the last error
// (ERROR_NO_SUCH_DEVINST when no present device reports the id,
// ERROR_NO_DRIVER_SELECTED when the INF offers no driver for it).
std::optional<unsigned> installDriver(std::wstring_view hardwareId, const std::filesystem::path& infFile, bool force);
// Installs a stored package on every present device without a driver that
// one of its model lines names; returns how many it installed (none from a
// package that cannot be read), or nothing, with the error in the last
// error, when the state cannot be written.
std::optional<unsigned> installOnDriverlessDevices(std::wstring_view package);

}  // namespace platform::pnp
