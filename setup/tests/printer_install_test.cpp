// InstallPrinterDriver, UninstallPrinterDriver and PrintTestPage against the
// layer's spooler and its printui, run through rundll32 as a real process.
#include "ostrel_fixture.h"

#include <win/files.h>

#include <algorithm>

#include <platform/ext.h>
#include <platform/loader.h>
#include <platform/pnp.h>
#include <platform/services.h>
#include <platform/spooler.h>
#include <platform/system.h>

namespace ostreltest {
namespace {

namespace fs = std::filesystem;
namespace spooler = platform::spooler;

// Exact case matters: the INF written in SetUp lists this model, and the installer refuses other
// spellings with 13.
constexpr const wchar_t* kModel = L"ORVAN VX 520SN PCL";

class PrinterInstall : public OstrelTest {
 protected:
  void SetUp() override {
    OstrelTest::SetUp();
    fs::create_directories(machine_ / "Driver Files");
    // The INF names kModel under an NTamd64 models section with a USBPRINT hardware id.
    std::ofstream(machine_ / "Driver Files" / "OZ5.inf")
        << "[Version]\r\nSignature=\"$Windows NT$\"\r\n"
        << "[Orvan.NTamd64]\r\n\"ORVAN VX 520SN PCL\" = OZ5, USBPRINT\\ORVANVX_520SN\r\n";
    // Kept in Windows form because it is passed to the library rather than opened by the test.
    inf_ = platform::windowsPath(machine_ / "Driver Files" / "OZ5.inf");
  }

  // Every install uses the share name "OfficeShare"; share and makeDefault are 0 unless given, and
  // the library's return code is passed back.
  int Install(const wchar_t* name, const wchar_t* port, int share = 0, int makeDefault = 0,
              const wchar_t* model = kModel) {
    return x.InstallPrinterDriver(inf_.c_str(), name, model, L"OfficeShare", port, share, makeDefault);
  }

  std::wstring HostOf(const spooler::Port& port) { return spooler::monitorValues(port).at(L"HostName"); }

  std::wstring inf_;
};

TEST_F(PrinterInstall, ANewAddressGetsAStandardTcpIpPortAndThePrinterIsSharedAndDefault) {
  // A name with quotes and $(id) checks that it reaches the printer verbatim through the rundll32
  // command line.
  EXPECT_EQ(Install(L"Front \"Desk\" $(id)", L"192.168.0.20", 1, 1), 0);
  const auto now = spooler::contents();
  const spooler::Port* port = now.port(L"192.168.0.20");
  ASSERT_NE(port, nullptr);
  // An address with no port yet gets a new port on the Standard TCP/IP monitor, named after the
  // address and holding the values checked below.
  EXPECT_EQ(port->monitor, spooler::kStandardTcpIpMonitor);
  const auto values = spooler::monitorValues(*port);
  EXPECT_EQ(values.at(L"HostName"), L"192.168.0.20");
  EXPECT_EQ(values.at(L"PortNumber"), L"9100");
  EXPECT_EQ(values.at(L"Protocol"), L"1");
  EXPECT_EQ(values.at(L"SNMP Community"), L"public");
  EXPECT_EQ(values.at(L"SNMP Index"), L"1");
  const spooler::Printer* printer = now.printer(L"Front \"Desk\" $(id)");  // the name arrived whole
  ASSERT_NE(printer, nullptr);
  EXPECT_EQ(printer->portName, L"192.168.0.20");
  EXPECT_EQ(printer->driverName, kModel);
  EXPECT_EQ(printer->shareName, L"OfficeShare");
  EXPECT_TRUE(printer->attributes & PRINTER_ATTRIBUTE_SHARED);
  EXPECT_EQ(now.defaultPrinter, L"Front \"Desk\" $(id)");
  EXPECT_NE(Trace().find(L"Proceding with installation of the printer port\r\n"), std::wstring::npos);
  // Only a USB port leads to the Plug and Play update, so its name must be absent from the trace
  // here.
  EXPECT_EQ(Count(Trace(), L"DoUpdatePrinterDriver"), 0u);  // no USB port
  EXPECT_EQ(platform::pnp::reenumerations(), 1u);           // before the installation
}

TEST_F(PrinterInstall, APortOfTheSameHostIsReusedAndOneOfAnotherHostOrMonitorIsLeftAlone) {
  ASSERT_TRUE(spooler::installPort(spooler::tcpIpPort(L"10.0.0.5", L"10.0.0.5", L"10.0.0.5")));
  // The existing port's host already matches, so it is reused and no second port appears.
  EXPECT_EQ(Install(L"Same", L"10.0.0.5"), 0);
  EXPECT_EQ(spooler::contents().ports.size(), 1u);

  ASSERT_TRUE(spooler::installPort(spooler::tcpIpPort(L"192.168.0.20", L"192.168.0.9", L"192.168.0.9")));
  ASSERT_TRUE(spooler::installPort(spooler::lprPort(L"192.168.0.20_1", L"192.168.0.20", L"lp")));
  EXPECT_EQ(Install(L"Other", L"192.168.0.20"), 0);
  const auto now = spooler::contents();
  EXPECT_EQ(now.printer(L"Other")->portName, L"192.168.0.20_2");
  EXPECT_EQ(HostOf(*now.port(L"192.168.0.20")), L"192.168.0.9");  // untouched
  EXPECT_EQ(now.port(L"192.168.0.20_1")->monitor, spooler::kLprMonitor);
  EXPECT_EQ(HostOf(*now.port(L"192.168.0.20_2")), L"192.168.0.20");
  // The host mismatch of the same-named port shows up in the trace as a failed port check.
  EXPECT_NE(Trace().find(L"Call CheckNetworkPort failed\r\n"), std::wstring::npos);
}

TEST_F(PrinterInstall, AUsbPortInAnyCaseRunsThePlugAndPlayUpdate) {
  ASSERT_TRUE(spooler::installPort(spooler::usbPort(L"USB001")));
  // "usb001" finds USB001 whatever its case, and the printer takes the spooler's spelling of the
  // port.
  EXPECT_EQ(Install(L"Desk", L"usb001"), 0);
  EXPECT_EQ(spooler::contents().printer(L"Desk")->portName, L"USB001");
  // The driver installer beside the library runs the update; its result does not count.
  EXPECT_NE(Trace().find(L"Enter: DoUpdatePrinterDriver\r\nPrinter driver exit code: "), std::wstring::npos);
  EXPECT_EQ(Install(L"Gone", L"USB009"), 5);  // neither found nor creatable
  EXPECT_EQ(spooler::contents().printer(L"Gone"), nullptr);
}

TEST_F(PrinterInstall, WithoutAPortOnlyTheDriverIsInstalled) {
  // With an empty port the share and default flags have no effect, and only the driver is
  // installed.
  EXPECT_EQ(Install(L"Desk", L"", 1, 1), 0);
  const auto now = spooler::contents();
  EXPECT_TRUE(now.printers.empty());
  EXPECT_NE(now.driver(kModel, spooler::kEnvironment), nullptr);
  EXPECT_TRUE(now.defaultPrinter.empty());

  ASSERT_TRUE(spooler::installPort(spooler::usbPort(L"USB001")));
  ASSERT_EQ(Install(L"Desk", L"USB001"), 0);
  // Even without a port, a printer name already in use is refused with 8.
  EXPECT_EQ(Install(L"Desk", L""), 8);
  EXPECT_NE(Trace().find(L"The printer name has exist: Desk\r\n"), std::wstring::npos);
}

TEST_F(PrinterInstall, ModelsAndAddressesThatCannotBeInstalled) {
  // The lower-case model is not the INF's, so it is refused with 13 before anything is installed.
  EXPECT_EQ(Install(L"Desk", L"192.168.0.20", 0, 0, L"orvan vx 520sn pcl"), 13);
  EXPECT_NE(Trace().find(L"Model name error: orvan vx 520sn pcl\r\n"), std::wstring::npos);
  // "printhost" is neither an existing port nor an address, so no port can be made and the install
  // gives 5.
  EXPECT_EQ(Install(L"Desk", L"printhost"), 5);
  EXPECT_NE(Trace().find(L"Couldn't install the 'printhost' port\r\n"), std::wstring::npos);
  EXPECT_TRUE(spooler::contents().ports.empty());
  EXPECT_TRUE(spooler::contents().printers.empty());
  EXPECT_EQ(platform::pnp::reenumerations(), 1u);  // not for the model refused before it
}

class PrinterRemoval : public PrinterInstall {
 protected:
  void SetUp() override {
    PrinterInstall::SetUp();
    // Two USB ports exist for every removal test, and USB002 serves queues of other drivers.
    ASSERT_TRUE(spooler::installPort(spooler::usbPort(L"USB001")));
    ASSERT_TRUE(spooler::installPort(spooler::usbPort(L"USB002")));
  }
  // Counts how often the simulated Spooler service has been started.
  DWORD SpoolerStarts() { return platform::services::find(L"Spooler")->starts; }
};

TEST_F(PrinterRemoval, TheDriverGoesWithItsPrintersTheirJobsAndItsPort) {
  ASSERT_EQ(Install(L"Office", L"USB001"), 0);
  ASSERT_EQ(Install(L"Lab", L"192.168.0.20"), 0);
  spooler::Driver other;
  other.name = L"Other Driver";
  spooler::Printer keep;
  keep.name = L"Keep";
  ASSERT_TRUE(spooler::installQueue(keep, other, spooler::usbPort(L"USB002")));
  ASSERT_TRUE(SetDefaultPrinterW(L"Lab"));
  spooler::addJob(L"Office", L"Letter");
  spooler::addJob(L"Lab", L"Invoice");
  // The driver file path is read before removal, since afterwards the driver entry is gone.
  const auto driverFile = platform::hostPath(spooler::contents().driver(kModel, spooler::kEnvironment)->driverPath);
  ASSERT_TRUE(fs::exists(driverFile));

  // Removing the driver takes both printers that use it, Office and Lab, with their jobs and the
  // given network port; Keep, on another driver, stays.
  EXPECT_EQ(x.UninstallPrinterDriver(kModel, L"192.168.0.20"), 0);
  const auto now = spooler::contents();
  EXPECT_EQ(now.printers.size(), 1u);
  EXPECT_TRUE(now.jobs.empty());
  EXPECT_EQ(now.driver(kModel, spooler::kEnvironment), nullptr);
  EXPECT_FALSE(fs::exists(driverFile));
  EXPECT_EQ(now.port(L"192.168.0.20"), nullptr);
  EXPECT_EQ(now.defaultPrinter, L"Keep");  // the first remaining printer
  EXPECT_EQ(SpoolerStarts(), 1u);
  const std::wstring trace = Trace();
  // The trace shows the order for each printer: found by its driver, its jobs deleted, then the
  // printer deleted.
  EXPECT_NE(trace.find(L"Found a printer which uses 'ORVAN VX 520SN PCL' driver\r\nDeleting jobs for 'Office' "
                       L"printer\r\nDeleted the 'Office' printer\r\n"),
            std::wstring::npos);
}

TEST_F(PrinterRemoval, APortStillInUseStaysAndAnotherCaseOfTheNameIsNotTheDriver) {
  ASSERT_EQ(Install(L"Office", L"USB001"), 0);
  // Driver names are matched exactly, so nothing is removed, yet the call still returns 0.
  EXPECT_EQ(x.UninstallPrinterDriver(L"orvan vx 520sn pcl", L"USB001"), 0);  // no driver of exactly that name
  EXPECT_NE(spooler::contents().driver(kModel, spooler::kEnvironment), nullptr);
  EXPECT_EQ(spooler::contents().printers.size(), 1u);

  spooler::Driver other;
  other.name = L"Other Driver";
  spooler::Printer keep;
  keep.name = L"Keep";
  ASSERT_TRUE(spooler::installQueue(keep, other, spooler::usbPort(L"USB001")));
  // USB001 is still used by Keep, so removing the driver leaves the port in place.
  EXPECT_EQ(x.UninstallPrinterDriver(kModel, L"USB001"), 0);
  EXPECT_NE(spooler::contents().port(L"USB001"), nullptr);
}

TEST_F(PrinterRemoval, ADriverThatCannotBeDeletedGivesTenAfterThreeRestarts) {
  ASSERT_EQ(Install(L"Office", L"USB001"), 0);
  // A printer naming the driver in another case is not found as its printer,
  // and keeps the driver in use.
  spooler::Printer odd;
  odd.name = L"Odd";
  odd.driverName = L"orvan vx 520sn pcl";
  odd.portName = L"USB002";
  ASSERT_TRUE(spooler::addQueue(odd));
  // The empty port means no port is removed; the driver, still in use by Odd, makes the removal
  // fail with 10.
  EXPECT_EQ(x.UninstallPrinterDriver(kModel, L""), 10);
  EXPECT_EQ(SpoolerStarts(), 3u);
  EXPECT_EQ(Count(Trace(), L"Cannot delete 'ORVAN VX 520SN PCL' printer driver, GetLastError 3001\r\n"), 2u);
  EXPECT_NE(Trace().find(L"DoUninstallPrinterAndDriver failed!\r\n"), std::wstring::npos);
  EXPECT_EQ(spooler::contents().printer(L"Office"), nullptr);  // what went before the failure stays gone
}

// The Plug and Play utility of a system folder of the test's own is the
// recording probe: it writes its arguments to the machine folder.
TEST_F(PrinterRemoval, OnlyOemInfCopiesThatNameTheDriverWholeGoToThePlugAndPlayUtility) {
  const fs::path system = machine_ / "system";
  fs::create_directories(system);
  // The probe is copied under the bare name pnputil into the test's system folder, so the
  // library's Plug and Play utility call runs it.
  fs::copy_file(fs::read_symlink("/proc/self/exe").parent_path() / "process-probe.exe", system / "pnputil");
  platform::setSystemDir(system);
  spooler::Driver driver;
  driver.name = kModel;
  // The driver is installed straight into the spooler, with no printer or port.
  ASSERT_TRUE(spooler::installDriver(driver));

  wchar_t windows[MAX_PATH] = {};
  GetWindowsDirectoryW(windows, MAX_PATH);
  const fs::path inf = platform::hostPath(std::wstring(windows) + L"\\inf");
  fs::create_directories(inf);
  // oem1.inf and oem2.inf name the model whole, one as ANSI text with quotes and one as UTF-16LE
  // with a mark and no quotes; the next three must be passed over.
  std::ofstream(inf / "oem1.inf") << "[Strings]\r\nModel = \"ORVAN VX 520SN PCL\"\r\n";
  const std::string utf16 = platform::ext::toUtf16leBytes(L"\xFEFF[Strings]\r\nModel = ORVAN VX 520SN PCL\r\n");
  std::ofstream(inf / "oem2.inf", std::ios::binary) << utf16;
  std::ofstream(inf / "oem3.inf") << "\"ORVAN VX 520SN PCL Plus\" = OZ6\r\n";  // another driver's
  std::ofstream(inf / "oem4.inf") << "\"orvan vx 520sn pcl\" = OZ5\r\n";       // another case
  std::ofstream(inf / "other.inf") << "\"ORVAN VX 520SN PCL\" = OZ5\r\n";      // no OEM copy

  EXPECT_EQ(x.UninstallPrinterDriver(kModel, L""), 0);
  // The system folder is restored right after the call, so nothing later runs the probe.
  platform::setSystemDir({});
  std::ifstream record(machine_ / "probe-record");
  std::vector<std::string> lines;
  for (std::string line; std::getline(record, line);)
    if (!line.starts_with("cwd=") && !line.ends_with("PnPutil.exe")) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  // Two runs, each given "-d" and one matching copy; sorting makes the order of the runs
  // irrelevant.
  EXPECT_EQ(lines, (std::vector<std::string>{"-d", "-d", "oem1.inf", "oem2.inf"}));
}

TEST_F(PrinterRemoval, OnWindowsXpTheCopiesLeaveTheDriverStoreDirectly) {
  // Intel architecture, version 5.1, build 2600: the system the test name calls Windows XP.
  ASSERT_TRUE(platform::setSystemSettings({PROCESSOR_ARCHITECTURE_INTEL, 5, 1, 2600}));
  ASSERT_EQ(Install(L"Office", L"USB001"), 0);
  std::ofstream(machine_ / "Driver Files" / "other.inf") << "[Version]\r\nSignature=\"$Windows NT$\"\r\n"
                                                         << "[Strings]\r\nModel=\"Another Model\"\r\n";
  // Both INFs are added to the driver store, and each returns its store name, which must not be
  // empty.
  const std::wstring own = platform::pnp::addPackage(machine_ / "Driver Files" / "OZ5.inf");
  const std::wstring other = platform::pnp::addPackage(machine_ / "Driver Files" / "other.inf");
  ASSERT_FALSE(own.empty());
  ASSERT_FALSE(other.empty());
  EXPECT_EQ(x.UninstallPrinterDriver(kModel, L""), 0);
  // Only the other model's package may remain after the removal.
  EXPECT_EQ(platform::pnp::packages(), std::vector<std::wstring>{other});
}

TEST_F(PrinterRemoval, TheTestPageGoesToThePrinterOfExactlyThatName) {
  ASSERT_EQ(Install(L"Front Desk", L"USB001"), 0);
  // Modes 1, 0 and 2 each queue one job, all titled "Test Page".
  for (int mode : {1, 0, 2}) EXPECT_EQ(x.PrintTestPage(mode, L"Front Desk"), 0);
  const auto jobs = spooler::contents().jobs;
  ASSERT_EQ(jobs.size(), 3u);
  for (const auto& job : jobs) EXPECT_EQ(job.document, L"Test Page");
  // The printer name must match exactly: another case gives 81 and traces the mismatch, while an
  // empty or null name gives 12.
  EXPECT_EQ(x.PrintTestPage(1, L"front desk"), 81);
  EXPECT_EQ(x.PrintTestPage(1, L""), 12);
  EXPECT_EQ(x.PrintTestPage(1, nullptr), 12);
  const std::wstring trace = Trace();
  EXPECT_NE(trace.find(L"Cannot match printer name: front desk\r\n"), std::wstring::npos);
  // No trace line names PrintTestPage, not even around these calls.
  EXPECT_EQ(Count(trace, L"PrintTestPage"), 0u);
}

}  // namespace
}  // namespace ostreltest
