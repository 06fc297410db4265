/*
 * Tests the emulated device tree through the SetupAPI, configuration manager and newdev calls, and
 * checks each result against the pnp store that the layer keeps under the machine folder. The
 * DeviceTree fixture fills a fresh ScopedMachine with three devices before each test. Newdev adds
 * a fourth device that has no driver, writes an INF and loads UpdateDriverForPlugAndPlayDevicesW.
 * Other tests write the store's devices file by hand to see how damaged or foreign records are
 * read, or run the system folder's pnputil and rundll32 as child processes. Two tests hold the
 * store's lock files from a stopped process to check the order in which installs and uninstalls
 * take those locks.
 */
#include "pnp_support.h"

#include "../../src/files/atomic.h"
#include "../files/stopped_process.h"

#include <devsim/testing.h>

#include <platform/loader.h>
#include <win/cfgmgr.h>
#include <win/loader.h>
#include <win/newdev.h>

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fstream>
#include <future>

// Declared so that posix_spawn hands each spawned system program this process's environment
// unchanged.
extern char** environ;

namespace {

namespace pnp = platform::pnp;
using pnp_test::device;
using pnp_test::writeInf;

// The scanner's setup class and also its interface class; the interface-class case of
// SetsHoldTheDevicesTheyAskFor finds the scanner by it.
constexpr GUID kImageClass = {0x6bdd1fc6, 0x810f, 0x11d0, {0xbe, 0xc7, 0x08, 0x00, 0x2b, 0xe2, 0x09, 0x2f}};
// No device of the fixture has this class, so the class query for it comes back empty; after
// Newdev's forced install, the printer device's classGuid must equal it.
constexpr GUID kPrinterClass = {0x4d36e979, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};

// The instance ids of a device set, in its order.
std::vector<std::wstring> instanceIds(HDEVINFO set) {
  std::vector<std::wstring> ids;
  // cbSize has to be set before SetupDiEnumDeviceInfo; the call fills the other members for each
  // device in turn.
  SP_DEVINFO_DATA info{sizeof info, {}, 0, 0};
  for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &info); ++i) {
    wchar_t text[256];
    DWORD size = 0;
    // Reads each member's device description rather than its instance id, so callers compare
    // against descriptions. A member whose description is missing or does not fit in 256
    // characters is left out of the result.
    if (SetupDiGetDeviceRegistryPropertyW(set, &info, SPDRP_DEVICEDESC, nullptr, reinterpret_cast<BYTE*>(text),
                                          sizeof text, &size))
      ids.push_back(text);
  }
  // The loop stops at the first index with no member, so the last failing call is that
  // enumeration; this checks that it stopped because the set ran out and not on some other error.
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
  return ids;
}

// Runs a program of the layer's system folder and answers its exit code.
int runSystemProgram(const char* name, std::vector<std::string> args) {
  // The program is looked up on the host under the layer's system folder, e.g.
  // systemDir()/"pnputil".
  const std::string program = (platform::systemDir() / name).string();
  // argv[0] is the full path; posix_spawn takes char* even though it only reads the strings, hence
  // the const_cast.
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  // args is taken by value so that its own strings can be handed out through data().
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  // A failed spawn answers -1, so callers see a nonzero code.
  if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  // A wait error or a death by signal also answers -1. Otherwise only the low 8 bits of the exit
  // status come back, which is why the pnputil test masks its expected error with 0xFF.
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Each test starts with three devices in this order: the scanner, which has a class and is
// present; the print port, which has no driver and is present; and the old port, which has no
// driver and is not present. Enumeration order follows that order.
class DeviceTree : public ScopedMachine {
 protected:
  void SetUp() override {
    ScopedMachine::SetUp();
    // The hardware ids are the instance id cut at its last backslash, once with "&REV_0100" added
    // and once bare. For example "USB\VID_1C4E&PID_0463&MI_02\6&1&0&2" gives {"...MI_02&REV_0100",
    // "...MI_02"}, which PropertiesFollowTheRegistrysSizeRules reads back.
    auto named = [](std::wstring id, std::wstring description, const GUID& cls, bool present) {
      // The hardware id is the instance id without its instance part.
      const std::wstring hardwareId = id.substr(0, id.rfind(L'\\'));
      auto d = device(std::move(id), {hardwareId + L"&REV_0100", hardwareId}, cls);
      d.description = std::move(description);
      d.present = present;
      return d;
    };
    // Only the scanner gets a class name and an interface class, which is what
    // NodeStatusTellsAWorkingDeviceFromOneWithoutDriver shows as started rather than failed.
    auto scanner = named(L"USB\\VID_1C4E&PID_0463&MI_01\\6&1&0&1", L"Orvan Scanner", kImageClass, true);
    scanner.className = L"Image";
    scanner.interfaceClasses = {kImageClass};
    ASSERT_TRUE(pnp::addDevice(scanner));
    ASSERT_TRUE(
        pnp::addDevice(named(L"USB\\VID_1C4E&PID_0463&MI_02\\6&1&0&2", L"Print port", GUID_DEVCLASS_USB, true)));
    // Not present: only the query without DIGCF_PRESENT lists it, and CM_Locate_DevNodeW does not
    // find it.
    ASSERT_TRUE(pnp::addDevice(named(L"USB\\VID_1C4E&PID_0462&MI_01\\7&2&0&1", L"Old port", GUID_DEVCLASS_USB, false)));
  }

  // On a failed lookup this records the failure and returns 0, so the test goes on and fails at
  // its next check.
  static DEVINST nodeOf(const wchar_t* id) {
    DEVINST node = 0;
    EXPECT_EQ(CM_Locate_DevNodeW(&node, const_cast<wchar_t*>(id), 0), CR_SUCCESS);
    return node;
  }
};

TEST_F(DeviceTree, SetsHoldTheDevicesTheyAskFor) {
  struct Case {
    const char* what;
    const GUID* cls;
    DWORD flags;
    std::vector<std::wstring> descriptions;
  };
  // Each case expects descriptions in the fixture's order of adding. The "all" case is the only
  // one that lists the absent old port.
  const Case cases[] = {
      {"setup class, present", &GUID_DEVCLASS_USB, DIGCF_PRESENT, {L"Print port"}},
      {"setup class, all", &GUID_DEVCLASS_USB, 0, {L"Print port", L"Old port"}},
      {"every class, present", nullptr, DIGCF_ALLCLASSES | DIGCF_PRESENT, {L"Orvan Scanner", L"Print port"}},
      {"interface class", &kImageClass, DIGCF_DEVICEINTERFACE, {L"Orvan Scanner"}},
      {"a class nothing has", &kPrinterClass, DIGCF_PRESENT, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HDEVINFO set = SetupDiGetClassDevsExW(c.cls, nullptr, nullptr, c.flags, nullptr, nullptr, nullptr);
    ASSERT_NE(set, INVALID_HANDLE_VALUE);
    EXPECT_EQ(instanceIds(set), c.descriptions);
    SP_DEVINFO_LIST_DETAIL_DATA_W detail{};
    detail.cbSize = sizeof detail;
    ASSERT_TRUE(SetupDiGetDeviceInfoListDetailW(set, &detail));
    // The list records the class it was asked for, or a zero GUID when the query named no class.
    EXPECT_EQ(detail.ClassGuid, c.cls ? *c.cls : GUID{});
    EXPECT_EQ(detail.RemoteMachineName[0], L'\0');
    SetupDiDestroyDeviceInfoList(set);
  }
  // A null class without DIGCF_ALLCLASSES is refused.
  EXPECT_EQ(SetupDiGetClassDevsW(nullptr, nullptr, nullptr, DIGCF_PRESENT), INVALID_HANDLE_VALUE);
  // Any remote machine name is refused, even with DIGCF_ALLCLASSES, and the last error names the
  // machine as the reason.
  EXPECT_EQ(SetupDiGetClassDevsExW(nullptr, nullptr, nullptr, DIGCF_ALLCLASSES, nullptr, L"\\\\other", nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_MACHINENAME);
}

TEST_F(DeviceTree, PropertiesFollowTheRegistrysSizeRules) {
  HDEVINFO set = SetupDiGetClassDevsW(nullptr, nullptr, nullptr, DIGCF_ALLCLASSES | DIGCF_PRESENT);
  SP_DEVINFO_DATA scanner{sizeof scanner, {}, 0, 0}, port{sizeof port, {}, 0, 0};
  // Index 0 is the scanner and index 1 the print port: the set keeps the order of adding, and the
  // absent old port is left out by DIGCF_PRESENT.
  ASSERT_TRUE(SetupDiEnumDeviceInfo(set, 0, &scanner));
  ASSERT_TRUE(SetupDiEnumDeviceInfo(set, 1, &port));
  EXPECT_EQ(scanner.ClassGuid, kImageClass);

  DWORD type = 0, size = 0;
  // A size query with no buffer fails with ERROR_INSUFFICIENT_BUFFER but still reports the type
  // and the size in bytes.
  EXPECT_FALSE(SetupDiGetDeviceRegistryPropertyW(set, &port, SPDRP_HARDWAREID, &type, nullptr, 0, &size));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(type, REG_MULTI_SZ);
  // A multi-string: 36 characters, a terminator, 27 characters, a terminator and a final empty
  // terminator, which makes 66 characters times sizeof(wchar_t).
  const std::wstring expected =
      std::wstring(L"USB\\VID_1C4E&PID_0463&MI_02&REV_0100") + L'\0' + L"USB\\VID_1C4E&PID_0463&MI_02" + L'\0' + L'\0';
  EXPECT_EQ(size, expected.size() * sizeof(wchar_t));
  // Prefilled with '?' so that any character the call fails to write shows up in the comparison.
  std::wstring ids(size / sizeof(wchar_t), L'?');
  ASSERT_TRUE(SetupDiGetDeviceRegistryPropertyW(set, &port, SPDRP_HARDWAREID, &type,
                                                reinterpret_cast<BYTE*>(ids.data()), size, nullptr));
  EXPECT_EQ(ids, expected);

  wchar_t text[64];
  ASSERT_TRUE(SetupDiGetDeviceRegistryPropertyW(set, &scanner, SPDRP_CLASS, &type, reinterpret_cast<BYTE*>(text),
                                                sizeof text, nullptr));
  EXPECT_EQ(std::wstring(text), L"Image");
  EXPECT_EQ(type, REG_SZ);
  // No driver, no class.
  EXPECT_FALSE(SetupDiGetDeviceRegistryPropertyW(set, &port, SPDRP_CLASS, &type, reinterpret_cast<BYTE*>(text),
                                                 sizeof text, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
  SetupDiDestroyDeviceInfoList(set);
}

TEST_F(DeviceTree, TheClassInstallerRemovesADeviceOnlyWithItsParameters) {
  HDEVINFO set = SetupDiGetClassDevsW(&kImageClass, nullptr, nullptr, DIGCF_DEVICEINTERFACE);
  SP_DEVINFO_DATA info{sizeof info, {}, 0, 0};
  ASSERT_TRUE(SetupDiEnumDeviceInfo(set, 0, &info));
  // DIF_REMOVE with no removal parameters set on the device fails and removes nothing.
  EXPECT_FALSE(SetupDiCallClassInstaller(DIF_REMOVE, set, &info));
  EXPECT_EQ(GetLastError(), ERROR_NO_CLASSINSTALL_PARAMS);
  // The header's size is that of the header alone, while the size of the whole structure goes to
  // SetupDiSetClassInstallParamsW.
  SP_REMOVEDEVICE_PARAMS params{{sizeof(SP_CLASSINSTALL_HEADER), DIF_REMOVE}, DI_REMOVEDEVICE_GLOBAL, 0};
  ASSERT_TRUE(SetupDiSetClassInstallParamsW(set, &info, &params.ClassInstallHeader, sizeof params));
  // Checked in a child process before the removal. The lowercase id shows that lookup ignores
  // case.
  EXPECT_TRUE(inChild([] { return pnp::findDevice(L"usb\\vid_1c4e&pid_0463&mi_01\\6&1&0&1").has_value(); }));
  ASSERT_TRUE(SetupDiCallClassInstaller(DIF_REMOVE, set, &info));
  // Another process sees the tree without it.
  EXPECT_TRUE(inChild([] { return !pnp::findDevice(L"USB\\VID_1C4E&PID_0463&MI_01\\6&1&0&1").has_value(); }));
  // Of the fixture's three devices, two remain.
  EXPECT_EQ(pnp::devices().size(), 2u);
  SetupDiDestroyDeviceInfoList(set);
}

TEST_F(DeviceTree, NodeStatusTellsAWorkingDeviceFromOneWithoutDriver) {
  // problem starts at 99 so the test can see the call write 0 into it.
  ULONG status = 0, problem = 99;
  ASSERT_EQ(CM_Get_DevNode_Status(&status, &problem, nodeOf(L"USB\\VID_1C4E&PID_0463&MI_01\\6&1&0&1"), 0), CR_SUCCESS);
  EXPECT_EQ(problem, 0u);
  EXPECT_TRUE(status & DN_STARTED);
  ASSERT_EQ(CM_Get_DevNode_Status(&status, &problem, nodeOf(L"USB\\VID_1C4E&PID_0463&MI_02\\6&1&0&2"), 0), CR_SUCCESS);
  EXPECT_EQ(problem, CM_PROB_FAILED_INSTALL);
  EXPECT_TRUE(status & DN_HAS_PROBLEM);
  DEVINST node = 0;
  EXPECT_EQ(CM_Locate_DevNodeW(&node, const_cast<wchar_t*>(L"USB\\VID_1C4E&PID_0462&MI_01\\7&2&0&1"), 0),
            CR_NO_SUCH_DEVNODE);  // not present
  // 777 is a node number that no device has.
  EXPECT_EQ(CM_Get_DevNode_Status(&status, &problem, 777, 0), CR_INVALID_DEVNODE);
}

TEST_F(DeviceTree, ReenumerationInstallsStoredDriversOnDevicesWithout) {
  // The INF's only model matches the print port's bare hardware id, and the print port has no
  // driver.
  writeInf(L"C:\\Drivers\\airprint.inf",
           L"[Version]\r\nSignature=$Windows NT$\r\nClass=USBDevice\r\n"
           L"ClassGUID={88BAE032-5A81-49F0-BC3D-A4FF138216D6}\r\n"
           L"[Manufacturer]\r\nOrvan=Models\r\n[Models]\r\nOrvan IPP = Ipp, USB\\VID_1C4E&PID_0463&MI_02\r\n");
  const std::wstring package = pnp::addPackage(platform::hostPath(L"C:\\Drivers\\airprint.inf"));
  // The first stored package is named oem0.inf.
  EXPECT_EQ(package, L"oem0.inf");
  // Adding the same file again answers the name it already has instead of storing a second copy.
  EXPECT_EQ(pnp::addPackage(platform::hostPath(L"C:\\Drivers\\airprint.inf")), package);  // the same bytes once

  DEVINST root = 0;
  // A null id locates the root node; reenumerating it installs stored drivers on devices that have
  // none.
  ASSERT_EQ(CM_Locate_DevNodeW(&root, nullptr, 0), CR_SUCCESS);
  ASSERT_EQ(CM_Reenumerate_DevNode(root, 0), CR_SUCCESS);
  // The store counts reenumerations, and this is the first one.
  EXPECT_EQ(pnp::reenumerations(), 1u);
  const auto port = pnp::findDevice(L"USB\\VID_1C4E&PID_0463&MI_02\\6&1&0&2");
  ASSERT_TRUE(port);
  // The class and the description come from the INF's Class line and its model line.
  EXPECT_EQ(port->className, L"USBDevice");
  EXPECT_EQ(port->description, L"Orvan IPP");
  EXPECT_EQ(port->driverPackage, package);
}

class Newdev : public DeviceTree {
 protected:
  void SetUp() override {
    DeviceTree::SetUp();
    // newdev is loaded through the layer and the update function is taken by name; TearDown frees
    // the module.
    module = LoadLibraryW(L"newdev.dll");
    ASSERT_NE(module, nullptr);
    update = reinterpret_cast<UpdateDriverForPlugAndPlayDevicesW_t>(
        GetProcAddress(module, "UpdateDriverForPlugAndPlayDevicesW"));
    ASSERT_NE(update, nullptr);
    writeInf(L"C:\\Drivers\\Orvan Printer\\printer.inf", pnp_test::kPrinterInf);
    // This device has no class, so each Newdev test starts with nothing installed on it.
    ASSERT_TRUE(pnp::addDevice(device(L"USB\\VID_1C4E&PID_0463&MI_00\\6&1&0&0",
                                      {L"USB\\VID_1C4E&PID_0463&REV_0100&MI_00", L"USB\\VID_1C4E&PID_0463&MI_00"})));
  }
  void TearDown() override {
    if (module) FreeLibrary(module);
    DeviceTree::TearDown();
  }
  HMODULE module = nullptr;
  UpdateDriverForPlugAndPlayDevicesW_t update = nullptr;
  // The same path that SetUp writes the INF to.
  const wchar_t* inf = L"C:\\Drivers\\Orvan Printer\\printer.inf";
};

TEST_F(Newdev, InstallsTheInfsDriverOnDevicesWithTheWholeId) {
  // reboot starts TRUE so the FALSE checked afterwards proves the call wrote it.
  BOOL reboot = TRUE;
  // The hardware id is given in lowercase and still matches the device's id.
  ASSERT_TRUE(update(nullptr, L"usb\\vid_1c4e&pid_0463&mi_00", inf, INSTALLFLAG_FORCE, &reboot))
      << std::hex << GetLastError();
  EXPECT_FALSE(reboot);
  const auto printer = pnp::findDevice(L"USB\\VID_1C4E&PID_0463&MI_00\\6&1&0&0");
  EXPECT_EQ(printer->className, L"Printer");
  EXPECT_EQ(printer->classGuid, kPrinterClass);
  EXPECT_EQ(printer->description, L"Orvan VX520SF");
  EXPECT_EQ(pnp::packages(), std::vector<std::wstring>{L"oem0.inf"});
  EXPECT_EQ(printer->driverPackage, L"oem0.inf");

  // Without the force flag a working driver stays.
  EXPECT_FALSE(update(nullptr, L"USB\\VID_1C4E&PID_0463&MI_00", inf, 0, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
}

TEST_F(Newdev, FailsByWhatIsMissing) {
  struct Case {
    const char* what;
    const wchar_t* id;
    const wchar_t* inf;
    DWORD error;
  };
  // A prefix of a hardware id matches no model, an id the INF does not list has no driver to
  // select, an id no device has finds no device, and a missing INF fails to open.
  const Case cases[] = {
      {"a part of an id", L"USB\\VID_1C4E&PID_0463", inf, ERROR_NO_DRIVER_SELECTED},
      {"an id the INF does not offer", L"USB\\VID_1C4E&PID_0463&MI_02", inf, ERROR_NO_DRIVER_SELECTED},
      {"no device with the id", L"ORVANVX520SF", inf, ERROR_NO_SUCH_DEVINST},
      {"no INF", L"USB\\VID_1C4E&PID_0463&MI_00", L"C:\\Drivers\\none.inf", ERROR_FILE_NOT_FOUND},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(update(nullptr, c.id, c.inf, INSTALLFLAG_FORCE, nullptr));
    EXPECT_EQ(GetLastError(), c.error);
  }
  // None of the failed calls stored a package or changed the device.
  EXPECT_TRUE(pnp::findDevice(L"USB\\VID_1C4E&PID_0463&MI_00\\6&1&0&0")->className.empty());
  EXPECT_TRUE(pnp::packages().empty());
}

TEST_F(Newdev, TheStoreKeepsAPackageADeviceUsesUnlessForced) {
  ASSERT_TRUE(update(nullptr, L"USB\\VID_1C4E&PID_0463&MI_00", inf, INSTALLFLAG_FORCE, nullptr));
  // Without SUOI_FORCEDELETE, a package that a device names is kept.
  EXPECT_FALSE(SetupUninstallOEMInfW(L"oem0.inf", 0, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INF_IN_USE_BY_DEVICES);
  // A name with a folder part is refused, even when forced.
  EXPECT_FALSE(SetupUninstallOEMInfW(L"..\\oem0.inf", SUOI_FORCEDELETE, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(SetupUninstallOEMInfW(L"oem7.inf", SUOI_FORCEDELETE, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // Package names match regardless of case, and the force flag deletes a package that a device
  // uses.
  EXPECT_TRUE(SetupUninstallOEMInfW(L"OEM0.INF", SUOI_FORCEDELETE, nullptr));
  EXPECT_TRUE(pnp::packages().empty());
}

// An install holds the driver store from storing its package to putting it
// on its last device: an uninstall that comes meanwhile waits for it, then
// finds the package in use, rather than deleting what a device is about to
// name.
TEST_F(Newdev, NoUninstallTakesAPackageWhileAnInstallPutsItOnItsDevices) {
  // The package is stored in advance, so the install only has to put it on the device.
  ASSERT_EQ(pnp::addPackage(platform::hostPath(inf)), L"oem0.inf");
  std::future<BOOL> installing;
  // Turns clock stepping off again even when an ASSERT leaves the test early.
  struct Unstep {
    ~Unstep() { platform::clock::setStepping(false); }
  } unstep;
  platform::clock::setStepping(true);  // nobody's wait ends but by the lock coming free
  // A child takes devices.lock and is then stopped, so the install cannot get the tree.
  StoppedProcess treeHolder([&] { return lockWholeFile(machine() / "pnp" / "devices.lock", O_RDWR | O_CREAT); });
  ASSERT_TRUE(treeHolder.stopped());
  // The install runs on another thread: it takes store.lock and then blocks on devices.lock.
  installing = std::async(std::launch::async, [&] {
    return update(nullptr, L"USB\\VID_1C4E&PID_0463&MI_00", inf, INSTALLFLAG_FORCE, nullptr);
  });
  // The install has its package and waits for the tree.
  ASSERT_TRUE(devsim::testing::eventually([&] {
    // store.lock can no longer be taken without waiting, which means the install holds it and is
    // waiting for the tree.
    return !platform::detail::FileLock(machine() / "pnp" / "store.lock", platform::detail::FileLock::On::LockFile,
                                       platform::detail::FileLock::Wait::No)
                .held();
  }));
  // Killing the holder frees devices.lock, and the install goes on while it still holds
  // store.lock.
  ASSERT_TRUE(treeHolder.end(SIGKILL));
  // The uninstall waits for store.lock; by the time it gets the lock, the device names the
  // package.
  EXPECT_FALSE(SetupUninstallOEMInfW(L"oem0.inf", 0, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INF_IN_USE_BY_DEVICES);
  EXPECT_TRUE(installing.get());
  EXPECT_EQ(pnp::packages(), std::vector<std::wstring>{L"oem0.inf"});
  EXPECT_EQ(pnp::findDevice(L"USB\\VID_1C4E&PID_0463&MI_00\\6&1&0&0")->driverPackage, L"oem0.inf");
}

// A process stopped while it installs holds the driver store: an uninstall
// fails within the wait every lock of the machine state has, and the
// package stays.
TEST_F(Newdev, AnUninstallFailsWithinTheWaitWhileAStoppedInstallHoldsTheStore) {
  ASSERT_EQ(pnp::addPackage(platform::hostPath(inf)), L"oem0.inf");
  platform::clock::setSpeed(1000);  // the wait's 20 s of the clock: its real 2 s at least
  StoppedProcess holder([&] { return lockWholeFile(machine() / "pnp" / "store.lock", O_RDWR | O_CREAT); });
  ASSERT_TRUE(holder.stopped());
  // The uninstall waits for store.lock until the wait runs out, then fails with
  // ERROR_LOCK_VIOLATION.
  EXPECT_FALSE(SetupUninstallOEMInfW(L"oem0.inf", SUOI_FORCEDELETE, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_LOCK_VIOLATION);
  // The normal clock speed is restored before the checks that follow.
  platform::clock::setSpeed(1);
  EXPECT_EQ(pnp::packages(), std::vector<std::wstring>{L"oem0.inf"});
  ASSERT_TRUE(holder.end(SIGKILL));
  // Once the holder is gone, the same forced uninstall succeeds.
  EXPECT_TRUE(SetupUninstallOEMInfW(L"oem0.inf", SUOI_FORCEDELETE, nullptr));
}

// A device record's field of a state record's key, and the state record's of
// a device's (a newer version's fields, or damage), are none of that
// record's: kept as they stand through a rewrite, never taken for the
// tree's own count or next number, whichever record comes first.
using DeviceTreeStore = ScopedMachine;

TEST_F(DeviceTreeStore, AFieldOfTheOtherKindOfRecordsKeyIsKeptAsItStands) {
  const auto file = machine() / "pnp" / "devices";
  // The device record carries state fields (reenumerations, next), and the state record carries
  // device fields (class, id).
  writeFile(file,
            "ORVAN-PNP 1\n"
            "device\tnode=2\tid=ROOT-1\treenumerations=9\tnext=40\n"
            "state\tnext=3\treenumerations=2\tclass=Printer\tid=X\n");
  // The count comes from the state record's reenumerations=2, not from the device record's 9.
  EXPECT_EQ(pnp::reenumerations(), 2u);
  ASSERT_TRUE(pnp::addDevice(device(L"ROOT-2", {L"ROOT-HW"})));
  const std::string written = readFile(file);
  // ROOT-2 gets node 3: the state's next=3 and one past node 2 agree, and the device record's
  // next=40 is ignored.
  EXPECT_NE(written.find("\tnode=3\tid=ROOT-2\t"), std::string::npos) << written;
  // The state record's foreign fields are written back in their order.
  EXPECT_NE(written.find("\treenumerations=2\tclass=Printer\tid=X\n"), std::string::npos) << written;
  EXPECT_NE(written.find("\tid=ROOT-1\t"), std::string::npos) << written;
  EXPECT_NE(written.find("\treenumerations=9\tnext=40\n"), std::string::npos) << written;
  EXPECT_EQ(pnp::reenumerations(), 2u);
  ASSERT_TRUE(pnp::addDevice(device(L"ROOT-3", {L"ROOT-HW"})));
  // The next device takes node 4.
  EXPECT_NE(readFile(file).find("\tnode=4\tid=ROOT-3\t"), std::string::npos) << readFile(file);
  EXPECT_EQ(pnp::reenumerations(), 2u);
}

TEST_F(DeviceTree, PnputilAddsInstallsAndDeletesPackages) {
  writeInf(L"C:\\Drivers\\Orvan Printer\\printer.inf", pnp_test::kPrinterInf);
  ASSERT_TRUE(pnp::addDevice(device(L"USB\\VID_1C4E&PID_0463&MI_00\\6&1&0&0", {L"USB\\VID_1C4E&PID_0463&MI_00"})));
  const std::string inf = platform::hostPath(L"C:\\Drivers\\Orvan Printer\\printer.inf").string();

  // -a only stores the package; the matching device still has no class.
  EXPECT_EQ(runSystemProgram("pnputil", {"-a", inf}), 0);
  EXPECT_EQ(pnp::packages(), std::vector<std::wstring>{L"oem0.inf"});
  EXPECT_TRUE(pnp::findDevice(L"USB\\VID_1C4E&PID_0463&MI_00\\6&1&0&0")->className.empty());

  // -i together with -a also installs the package on matching devices.
  EXPECT_EQ(runSystemProgram("pnputil", {"-i", "-a", inf}), 0);
  EXPECT_EQ(pnp::findDevice(L"USB\\VID_1C4E&PID_0463&MI_00\\6&1&0&0")->className, L"Printer");

  // The package is in use, so the exit code is the low byte of ERROR_INF_IN_USE_BY_DEVICES.
  EXPECT_EQ(runSystemProgram("pnputil", {"-d", "oem0.inf"}), static_cast<int>(ERROR_INF_IN_USE_BY_DEVICES & 0xFF));
  // -f forces the delete of a package that a device uses.
  EXPECT_EQ(runSystemProgram("pnputil", {"-f", "-d", "oem0.inf"}), 0);
  EXPECT_TRUE(pnp::packages().empty());

  // A missing file, -i combined with -d, and no arguments at all each exit nonzero.
  EXPECT_NE(runSystemProgram("pnputil", {"-a", "/nonexistent/x.inf"}), 0);
  EXPECT_NE(runSystemProgram("pnputil", {"-i", "-d", "oem0.inf"}), 0);
  EXPECT_NE(runSystemProgram("pnputil", {}), 0);
}

TEST_F(DeviceTree, InstallHinfSectionDeletesTheFilesOfItsDelFiles) {
  // The files checked below show destination 11 resolving to C:\Windows\System32 and 10,twain_32
  // to C:\Windows\twain_32. "..\win.ini" tries to leave its destination folder.
  writeInf(L"C:\\Drivers\\Orvan Scanner\\scanner.inf",
           L"[Version]\r\nSignature=$Chicago$\r\nClass=Image\r\n"
           L"[DestinationDirs]\r\nDefaultDestDir=11\r\nTwainFiles=10,twain_32\r\n"
           L"[DefaultUnInstall.USB]\r\nDelFiles=SystemFiles,TwainFiles\r\n"
           L"[SystemFiles]\r\norvscan.dll\r\n..\\win.ini\r\n"
           L"[TwainFiles]\r\norvtwain.ds\r\n");
  // writeInf is used here only to create plain files at those paths.
  for (const wchar_t* file : {L"C:\\Windows\\System32\\orvscan.dll", L"C:\\Windows\\twain_32\\orvtwain.ds",
                              L"C:\\Windows\\win.ini", L"C:\\Windows\\System32\\keep.dll"})
    writeInf(file, L"x");
  const std::string inf = platform::hostPath(L"C:\\Drivers\\Orvan Scanner\\scanner.inf").string();
  // Runs InstallHinfSection through setupapi.dll's entry point, with the section, a flag value and
  // the INF path as its arguments.
  EXPECT_EQ(runSystemProgram("rundll32", {"setupapi.dll,", "InstallHinfSection", "DefaultUnInstall.USB", "132", inf}),
            0);
  EXPECT_FALSE(std::filesystem::exists(platform::hostPath(L"C:\\Windows\\System32\\orvscan.dll")));
  EXPECT_FALSE(std::filesystem::exists(platform::hostPath(L"C:\\Windows\\twain_32\\orvtwain.ds")));
  EXPECT_TRUE(std::filesystem::exists(platform::hostPath(L"C:\\Windows\\win.ini")));  // no climbing out
  // A file no DelFiles line names is kept.
  EXPECT_TRUE(std::filesystem::exists(platform::hostPath(L"C:\\Windows\\System32\\keep.dll")));
  // An unknown entry name makes rundll32 exit nonzero.
  EXPECT_NE(runSystemProgram("rundll32", {"setupapi.dll,NoSuchEntry", "x"}), 0);
}

// A damaged state record must not make a new device take a node a device
// holds: CM_Locate_DevNodeW would then answer for another device.
using DamagedDeviceTree = ScopedMachine;

TEST_F(DamagedDeviceTree, ANewDeviceTakesTheNodePastTheLargestFound) {
  const std::string devices =
      "device\tnode=2\tid=USB\\\\VID_1C4E&PID_0463&MI_00\\\\6&1&0&0\tclass=Printer\tproblem=0\tpresent=1\n"
      "device\tnode=5\tid=USB\\\\VID_1C4E&PID_0463&MI_01\\\\6&1&0&1\tclass=Image\tproblem=0\tpresent=1\n";
  // The state record is, in turn, missing, too low, not a number, empty, cut off before its name
  // ends, and below the largest node while carrying a count. Each case must still give node 6.
  const std::string states[] = {
      "", "state\tnext=2\n", "state\tnext=abc\n", "state\tnext=\n", "sta\n", "state\tnext=4\treenumerations=1\n"};
  for (const auto& state : states) {
    SCOPED_TRACE(state);
    const auto file = machine() / "pnp" / "devices";
    std::filesystem::create_directories(file.parent_path());
    // Truncating the file gives each case the same two devices, and drops the device the previous
    // case added.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "ORVAN-PNP 1\n" << state << devices;

    // Without a driver: its status tells it from the others.
    ASSERT_TRUE(pnp::addDevice(device(L"USB\\VID_1C4E&PID_0463&MI_02\\6&1&0&2", {L"USB\\VID_1C4E&PID_0463&MI_02"})));
    DEVINST node = 0;
    ASSERT_EQ(CM_Locate_DevNodeW(&node, const_cast<wchar_t*>(L"USB\\VID_1C4E&PID_0463&MI_02\\6&1&0&2"), 0), CR_SUCCESS);
    // Node 6 is one past node 5, the largest node found, whatever the state record says.
    EXPECT_EQ(node, 6u);
    ULONG status = 0, problem = 0;
    ASSERT_EQ(CM_Get_DevNode_Status(&status, &problem, node, 0), CR_SUCCESS);
    EXPECT_EQ(problem, CM_PROB_FAILED_INSTALL);
    // Both existing devices still resolve to nodes without a problem, so the new device took
    // neither of their nodes.
    for (const wchar_t* id : {L"USB\\VID_1C4E&PID_0463&MI_00\\6&1&0&0", L"USB\\VID_1C4E&PID_0463&MI_01\\6&1&0&1"}) {
      ASSERT_EQ(CM_Locate_DevNodeW(&node, const_cast<wchar_t*>(id), 0), CR_SUCCESS);
      ASSERT_EQ(CM_Get_DevNode_Status(&status, &problem, node, 0), CR_SUCCESS);
      EXPECT_EQ(problem, 0u) << id;
    }
  }
}

// A node number is a DEVINST, 32 bits: a damaged store whose numbers pass
// them (its next number, a device's node) must not give a new device a
// number that answers, as a DEVINST, for another device or for none.
TEST_F(DamagedDeviceTree, ANewDevicesNodeIsADevinstOfItsOwn) {
  const std::string devices =
      "device\tnode=2\tid=USB\\\\VID_1C4E&PID_0463&MI_00\\\\6&1&0&0\tclass=Printer\tproblem=0\tpresent=1\n"
      "device\tnode=5\tid=USB\\\\VID_1C4E&PID_0463&MI_01\\\\6&1&0&1\tclass=Image\tproblem=0\tpresent=1\n";
  // added is the number of new devices a case makes: the new devices take the ids MI_02, MI_03 and
  // so on.
  const struct {
    std::string damaged;  // the state record, or a device of its own
    int added;            // new devices
  } cases[] = {
      {"state\tnext=4294967296\n", 1},  // DEVINST 0
      {"state\tnext=4294967301\n", 1},  // DEVINST 5, another device's
      {"device\tnode=4294967298\tid=ROOT\\\\DAMAGED\\\\0000\tclass=System\tpresent=1\n", 1},
      {"state\tnext=4294967295\n", 2},  // the last DEVINST, then none left past it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.damaged);
    const auto file = machine() / "pnp" / "devices";
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "ORVAN-PNP 1\n" << c.damaged << devices;

    std::vector<std::wstring> added;
    for (int i = 0; i < c.added; ++i) {
      added.push_back(L"USB\\VID_1C4E&PID_0463&MI_0" + std::to_wstring(2 + i) + L"\\6&1&0&" + std::to_wstring(2 + i));
      ASSERT_TRUE(pnp::addDevice(device(added.back(), {L"USB\\VID_1C4E&PID_0463"})));
    }
    std::vector<DEVINST> located;
    for (const auto& id : {std::wstring(L"USB\\VID_1C4E&PID_0463&MI_00\\6&1&0&0"),
                           std::wstring(L"USB\\VID_1C4E&PID_0463&MI_01\\6&1&0&1")}) {
      DEVINST node = 0;
      ULONG status = 0, problem = 0;
      ASSERT_EQ(CM_Locate_DevNodeW(&node, const_cast<wchar_t*>(id.c_str()), 0), CR_SUCCESS);
      ASSERT_EQ(CM_Get_DevNode_Status(&status, &problem, node, 0), CR_SUCCESS);
      EXPECT_EQ(problem, 0u);  // each with its driver
      located.push_back(node);
    }
    for (const auto& id : added) {
      DEVINST node = 0;
      ULONG status = 0, problem = 0;
      ASSERT_EQ(CM_Locate_DevNodeW(&node, const_cast<wchar_t*>(id.c_str()), 0), CR_SUCCESS);
      // Node 1 is the root, so a new device that took it would answer for the root.
      EXPECT_NE(node, 1u);  // the root
      ASSERT_EQ(CM_Get_DevNode_Status(&status, &problem, node, 0), CR_SUCCESS) << node;
      EXPECT_EQ(problem, CM_PROB_FAILED_INSTALL) << node;  // without a driver: not another device
      located.push_back(node);
    }
    // After sorting, no two adjacent nodes are equal, so every device found, old or new, has a
    // node of its own.
    std::ranges::sort(located);
    EXPECT_EQ(std::ranges::adjacent_find(located), located.end());
  }
}

}  // namespace
