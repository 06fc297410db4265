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
  EXPECT_EQ(ParseRequestPrefix(L"1,2,3"), (P{1, 2, 3, 0, 0, 0, 0, 0}));
  EXPECT_EQ(ParseRequestPrefix(L""), P{});
  EXPECT_EQ(ParseRequestPrefix(L"79,x,300,-1"), (P{79, 0, 44, 255, 0, 0, 0, 0}));
  EXPECT_EQ(ParseRequestPrefix(L"1,2,3,4,5,6,7,8,9"), (P{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(Rounding, HalvesGoAwayFromZero) {
  EXPECT_DOUBLE_EQ(RoundHalfAwayFromZero(2.35, 1), 2.4);
  EXPECT_DOUBLE_EQ(RoundHalfAwayFromZero(-2.35, 1), -2.4);
  EXPECT_DOUBLE_EQ(RoundHalfAwayFromZero(8.2677 * 2.54, 2), 21.0);
  EXPECT_EQ(RoundHalfAwayFromZero(89.0 / 300 * 300, 0), 89.0);
  EXPECT_FALSE(std::signbit(RoundHalfAwayFromZero(0.0, 2)));  // never "-0.00"
  EXPECT_FALSE(std::signbit(RoundHalfAwayFromZero(-0.001, 2)));
}

class ModuleSettingsTest : public ::testing::Test {
 protected:
  void TearDown() override { quorra::SetTrace(quorra::kTraceOff, L""); }
  ModuleConfig Load() { return LoadQuorraConfig(dir.win("Quorra.dll")); }
  TempFolder dir;
};

TEST_F(ModuleSettingsTest, DefaultsWithoutFiles) {
  const ModuleConfig c = Load();
  EXPECT_EQ(c.DriverType, 3);
  EXPECT_EQ(c.RequestPrefix, (std::array<uint8_t, 8>{}));
  EXPECT_EQ(c.ProductName, L"Velmora");
  EXPECT_EQ(c.mfpConfigFile, c.moduleFolder + L"MFPCFG.INI");
  EXPECT_EQ(c.hardwareFile, c.moduleFolder + L"HWCFG.INI");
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
  EXPECT_TRUE(c.networkMode());
  EXPECT_FALSE(c.usbEnabled());
  EXPECT_EQ(c.RequestPrefix, (std::array<uint8_t, 8>{79, 82, 86, 78, 0, 0, 0, 0}));
  EXPECT_EQ(c.ProductName, L"Orvan MF 300");
  const std::wstring suffix = L"\\Orvan\\Twain\\";
  ASSERT_GE(c.configFolder.size(), suffix.size());
  EXPECT_EQ(c.configFolder.substr(c.configFolder.size() - suffix.size()), suffix);
  EXPECT_EQ(c.profileFile, c.configFolder + L"profile.ini");
  EXPECT_EQ(c.scannerListFile, c.configFolder + L"scanners.dat");
  EXPECT_EQ(c.configurationFile, c.configFolder + L"config.ini");
  EXPECT_TRUE(c.traceOn);
  EXPECT_EQ(c.tracePath.substr(c.tracePath.size() - 16), L"\\TWAIN_Debug.log");
  EXPECT_EQ(quorra::CurrentTraceMode(), quorra::kTraceAppend);
}

}  // namespace
