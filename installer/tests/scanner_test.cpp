#include "halvard_fixture.h"

#include <Scanner.h>

#include <platform/services.h>
#include <platform/system.h>
#include <platform/usb.h>
#include <win/files.h>

namespace {

using halvardtest::Halvard;
namespace pnp = platform::pnp;

constexpr GUID kImageClass = {0x6bdd1fc6, 0x810f, 0x11d0, {0xbe, 0xc7, 0x08, 0x00, 0x2b, 0xe2, 0x09, 0x2f}};
const std::wstring kScannerInf = L"C:\\Drivers\\Orvan Scanner\\scanner.inf";
const std::wstring kScannerId = L"USB\\VID_1C4E&PID_0463&MI_01\\6&1&0&1";

// The scanner driver's INF, with the folders its uninstall deletes.
std::wstring scannerInf(const std::vector<std::wstring>& folders) {
  std::wstring text =
      L"[Version]\r\nSignature=\"$Windows NT$\"\r\nClass=Image\r\n"
      L"ClassGUID={6BDD1FC6-810F-11D0-BEC7-08002BE2092F}\r\n"
      L"[Manufacturer]\r\n%Maker%=Orvan,NTamd64\r\n"
      L"[Orvan.NTamd64]\r\n%Orvan.DeviceDesc% = Scanner.Install, USB\\VID_1C4E&PID_0463&MI_01\r\n"
      L"[DestinationDirs]\r\nDefaultDestDir=11\r\n"
      L"[DefaultUnInstall.USB]\r\nDelFiles=ScannerFiles\r\nDelDirs=ScannerFolders\r\n"
      L"[ScannerFiles]\r\norvscan.dll\r\n"
      L"[ScannerFolders]\r\n";
  for (const auto& folder : folders) text += L"\"" + folder + L"\"\r\n";
  return text + L"[Strings]\r\nMaker=\"Orvan\"\r\nOrvan.DeviceDesc=\"Orvan VX520SF Scanner\"\r\n";
}

std::wstring localAppData() {
  wchar_t path[MAX_PATH] = {};
  SHGetSpecialFolderPathW(nullptr, path, CSIDL_LOCAL_APPDATA, FALSE);
  return path;
}

std::wstring tempFolder() {
  wchar_t path[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, path);
  return path;
}

bool exists(const std::wstring& windowsPath) { return std::filesystem::exists(platform::hostPath(windowsPath)); }

class Scanner : public Halvard {
 protected:
  void SetUp() override {
    Halvard::SetUp();
    ::unsetenv("PLATFORM_TEMP_DIR");
  }
  static void setWindowsMajor(DWORD major) {
    platform::SystemSettings settings;
    settings.majorVersion = major;
    ASSERT_TRUE(platform::setSystemSettings(settings));
  }
  static DWORD stops() { return platform::services::find(L"stisvc").value_or(platform::services::Service{}).stops; }
  static DWORD starts() { return platform::services::find(L"stisvc").value_or(platform::services::Service{}).starts; }
};

// --- Install --------------------------------------------------------------------------------

// The INF named on the command line is the file itself or a link to it, or
// a link to such a link: the installer reads it as the file either way.
class ScannerInf : public Scanner, public ::testing::WithParamInterface<int> {
 protected:
  // Writes the INF where kScannerInf reaches it through GetParam() links.
  static void writeScannerInf(std::wstring_view text) {
    if (GetParam() == 0) return writeFile(kScannerInf, text);
    const std::wstring package = L"C:\\Drivers\\Package\\";
    writeFile(package + L"scanner.inf", text);
    std::filesystem::path target = platform::hostPath(package + L"scanner.inf");
    for (int link = 1; link < GetParam(); ++link) {
      const auto next = platform::hostPath(package + L"link" + std::to_wstring(link) + L".inf");
      std::filesystem::create_symlink(target, next);
      target = next;
    }
    const auto named = platform::hostPath(kScannerInf);
    std::filesystem::create_directories(named.parent_path());
    std::filesystem::create_symlink(target, named);
  }
};

INSTANTIATE_TEST_SUITE_P(ThroughLinks, ScannerInf, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::to_string(info.param) + "Links";
                         });

TEST_P(ScannerInf, InstallPutsThePackageInTheStoreAndOnTheScanner) {
  writeScannerInf(scannerInf({}));
  addDevice(kScannerId, {L"USB\\VID_1C4E&PID_0463&MI_01"});
  EXPECT_EQ(run({L"Install", kScannerInf}), 0);
  EXPECT_EQ(pnp::reenumerations(), 1u);
  EXPECT_EQ(pnp::packages(), std::vector<std::wstring>{L"oem0.inf"});
  EXPECT_EQ(driverClass(kScannerId), L"Image");
}

TEST_F(Scanner, InstallEndsWith0WhateverTheUtilityDid) {
  writeFile(kScannerInf, L"[Version]\r\nClass=Image\r\n");  // no signature: pnputil refuses it
  EXPECT_EQ(run({L"install", kScannerInf}), 0);
  EXPECT_TRUE(pnp::packages().empty());
}

TEST_F(Scanner, InstallWithTheScannerInterfacePresentInstallsNothing) {
  writeFile(kScannerInf, scannerInf({}));
  platform::usb::Interface scanner;
  scanner.kind = platform::usb::InterfaceClass::StillImage;
  scanner.hardwareId = L"VID_1C4E&PID_0463&MI_01";
  scanner.device = L"serial-1";
  scanner.socket = platform::machineDir().value() / "scanner.sock";
  const std::wstring path = platform::usb::publishInterface(scanner);
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(run({L"Install", kScannerInf}), 9);
  EXPECT_TRUE(pnp::packages().empty());
  platform::usb::withdrawInterface(path);
}

TEST_F(Scanner, OnWindowsXpInstallAndUninstallEndWith3) {
  setWindowsMajor(5);
  writeFile(kScannerInf, scannerInf({L"C:\\Program Files\\Orvan\\Scanner"}));
  writeFile(L"C:\\Program Files\\Orvan\\Scanner\\scan.exe", L"x");
  EXPECT_EQ(run({L"Install", kScannerInf}), 3);
  EXPECT_EQ(pnp::reenumerations(), 1u);  // after the re-enumeration
  EXPECT_TRUE(pnp::packages().empty());
  EXPECT_EQ(run({L"Uninstall", kScannerInf}), 3);
  EXPECT_TRUE(exists(L"C:\\Program Files\\Orvan\\Scanner\\scan.exe"));
  EXPECT_EQ(stops(), 0u);
}

// --- Uninstall ------------------------------------------------------------------------------

TEST_P(ScannerInf, UninstallRemovesDevicesOemInfsFilesAndFolders) {
  writeScannerInf(scannerInf({L"C:\\Program Files\\Orvan\\Scanner", L"C:\\ProgramData\\Orvan\\Scan Data"}));
  writeFile(L"C:\\Program Files\\Orvan\\Scanner\\bin\\scan.exe", L"x");
  writeFile(L"C:\\ProgramData\\Orvan\\Scan Data\\profile.ini", L"x");
  writeFile(L"C:\\Windows\\System32\\orvscan.dll", L"x");
  // The scanner, a device of the same class with another description, and one of another class.
  addDevice(kScannerId, {L"USB\\VID_1C4E&PID_0463&MI_01"}, kImageClass, L"Image");
  pnp::updateDevices([](pnp::Device& d) {
    d.description = L"Orvan VX520SF Scanner";
    d.interfaceClasses = {GUID_DEVINTERFACE_IMAGE};
    return true;
  });
  pnp::Device other;
  other.instanceId = L"USB\\VID_04B8&PID_0001\\1";
  other.description = L"Another Scanner";
  other.classGuid = kImageClass;
  other.interfaceClasses = {GUID_DEVINTERFACE_IMAGE};
  ASSERT_TRUE(pnp::addDevice(other));
  // OEM copies: the mark in ANSI and in UTF-16, the mark in other case, and none.
  const std::wstring mark = L"USB\\vid_1C4E&Pid_0463&Rev_0100&MI_01,USB\\vid_1C4E&Pid_0463&MI_01";
  writeFile(L"C:\\Windows\\inf\\oem1.inf", L"[Orvan]\r\nScanner=Install," + mark + L"\r\n");
  writeFile(L"C:\\Windows\\inf\\oem2.inf", L"[Orvan]\r\nScanner=Install," + mark + L"\r\n", true);
  writeFile(L"C:\\Windows\\inf\\oem3.inf",
            L"[Orvan]\r\nScanner=Install,USB\\VID_1C4E&PID_0463&REV_0100&MI_01,"
            L"USB\\VID_1C4E&PID_0463&MI_01\r\n");
  writeFile(L"C:\\Windows\\inf\\oem4.inf", L"[Other]\r\n");

  EXPECT_EQ(run({L"Uninstall", kScannerInf}), 0);
  EXPECT_FALSE(pnp::findDevice(kScannerId));
  EXPECT_TRUE(pnp::findDevice(L"USB\\VID_04B8&PID_0001\\1"));
  EXPECT_EQ(pnp::packages(), (std::vector<std::wstring>{L"oem3.inf", L"oem4.inf"}));
  EXPECT_FALSE(exists(L"C:\\Program Files\\Orvan\\Scanner"));
  EXPECT_FALSE(exists(L"C:\\ProgramData\\Orvan\\Scan Data"));
  EXPECT_TRUE(exists(L"C:\\Program Files\\Orvan"));
  EXPECT_FALSE(exists(L"C:\\Windows\\System32\\orvscan.dll"));  // the uninstall section's DelFiles
  EXPECT_EQ(stops(), 1u);
  EXPECT_EQ(starts(), 1u);
}

TEST_F(Scanner, OnlyFoldersBelowTheDriversOwnRootsAreDeleted) {
  const std::filesystem::path outside = platform::machineDir().value() / "outside";
  std::filesystem::create_directories(outside);
  std::ofstream(outside / "keep.txt") << "x";
  std::filesystem::create_directories(platform::hostPath(L"C:\\Program Files\\Orvan"));
  std::filesystem::create_directory_symlink(outside, platform::hostPath(L"C:\\Program Files\\Orvan\\Linked"));
  writeFile(L"C:\\Drivers\\keep.txt", L"x");
  writeFile(L"C:\\Program Files\\Other\\keep.txt", L"x");
  writeFile(L"C:\\Windows\\System32\\drivers\\keep.sys", L"x");
  const std::wstring userFolder = localAppData();
  writeFile(userFolder + L"\\keep.txt", L"x");
  const std::wstring profile = userFolder.substr(0, userFolder.rfind(L"\\AppData"));
  const std::vector<std::wstring> othersFolders = {
      L"C:\\Program Files\\Common Files", L"C:\\Users\\Public", profile + L"\\Desktop",
      profile + L"\\AppData\\Roaming",    L"C:\\Users\\other",  L"C:\\Windows\\Fonts\\Sub"};
  for (const auto& folder : othersFolders) writeFile(folder + L"\\keep.txt", L"x");
  const std::wstring hostFolder = platform::windowsPath(outside);
  ASSERT_EQ(hostFolder.substr(0, 3), L"Z:\\");
  writeFile(L"C:\\Program Files\\Orvan\\Scanner\\bin\\scan.exe", L"x");
  writeFile(kScannerInf, scannerInf({
                             L"",                                       // empty: the drive's root
                             L"C:\\",                                   // a drive's root
                             L"C:",                                     // a drive
                             L"Drivers",                                // relative
                             L"\\Drivers",                              // no drive
                             L"C:\\Windows",                            // the system's own
                             L"C:\\Windows\\System32\\drivers",         // the system's own
                             L"C:\\Program Files",                      // holds others' folders
                             L"C:\\Program Files\\Orvan\\..\\Other",    // climbs out
                             L"C:\\Program Files\\Orvan\\Linked",       // through a link
                             L"C:\\Program Files\\Orvan\\Linked\\sub",  // through a link
                             userFolder,                                // the user's data
                             L"C:\\Users",                              // holds the profiles
                             L"C:\\Program Files\\Common Files",        // shared by every maker
                             L"C:\\Users\\Public",                      // every user's
                             profile + L"\\Desktop",                    // the user's
                             profile + L"\\AppData\\Roaming",           // the user's
                             L"C:\\Users\\other",                       // another user's profile
                             L"C:\\Windows\\Fonts\\Sub",                // below a system folder
                             L"C:\\Program Files\\Orvan",               // the maker's root itself
                             hostFolder,                                // the real machine through Z:
                             L"C:\\Program Files\\Orvan\\Scanner",      // the driver's own: deleted
                         }));
  EXPECT_EQ(run({L"Uninstall", kScannerInf}), 0);
  EXPECT_TRUE(std::filesystem::exists(outside / "keep.txt"));
  EXPECT_TRUE(exists(L"C:\\Program Files\\Orvan\\Linked"));
  for (const auto* kept :
       {L"C:\\Drivers\\keep.txt", L"C:\\Program Files\\Other\\keep.txt", L"C:\\Windows\\System32\\drivers\\keep.sys"})
    EXPECT_TRUE(exists(kept)) << platform::toUtf8(kept);
  EXPECT_TRUE(exists(userFolder + L"\\keep.txt"));
  for (const auto& folder : othersFolders) EXPECT_TRUE(exists(folder + L"\\keep.txt")) << platform::toUtf8(folder);
  EXPECT_TRUE(exists(kScannerInf));
  EXPECT_FALSE(exists(L"C:\\Program Files\\Orvan\\Scanner"));
  EXPECT_TRUE(exists(L"C:\\Program Files\\Orvan"));
}

TEST_F(Scanner, UninstallWithoutItsInfStillClearsTheTwainData) {
  const std::wstring twain = localAppData() + L"\\twain_32\\Orvan";
  for (const auto* file : {L"\\VX520SF\\HZMTNU01.dat", L"\\VX520SF\\HZMTNU.ini", L"\\VX520SF\\hzmtnu.cfg\\a.bin",
                           L"\\VX4100SF\\OZKTNU02.dat", L"\\VX520SF\\keep.dat"})
    writeFile(twain + file, L"x");
  writeFile(tempFolder() + L"{E2F46A09-5C31-4d8e-A7B2-04C9D15E6F3B}.bmp", L"BM");
  writeFile(tempFolder() + L"{7D19B3E6-2A58-4c07-91EF-B8356A0D2C14}.bmp", L"BM");

  EXPECT_EQ(run({L"Uninstall", L"C:\\Drivers\\missing.inf"}), 0);
  EXPECT_FALSE(exists(twain + L"\\VX520SF\\HZMTNU01.dat"));
  EXPECT_FALSE(exists(twain + L"\\VX520SF\\hzmtnu.cfg"));
  EXPECT_FALSE(exists(twain + L"\\VX4100SF"));
  // A file of no pattern keeps its model folder, and so the maker's folder.
  EXPECT_TRUE(exists(twain + L"\\VX520SF\\keep.dat"));
  EXPECT_TRUE(exists(twain));
  EXPECT_FALSE(exists(tempFolder() + L"{E2F46A09-5C31-4d8e-A7B2-04C9D15E6F3B}.bmp"));
  EXPECT_FALSE(exists(tempFolder() + L"{7D19B3E6-2A58-4c07-91EF-B8356A0D2C14}.bmp"));
  EXPECT_EQ(stops(), 0u);  // the service is not touched without the INF

  std::filesystem::remove(platform::hostPath(twain + L"\\VX520SF\\keep.dat"));
  EXPECT_EQ(run({L"Uninstall", L"C:\\Drivers\\missing.inf"}), 0);
  EXPECT_FALSE(exists(localAppData() + L"\\twain_32"));
}

// The TWAIN clean-up deletes what it lists in the user's TWAIN folders, and
// nothing else: not what a link on the way (the TWAIN folder itself) reaches
// off the drive, nor a file that a listed name holding '\' (a name Linux
// allows) would name once put after its folder.
TEST_F(Scanner, TheTwainCleanUpDeletesOnlyItsOwnFiles) {
  const std::filesystem::path outside = platform::machineDir().value() / "outside";
  for (const char* file : {"Orvan/VX520SF/HZMTNU01.dat", "Orvan/VX520SF/hzmtnu.cfg/a.bin", "Orvan/VX4100SF/OZKTNU1"}) {
    std::filesystem::create_directories((outside / file).parent_path());
    std::ofstream(outside / file) << "x";
  }
  const std::filesystem::path twain = platform::hostPath(localAppData() + L"\\twain_32");
  std::filesystem::create_directory_symlink(outside, twain);
  EXPECT_EQ(run({L"Uninstall", L"C:\\Drivers\\missing.inf"}), 0);
  for (const char* file : {"Orvan/VX520SF/HZMTNU01.dat", "Orvan/VX520SF/hzmtnu.cfg/a.bin", "Orvan/VX4100SF/OZKTNU1"})
    EXPECT_TRUE(std::filesystem::exists(outside / file)) << file;

  std::filesystem::remove(twain);
  writeFile(L"C:\\victim.txt", L"x");
  const std::wstring model = localAppData() + L"\\twain_32\\Orvan\\VX520SF";
  writeFile(model + L"\\HZMTNU01.dat", L"x");
  std::ofstream(platform::hostPath(model) / "HZMTNU\\..\\..\\..\\..\\..\\..\\..\\..\\..\\victim.txt") << "x";
  EXPECT_EQ(run({L"Uninstall", L"C:\\Drivers\\missing.inf"}), 0);
  EXPECT_FALSE(exists(model + L"\\HZMTNU01.dat"));
  EXPECT_TRUE(exists(L"C:\\victim.txt"));
}

// A temporary folder whose path does not fit the clean-up's buffer: its
// preview bitmaps are left, and no file of their name is deleted elsewhere
// (the current folder's, which an empty folder text would have named).
TEST_F(Scanner, ATemporaryFolderTooLongToHaveDeletesNothingElsewhere) {
  std::filesystem::path temp = platform::machineDir().value() / "temp";
  while (temp.native().size() < 2100) temp /= std::string(200, 't');
  std::filesystem::create_directories(temp);
  ::setenv("PLATFORM_TEMP_DIR", temp.c_str(), 1);
  const std::filesystem::path current = platform::machineDir().value() / "current";
  std::filesystem::create_directories(current);
  const char* bitmap = "{E2F46A09-5C31-4d8e-A7B2-04C9D15E6F3B}.bmp";
  std::ofstream(current / bitmap) << "BM";
  std::ofstream(temp / bitmap) << "BM";
  int code = -1;
  {
    const platform::testing::InFolder inCurrent(current);
    code = run({L"Uninstall", L"C:\\Drivers\\missing.inf"});
  }
  ::unsetenv("PLATFORM_TEMP_DIR");
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(std::filesystem::exists(current / bitmap));
  EXPECT_TRUE(std::filesystem::exists(temp / bitmap));
}

TEST_F(Scanner, TheFirstKeywordWithItsArgumentWins) {
  // "Uninstall Install <INF>": the uninstall runs, with "Install" as its INF path.
  writeFile(kScannerInf, scannerInf({}));
  addDevice(kScannerId, {L"USB\\VID_1C4E&PID_0463&MI_01"});
  EXPECT_EQ(run({L"Uninstall", L"Install", kScannerInf}), 0);
  EXPECT_TRUE(pnp::packages().empty());
  EXPECT_EQ(pnp::reenumerations(), 0u);
}

}  // namespace
