// The setup library starting the driver installer, end to end: the library
// loaded by name as the product installer loads it, the real program beside it.
#include "halvard_fixture.h"

#include <win/loader.h>

namespace {

using halvardtest::Halvard;
namespace pnp = platform::pnp;

class OstrelLaunch : public Halvard {
 protected:
  void SetUp() override {
    Halvard::SetUp();
    ostrel_ = LoadLibraryW(L"Ostrel.dll");
    ASSERT_NE(ostrel_, nullptr);
  }
  void TearDown() override {
    if (ostrel_) FreeLibrary(ostrel_);
    Halvard::TearDown();
  }
  using InfExport = int (*)(const wchar_t*);
  InfExport bind(const char* name) { return reinterpret_cast<InfExport>(GetProcAddress(ostrel_, name)); }

 private:
  HMODULE ostrel_ = nullptr;
};

TEST_F(OstrelLaunch, RegisterAirPrintDriverRunsTheInstallerAndHandsOnItsExitCode) {
  const InfExport registerAirPrint = bind("RegisterAirPrintDriver");
  ASSERT_NE(registerAirPrint, nullptr);
  addDevice(L"USB\\VID_1C4E&PID_0463&MI_02\\6&1&0&2", {L"USB\\VID_1C4E&PID_0463&MI_02"});
  const std::wstring inf = L"C:\\Drivers\\Orvan \"AirPrint\"\\air print.inf";
  EXPECT_EQ(registerAirPrint(inf.c_str()), 11);  // the INF is not there yet
  writeFile(inf,
            L"[Version]\r\nSignature=$Windows NT$\r\nClass=USBDevice\r\n[Manufacturer]\r\nOrvan=Models\r\n"
            L"[Models]\r\nIPP=Ipp, USB\\VID_1C4E&PID_0463&MI_02\r\n");
  EXPECT_EQ(registerAirPrint(inf.c_str()), 0);
  EXPECT_EQ(driverClass(L"USB\\VID_1C4E&PID_0463&MI_02\\6&1&0&2"), L"USBDevice");
}

}  // namespace
