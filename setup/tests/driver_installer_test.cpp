// The driver installer's launch: a copy of the library in a folder of its
// own, with the recorded stand-in beside it as "halvard".
#include "ostrel_fixture.h"

#include <platform/spooler.h>
#include <platform/system.h>

#include <dlfcn.h>
#include <sstream>
#include <vector>

namespace ostreltest {
namespace {

namespace fs = std::filesystem;

fs::path BinFolder() { return fs::read_symlink("/proc/self/exe").parent_path(); }

class DriverInstaller : public OstrelTest {
 protected:
  DriverInstaller() {
    std::string pattern = (fs::temp_directory_path() / "ostrel-module-XXXXXX").string();
    module_ = ::mkdtemp(pattern.data());
    module_ /= "Setup Files";
    fs::create_directories(module_);
    fs::copy_file(BinFolder() / "libsetup.so", module_ / "libsetup.so");
    fs::copy_file(BinFolder() / "ostrel-halvard-standin", module_ / "halvard");
    libraryName_ = platform::windowsPath(module_ / "Ostrel.dll");
  }
  ~DriverInstaller() override {
    std::error_code ignored;
    fs::remove_all(module_.parent_path(), ignored);
  }

  void ExitWith(int code) { std::ofstream(machine_ / "halvard-exit") << code; }

  // A program in `folder` that leaves "planted-ran" in the machine folder if
  // anything starts it.
  static void Plant(const fs::path& folder, const char* name) {
    fs::create_directories(folder);
    std::ofstream(folder / name) << "#!/bin/sh\ntouch \"$PLATFORM_MACHINE_DIR/planted-ran\"\nexit 42\n";
    fs::permissions(folder / name, fs::perms::owner_all);
  }

  // Each run of the stand-in: its own file, then its arguments.
  std::vector<std::vector<std::string>> Runs() const {
    std::ifstream in(machine_ / "halvard-record");
    std::vector<std::vector<std::string>> runs(1);
    for (std::string line; std::getline(in, line);) {
      if (line.empty())
        runs.emplace_back();
      else
        runs.back().push_back(line);
    }
    runs.pop_back();
    return runs;
  }

  fs::path module_;
};

TEST_F(DriverInstaller, EachOperationRunsTheInstallerWithItsKeywordAndHandsBackItsExitCode) {
  const std::wstring inf = L"C:\\Driver Files\\Orvan \"Scan\"\\scan.inf";
  const std::string infUtf8 = "C:\\Driver Files\\Orvan \"Scan\"\\scan.inf";
  ExitWith(9);
  EXPECT_EQ(x.InstallScannerDriver(inf.c_str()), 9);
  ExitWith(0);
  EXPECT_EQ(x.UninstallScannerDriver(inf.c_str()), 0);
  ExitWith(11);
  EXPECT_EQ(x.RegisterAirPrintDriver(inf.c_str()), 11);

  const auto runs = Runs();
  ASSERT_EQ(runs.size(), 3u);
  const std::string program = (module_ / "halvard").string();  // Halvard64.exe on this x64 machine
  EXPECT_EQ(runs[0], (std::vector<std::string>{program, "Install", infUtf8}));
  EXPECT_EQ(runs[1], (std::vector<std::string>{program, "Uninstall", infUtf8}));
  EXPECT_EQ(runs[2], (std::vector<std::string>{program, "UpdateAPPDriver", infUtf8}));

  const std::wstring trace = Trace();
  EXPECT_NE(trace.find(L"Enter: InstallScannerDriver\r\nEnter: DoInstallUninstallScannerDriver\r\n"
                       L"Scanner driver exit code: 9\r\nExit : DoInstallUninstallScannerDriver\r\n"
                       L"Exit : InstallScannerDriver\r\n"),
            std::wstring::npos);
  EXPECT_NE(trace.find(L"Enter: DoUpdatePrinterAirPrintDriver\r\nAir print driver exit code: 11\r\n"),
            std::wstring::npos);
  EXPECT_EQ(Count(trace, L"RegisterAirPrintDriver"), 0u);  // the export itself writes no scope
}

TEST_F(DriverInstaller, AThirtyTwoBitMachineRunsHalvardExe) {
  fs::copy_file(BinFolder() / "ostrel-halvard-standin", module_ / "Halvard.exe");
  ASSERT_TRUE(platform::setSystemSettings({PROCESSOR_ARCHITECTURE_INTEL}));
  EXPECT_EQ(x.InstallScannerDriver(L"C:\\a.inf"), 0);
  ASSERT_TRUE(platform::setSystemSettings({PROCESSOR_ARCHITECTURE_IA64}));
  EXPECT_EQ(x.InstallScannerDriver(L"C:\\a.inf"), 0);
  const auto runs = Runs();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0][0], (module_ / "Halvard.exe").string());
  EXPECT_EQ(runs[1][0], (module_ / "halvard").string());
}

TEST_F(DriverInstaller, AMissingInstallerGivesFiveAtOnce) {
  fs::remove(module_ / "halvard");
  EXPECT_EQ(x.InstallScannerDriver(L"C:\\a.inf"), 5);
  EXPECT_EQ(x.UninstallScannerDriver(L"C:\\a.inf"), 5);
  EXPECT_EQ(x.RegisterAirPrintDriver(L"C:\\a.inf"), 5);
  const std::wstring trace = Trace();
  EXPECT_EQ(Count(trace, L"CreateProcess error 2\r\n"), 3u);
  EXPECT_EQ(Count(trace, L"exit code"), 0u);
}

// Once a package upgrade renames a new file over the loaded library, the
// library keeps its name and folder: it still starts the installer beside it.
TEST_F(DriverInstaller, ALibraryWhoseFileWasReplacedStillStartsTheInstallerBesideIt) {
  fs::copy_file(BinFolder() / "libsetup.so", module_ / "upgrade.so");
  fs::rename(module_ / "upgrade.so", module_ / "libsetup.so");
  ExitWith(3);
  EXPECT_EQ(x.InstallScannerDriver(L"C:\\a.inf"), 3);
  EXPECT_EQ(x.InstallScannerDriver(L"C:\\a.inf"), 3);
  const auto runs = Runs();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[1], (std::vector<std::string>{(module_ / "halvard").string(), "Install", "C:\\a.inf"}));
  EXPECT_EQ(Count(Trace(), L"CreateProcess error"), 0u);
}

// A host that opens the library itself, after the layer is loaded (with
// another of the suite's libraries), meets the upgrade before the library's
// first call: the library still has its folder, and starts the installer
// beside it.
TEST_F(DriverInstaller, ALibraryTheHostOpenedItselfStillStartsTheInstallerBesideItOnceReplaced) {
  const fs::path folder = module_.parent_path() / "Opened By The Host";
  fs::create_directories(folder);
  fs::copy_file(BinFolder() / "libsetup.so", folder / "libsetup.so");
  fs::copy_file(BinFolder() / "ostrel-halvard-standin", folder / "halvard");
  void* handle = ::dlopen((folder / "libsetup.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << ::dlerror();
  const auto install = reinterpret_cast<int (*)(const wchar_t*)>(::dlsym(handle, "InstallScannerDriver"));
  ASSERT_NE(install, nullptr);
  fs::copy_file(BinFolder() / "libsetup.so", folder / "upgrade.so");
  fs::rename(folder / "upgrade.so", folder / "libsetup.so");
  ExitWith(3);
  EXPECT_EQ(install(L"C:\\a.inf"), 3);
  const auto runs = Runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0], (std::vector<std::string>{(folder / "halvard").string(), "Install", "C:\\a.inf"}));
  ::dlclose(handle);
}

TEST_F(DriverInstaller, WithoutItsOwnFolderTheLibraryStartsNothing) {
  // A library whose path is too long for its folder to be had, and a program
  // of the installer's name planted in the current folder.
  const fs::path deep = module_ / std::string(120, 'd') / std::string(120, 'e');
  fs::create_directories(deep);
  fs::copy_file(BinFolder() / "libsetup.so", deep / "libsetup.so");
  const fs::path planted = module_.parent_path() / "planted";
  for (const char* name : {"halvard", "Halvard64.exe", "Halvard.exe"}) Plant(planted, name);
  Unload();
  libraryName_ = platform::windowsPath(deep / "Ostrel.dll");
  ASSERT_GE(libraryName_.size(), std::size_t{MAX_PATH});
  Load();
  const fs::path previous = fs::current_path();
  fs::current_path(planted);
  const int install = x.InstallScannerDriver(L"C:\\a.inf");
  const int uninstall = x.UninstallScannerDriver(L"C:\\a.inf");
  const int airPrint = x.RegisterAirPrintDriver(L"C:\\a.inf");
  // A printer on a USB port: the queue is made, the driver update not run.
  ASSERT_TRUE(platform::spooler::installPort(platform::spooler::usbPort(L"USB001")));
  std::ofstream(machine_ / "OZ5.inf") << "[Version]\r\nSignature=\"$Windows NT$\"\r\n"
                                      << "[Orvan.NTamd64]\r\n\"ORVAN VX 520SN PCL\" = OZ5, USBPRINT\\ORVANVX_520SN\r\n";
  const int printer = x.InstallPrinterDriver(platform::windowsPath(machine_ / "OZ5.inf").c_str(), L"Desk",
                                             L"ORVAN VX 520SN PCL", L"", L"USB001", 0, 0);
  fs::current_path(previous);
  EXPECT_EQ(install, 5);
  EXPECT_EQ(uninstall, 5);
  EXPECT_EQ(airPrint, 5);
  EXPECT_EQ(printer, 0);
  EXPECT_NE(platform::spooler::contents().printer(L"Desk"), nullptr);
  EXPECT_FALSE(fs::exists(machine_ / "planted-ran"));
  EXPECT_EQ(Count(Trace(), L"CreateProcess error"), 4u);
}

TEST_F(DriverInstaller, ALibraryOpenedByARelativeNameStartsTheInstallerBesideItAfterTheFolderChanges) {
  // A host opens the library as "lib/libsetup.so" from its own folder, then
  // moves to a folder where "lib/halvard" is someone else's program.
  Unload();
  const fs::path host = module_.parent_path() / "host";
  fs::create_directories(host / "lib");
  fs::copy_file(BinFolder() / "libsetup.so", host / "lib" / "libsetup.so");
  fs::copy_file(BinFolder() / "ostrel-halvard-standin", host / "lib" / "halvard");
  const fs::path elsewhere = module_.parent_path() / "elsewhere";
  Plant(elsewhere / "lib", "halvard");
  ExitWith(7);
  const fs::path previous = fs::current_path();
  fs::current_path(host);
  void* library = ::dlopen("lib/libsetup.so", RTLD_NOW | RTLD_LOCAL);
  fs::current_path(elsewhere);
  using InfExport = int (*)(const wchar_t*);
  const auto install = library ? reinterpret_cast<InfExport>(::dlsym(library, "InstallScannerDriver")) : nullptr;
  const int result = install ? install(L"C:\\a.inf") : -1;
  fs::current_path(previous);
  if (library) ::dlclose(library);
  ASSERT_NE(install, nullptr);
  EXPECT_EQ(result, 7);
  EXPECT_FALSE(fs::exists(machine_ / "planted-ran"));
  const auto runs = Runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0][0], (host / "lib" / "halvard").string());
}

// The real driver installer, beside the library in the build's folder.
using RealHalvard = OstrelTest;

TEST_F(RealHalvard, TheInstallersOwnExitCodesComeBack) {
  ASSERT_TRUE(fs::exists(BinFolder() / "halvard"));
  // No device to update: the AirPrint update finds nothing to do.
  EXPECT_EQ(x.RegisterAirPrintDriver(L"C:\\Drivers\\missing.inf"), 0);
  EXPECT_NE(Trace().find(L"Air print driver exit code: 0\r\n"), std::wstring::npos);
}

}  // namespace
}  // namespace ostreltest
