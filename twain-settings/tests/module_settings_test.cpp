/*
 * Tests the loading of the library's configuration from the MFPCFG.INI and HWCFG.INI found beside
 * it, and two helpers that loading relies on: parsing a comma-separated byte prefix and rounding
 * halves away from zero. Each fixture test gets a fresh temporary folder, writes only the files it
 * needs, loads a ModuleConfig and checks its fields. Loading can switch on the process-wide trace,
 * so the fixture turns the trace off after every test.
 */
#include "ModuleSettings.h"
#include "Rounding.h"
#include "Trace.h"
#include "quorra_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using quorra::test::TempFolder;

TEST(RequestPrefix, CommaSeparatedBytes) {
  using P = std::array<uint8_t, 8>;
  // Fewer than eight values leave the remaining bytes zero, and an empty string gives all zeros.
  EXPECT_EQ(ParseRequestPrefix(L"1,2,3"), (P{1, 2, 3, 0, 0, 0, 0, 0}));
  EXPECT_EQ(ParseRequestPrefix(L""), P{});
  // Each field becomes one byte: a non-number gives 0, 300 wraps to 44 (300 - 256) and -1 to 255.
  EXPECT_EQ(ParseRequestPrefix(L"79,x,300,-1"), (P{79, 0, 44, 255, 0, 0, 0, 0}));
  // Values past the eighth are dropped rather than making the parse fail.
  EXPECT_EQ(ParseRequestPrefix(L"1,2,3,4,5,6,7,8,9"), (P{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(Rounding, HalvesGoAwayFromZero) {
  // 2.35 goes up to 2.4 and -2.35 down to -2.4, so the direction depends only on distance from
  // zero.
  EXPECT_DOUBLE_EQ(RoundHalfAwayFromZero(2.35, 1), 2.4);
  EXPECT_DOUBLE_EQ(RoundHalfAwayFromZero(-2.35, 1), -2.4);
  // 8.2677 * 2.54 is 20.999958, which becomes 21.00 at two places.
  EXPECT_DOUBLE_EQ(RoundHalfAwayFromZero(8.2677 * 2.54, 2), 21.0);
  // 89 / 300 * 300 need not come back exactly to 89 in floating point, yet rounding to no places
  // must give exactly 89.
  EXPECT_EQ(RoundHalfAwayFromZero(89.0 / 300 * 300, 0), 89.0);
  // Zero, and a small negative value that rounds to zero, must come back as positive zero.
  EXPECT_FALSE(std::signbit(RoundHalfAwayFromZero(0.0, 2)));  // never "-0.00"
  EXPECT_FALSE(std::signbit(RoundHalfAwayFromZero(-0.001, 2)));
}

class ModuleSettingsTest : public ::testing::Test {
 protected:
  void TearDown() override { quorra::SetTrace(quorra::kTraceOff, L""); }
  // Loads as if the library stood in the temporary folder, so both INI files are looked for there.
  ModuleConfig Load() { return LoadQuorraConfig(dir.win("Quorra.dll")); }
  TempFolder dir;
};

TEST_F(ModuleSettingsTest, DefaultsWithoutFiles) {
  const ModuleConfig c = Load();
  EXPECT_EQ(c.DriverType, 3);
  EXPECT_EQ(c.RequestPrefix, (std::array<uint8_t, 8>{}));
  EXPECT_EQ(c.ProductName, L"Velmora");
  // The file names are the module folder joined to fixed names with no separator added, so
  // moduleFolder must end in a backslash.
  EXPECT_EQ(c.mfpConfigFile, c.moduleFolder + L"MFPCFG.INI");
  EXPECT_EQ(c.hardwareFile, c.moduleFolder + L"HWCFG.INI");
  // The configuration folder ends in a backslash, so file names from the INI files can be appended
  // to it directly.
  EXPECT_EQ(c.configFolder.back(), L'\\');
  EXPECT_EQ(c.profileFile, L"") << "no key names no file, never the folder";
  EXPECT_EQ(c.scannerListFile, L"");
  EXPECT_EQ(c.configurationFile, L"");
  EXPECT_FALSE(c.traceOn);
  EXPECT_EQ(quorra::CurrentTraceMode(), quorra::kTraceOff);
}

TEST_F(ModuleSettingsTest, ValuesFromTheFiles) {
  std::ofstream(dir / "MFPCFG.INI") << "[MODULE_CONFIG]\nConfigPath=Orvan\\Twain\nDriverType=2\n"
                                       "[INIFiles]\nKESTUMFP_PROFILE=profile.ini\nKESTUSCANNERLIST=scanners.dat\n"
                                       "KESTUCONFIG_INI=config.ini\n[NETWORK]\nsendBuff=79,82,86,78\n"
                                       "[Debug]\nEnableLogFile=1\n";
  std::ofstream(dir / "HWCFG.INI") << "[Identity]\nProductName=Orvan MF 300\n";
  const ModuleConfig c = Load();
  EXPECT_EQ(c.DriverType, 2);
  // DriverType 2 selects network mode and turns USB off.
  EXPECT_TRUE(c.networkMode());
  EXPECT_FALSE(c.usbEnabled());
  // sendBuff is read by the same rules as ParseRequestPrefix, with the bytes after the fourth left
  // zero.
  EXPECT_EQ(c.RequestPrefix, (std::array<uint8_t, 8>{79, 82, 86, 78, 0, 0, 0, 0}));
  EXPECT_EQ(c.ProductName, L"Orvan MF 300");
  const std::wstring suffix = L"\\Orvan\\Twain\\";
  ASSERT_GE(c.configFolder.size(), suffix.size());
  // Only the end is compared, because the folder that ConfigPath is placed under differs from
  // machine to machine.
  EXPECT_EQ(c.configFolder.substr(c.configFolder.size() - suffix.size()), suffix);
  EXPECT_EQ(c.profileFile, c.configFolder + L"profile.ini");
  EXPECT_EQ(c.scannerListFile, c.configFolder + L"scanners.dat");
  EXPECT_EQ(c.configurationFile, c.configFolder + L"config.ini");
  EXPECT_TRUE(c.traceOn);
  // 16 is the length of "\\TWAIN_Debug.log".
  EXPECT_EQ(c.tracePath.substr(c.tracePath.size() - 16), L"\\TWAIN_Debug.log");
  // EnableLogFile=1 also sets the global trace to append mode.
  EXPECT_EQ(quorra::CurrentTraceMode(), quorra::kTraceAppend);
}

// A module whose own name could not be had has no folder: no file of the
// hardware file's name is read elsewhere (a bare name reads the Windows
// folder's).
TEST_F(ModuleSettingsTest, WithoutTheModulesNameNoFileIsTakenFromElsewhere) {
  std::filesystem::create_directories(platform::hostPath(L"C:\\Windows"));
  std::ofstream(platform::hostPath(L"C:\\Windows\\HWCFG.INI")) << "[Identity]\nProductName=Elsewhere\n";
  // An empty name stands for a module whose own name could not be had.
  const ModuleConfig c = LoadQuorraConfig(L"");
  EXPECT_EQ(c.moduleFolder, L"");
  EXPECT_EQ(c.mfpConfigFile, L"");
  EXPECT_EQ(c.hardwareFile, L"");
  EXPECT_EQ(c.ProductName, L"Velmora");
}

// The trace lies in the temporary folder: without one (the profile's and the
// Windows folder's are links that leave the drive) there is none, rather
// than one at the drive's root.
TEST_F(ModuleSettingsTest, WithoutATemporaryFolderThereIsNoTrace) {
  std::ofstream(dir / "MFPCFG.INI") << "[Debug]\nEnableLogFile=1\n";
  wchar_t appData[MAX_PATH] = {};
  ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, appData, CSIDL_LOCAL_APPDATA, FALSE));
  const std::filesystem::path outside = dir / "outside";
  std::filesystem::create_directories(outside);
  // Both folders the trace could go in are turned into directory links to `outside`; the test then
  // checks that the trace stays off and that nothing was written to `outside`.
  for (const std::wstring& folder : {std::wstring(appData) + L"\\Temp", std::wstring(L"C:\\Windows\\Temp")}) {
    std::filesystem::remove_all(platform::hostPath(folder));
    // The parent is made again because remove_all may have taken it, and the link needs it.
    std::filesystem::create_directories(platform::hostPath(folder).parent_path());
    std::filesystem::create_directory_symlink(outside, platform::hostPath(folder));
  }
  const ModuleConfig c = Load();
  EXPECT_FALSE(c.traceOn);
  EXPECT_EQ(c.tracePath, L"");
  EXPECT_EQ(quorra::CurrentTraceMode(), quorra::kTraceOff);
  EXPECT_TRUE(std::filesystem::is_empty(outside));
}

}  // namespace
