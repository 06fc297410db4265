// The setup library starting the driver installer, end to end: the library
// loaded by name as the product installer loads it, the real program beside it.
#include "halvard_fixture.h"

#include <win/loader.h>

namespace {

using halvardtest::Halvard;
namespace pnp = platform::pnp;

// Loads the setup library for each test after the fixture has built the machine, and frees it
// before the fixture deletes that machine.
class OstrelLaunch : public Halvard {
 protected:
  void SetUp() override {
    Halvard::SetUp();
    // The library is loaded by its bare name, the way the product installer loads it.
    ostrel_ = LoadLibraryW(L"Ostrel.dll");
    ASSERT_NE(ostrel_, nullptr);
  }
  void TearDown() override {
    if (ostrel_) FreeLibrary(ostrel_);
    Halvard::TearDown();
  }
  using InfExport = int (*)(const wchar_t*);
  // Looks up an export by name and casts it to the one signature the tests call: an INF path in,
  // an exit code out. It yields null when the export is absent.
  InfExport bind(const char* name) { return reinterpret_cast<InfExport>(GetProcAddress(ostrel_, name)); }

 private:
  HMODULE ostrel_ = nullptr;
};

TEST_F(OstrelLaunch, RegisterAirPrintDriverRunsTheInstallerAndHandsOnItsExitCode) {
  const InfExport registerAirPrint = bind("RegisterAirPrintDriver");
  ASSERT_NE(registerAirPrint, nullptr);
  addDevice(L"USB\\VID_1C4E&PID_0463&MI_02\\6&1&0&2", {L"USB\\VID_1C4E&PID_0463&MI_02"});
  // The quotes, the ampersand and the spaces check that the path reaches the child as one
  // argument.
  const std::wstring inf = L"C:\\Drivers\\Orvan 'AirPrint' & co\\air print.inf";
  // 11 is the installer's own exit code for a missing INF, handed back unchanged by the library.
  EXPECT_EQ(registerAirPrint(inf.c_str()), 11);  // the INF is not there yet
  writeFile(inf,
            L"[Version]\r\nSignature=$Windows NT$\r\nClass=USBDevice\r\n[Manufacturer]\r\nOrvan=Models\r\n"
            L"[Models]\r\nIPP=Ipp, USB\\VID_1C4E&PID_0463&MI_02\r\n");
  EXPECT_EQ(registerAirPrint(inf.c_str()), 0);
  EXPECT_EQ(driverClass(L"USB\\VID_1C4E&PID_0463&MI_02\\6&1&0&2"), L"USBDevice");
}

TEST_F(OstrelLaunch, TheScannerDriverIsInstalledAndRemovedThroughTheInstaller) {
  const InfExport install = bind("InstallScannerDriver");
  const InfExport uninstall = bind("UninstallScannerDriver");
  ASSERT_NE(install, nullptr);
  ASSERT_NE(uninstall, nullptr);
  const std::wstring inf = L"C:\\Drivers\\Orvan Scanner\\scanner.inf";
  writeFile(inf,
            L"[Version]\r\nSignature=$Windows NT$\r\nClass=Image\r\n"
            L"ClassGUID={6BDD1FC6-810F-11D0-BEC7-08002BE2092F}\r\n[Manufacturer]\r\nOrvan=Models\r\n"
            L"[Models]\r\n%Desc%=Scanner, USB\\VID_1C4E&PID_0463&MI_01\r\n"
            L"[Strings]\r\nDesc=\"Orvan VX520SF Scanner\"\r\nOrvan.DeviceDesc=\"Orvan VX520SF Scanner\"\r\n");
  pnp::Device scanner;
  scanner.instanceId = L"USB\\VID_1C4E&PID_0463&MI_01\\6&1&0&1";
  scanner.hardwareIds = {L"USB\\VID_1C4E&PID_0463&MI_01"};
  scanner.interfaceClasses = {GUID_DEVINTERFACE_IMAGE};
  ASSERT_TRUE(pnp::addDevice(scanner));

  EXPECT_EQ(install(inf.c_str()), 0);
  EXPECT_EQ(driverClass(scanner.instanceId), L"Image");
  // The install adds exactly one package to the store.
  EXPECT_EQ(pnp::packages(), std::vector<std::wstring>{L"oem0.inf"});

  EXPECT_EQ(uninstall(inf.c_str()), 0);
  // The uninstall removes the scanner device itself.
  EXPECT_FALSE(pnp::findDevice(scanner.instanceId));
  EXPECT_EQ(pnp::packages(), std::vector<std::wstring>{L"oem0.inf"});  // its copy names other ids
}

}  // namespace
