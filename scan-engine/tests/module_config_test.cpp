#include <scan_common/module_config.h>

#include "test_support.h"

#include <platform/files.h>
#include <win/files.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

namespace {

using pellam::test::TempFolder;

class ModuleConfigTest : public ::testing::Test {
 protected:
  void Ini(const std::string& text) { std::ofstream(dir / "MFPCFG.INI") << text; }
  scan::ModuleConfig Load(std::wstring_view user = L"scanuser") {
    return scan::LoadModuleConfigFor(dir.win("Pellam.dll"), user);
  }
  static std::wstring Folder(int csidl) {
    wchar_t buffer[MAX_PATH] = {};
    SHGetSpecialFolderPathW(nullptr, buffer, csidl, FALSE);
    std::wstring folder = buffer;
    if (folder.back() != L'\\') folder += L'\\';
    return folder;
  }
  static std::wstring Temp() {
    wchar_t buffer[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, buffer);
    return buffer;
  }
  TempFolder dir;
};

TEST_F(ModuleConfigTest, DefaultsWithoutAFile) {
  const auto c = Load();
  const std::wstring module = dir.win("");
  EXPECT_EQ(c.moduleFolder, module.back() == L'\\' ? module : module + L"\\");
  EXPECT_EQ(c.configFile, c.moduleFolder + L"MFPCFG.INI");
  EXPECT_EQ(c.tempFolder, Temp());
  EXPECT_EQ(c.tempBitmap, Temp() + L"TYVBMP.bmp");
  EXPECT_EQ(c.tempPdf, Temp() + L"TYVPDF.pdf");
  EXPECT_EQ(c.tempJpeg, Temp() + L"TYVJPEG.jpg");
  EXPECT_EQ(c.tempTiff, Temp() + L"TYVTIFF.tif");
  EXPECT_EQ(c.rawFile, Temp() + L"TYVRAW");
  EXPECT_EQ(c.previewFile, Temp() + L"{3C7E15D2-9B64-4a1f-8D03-6E2B91F4C758}.bmp");
  EXPECT_EQ(c.glassColourTable, L"");  // no table: colour pages fail
  EXPECT_EQ(c.adfColourTable, L"");
  EXPECT_EQ(c.configFolder, Folder(CSIDL_LOCAL_APPDATA));
  EXPECT_FALSE(c.logFile);
  EXPECT_TRUE(c.colourMatch);
}

TEST_F(ModuleConfigTest, ValuesFromTheFile) {
  Ini("[MODULE_CONFIG]\nConfigPath=Orvan\\Scan\nPellam=Pellam.dll\nBMPFileName=page\nPDFFileName=\n"
      "[INIFiles]\nUIConfig=ui.ini\n[LUT]\nCmFileNameRef=glass.lut\nCmFileNameAdf=adf.lut\n"
      "[Debug]\nEnableLogFile=2\nColorMatch=0\n");
  const auto c = Load();
  EXPECT_EQ(c.tempBitmap, Temp() + L"page.bmp");
  EXPECT_EQ(c.tempPdf, Temp() + L".pdf");  // present but empty
  EXPECT_EQ(c.engineFile, c.moduleFolder + L"Pellam.dll");
  EXPECT_EQ(c.glassColourTable, c.moduleFolder + L"glass.lut");
  EXPECT_EQ(c.adfColourTable, c.moduleFolder + L"adf.lut");
  EXPECT_EQ(c.configFolder, Folder(CSIDL_LOCAL_APPDATA) + L"Orvan\\Scan");
  EXPECT_FALSE(c.logFile);
  EXPECT_FALSE(c.colourMatch);
  EXPECT_TRUE(std::filesystem::is_directory(platform::hostPath(c.configFolder)));
  EXPECT_EQ(pellam::test::ReadBytes(platform::hostPath(c.uiSettingsFile)), (std::vector<uint8_t>{0xFF, 0xFE}));

  // An existing settings file is left alone.
  std::ofstream(platform::hostPath(c.uiSettingsFile), std::ios::app) << "x";
  Load();
  EXPECT_EQ(pellam::test::ReadBytes(platform::hostPath(c.uiSettingsFile)).size(), 3u);
  Ini("[Debug]\nEnableLogFile=1\n");
  EXPECT_TRUE(Load().logFile);
}

// The settings file is made only where it is missing, new, through the
// layer: a link planted at its name (dangling or not) or a folder on the way
// that leaves the drive makes nothing outside the machine folder, and an
// existing file behind a link is never truncated.
TEST_F(ModuleConfigTest, TheSettingsFileIsNeverMadeThroughALink) {
  const auto outside = dir / "outside";
  std::filesystem::create_directories(outside);
  std::ofstream(outside / "kept.ini") << "kept";
  const auto local = platform::hostPath(Folder(CSIDL_LOCAL_APPDATA));
  std::filesystem::create_directories(local / "Linked");
  std::filesystem::create_symlink(outside / "made.ini", local / "Linked" / "dangling.ini");
  std::filesystem::create_symlink(outside / "kept.ini", local / "Linked" / "existing.ini");
  std::filesystem::create_directory_symlink(outside, local / "Away");
  for (const char* settings :
       {"ConfigPath=Linked\n[INIFiles]\nUIConfig=dangling.ini", "ConfigPath=Linked\n[INIFiles]\nUIConfig=existing.ini",
        "ConfigPath=Away\n[INIFiles]\nUIConfig=MirvoUI.ini"}) {
    Ini(std::string("[MODULE_CONFIG]\n") + settings + "\n");
    Load();
  }
  EXPECT_EQ(pellam::test::ReadBytes(outside / "kept.ini"), (std::vector<uint8_t>{'k', 'e', 'p', 't'}));
  EXPECT_FALSE(std::filesystem::exists(outside / "made.ini"));
  EXPECT_FALSE(std::filesystem::exists(outside / "MirvoUI.ini"));
}

TEST_F(ModuleConfigTest, UserNameBeyondLatin1UsesTheCommonFolder) {
  Ini("[MODULE_CONFIG]\nConfigPath=OrvanScan\n");
  const auto c = Load(L"user\u65E5\u672C");
  EXPECT_EQ(c.tempFolder, Folder(CSIDL_COMMON_APPDATA) + L"OrvanScan\\");
  EXPECT_TRUE(std::filesystem::is_directory(platform::hostPath(c.tempFolder)));
  EXPECT_EQ(c.tempBitmap, c.tempFolder + L"TYVBMP.bmp");
  EXPECT_EQ(Load(L"caf\u00E9").tempFolder, Temp());
}

// A user without a temporary folder (the profile's and the Windows folder's
// are links that leave the drive) gets the configured folder as well, never
// the drive's root.
TEST_F(ModuleConfigTest, WithoutATemporaryFolderTheCommonFolderIsUsed) {
  Ini("[MODULE_CONFIG]\nConfigPath=OrvanScan\n");
  const std::filesystem::path outside = dir / "outside";
  std::filesystem::create_directories(outside);
  std::filesystem::remove_all(platform::hostPath(Folder(CSIDL_LOCAL_APPDATA) + L"Temp"));
  std::filesystem::create_directory_symlink(outside, platform::hostPath(Folder(CSIDL_LOCAL_APPDATA) + L"Temp"));
  std::filesystem::create_directories(platform::hostPath(L"C:\\Windows"));
  std::filesystem::remove_all(platform::hostPath(L"C:\\Windows\\Temp"));
  std::filesystem::create_directory_symlink(outside, platform::hostPath(L"C:\\Windows\\Temp"));
  ASSERT_EQ(Temp(), L"");
  const auto c = Load();
  EXPECT_EQ(c.tempFolder, Folder(CSIDL_COMMON_APPDATA) + L"OrvanScan\\");
  EXPECT_EQ(c.tempBitmap, c.tempFolder + L"TYVBMP.bmp");
}

// A module whose own name could not be had (one cut short, or a folder
// without a Windows name) has no folder: nothing is read from a file of the
// configuration's name elsewhere (a bare name reads the Windows folder's),
// and nothing names a file beside another folder.
TEST_F(ModuleConfigTest, WithoutTheModulesNameNoFileIsTakenFromElsewhere) {
  std::filesystem::create_directories(platform::hostPath(L"C:\\Windows"));
  std::ofstream(platform::hostPath(L"C:\\Windows\\MFPCFG.INI"))
      << "[MODULE_CONFIG]\nPellam=Pellam.dll\n[LUT]\nCmFileNameRef=glass.lut\n[Debug]\nColorMatch=0\n";
  const auto c = scan::LoadModuleConfigFor(L"", L"scanuser");
  EXPECT_EQ(c.moduleFolder, L"");
  EXPECT_EQ(c.configFile, L"");
  EXPECT_EQ(c.engineFile, L"");
  EXPECT_EQ(c.glassColourTable, L"");
  EXPECT_TRUE(c.colourMatch);
  EXPECT_EQ(c.tempFolder, Temp());
}

// What the configuration could not read is said, so that its programs write
// back nothing read from it: MFPCFG.INI missing is no failure, one that could
// not be read is, and so is the user's own folder while the machine folder is
// refused (opened to all users); the configuration folder is then made only
// where it was read.
TEST_F(ModuleConfigTest, WhatCouldNotBeReadIsSaid) {
  const std::string settings = "[MODULE_CONFIG]\nConfigPath=Orvan\\Scan\n[INIFiles]\nUIConfig=ui.ini\n";
  const std::filesystem::path machine = dir / "machine";
  const std::filesystem::path configured = platform::hostPath(Folder(CSIDL_LOCAL_APPDATA) + L"Orvan");
  struct Case {
    const char* name;
    std::function<void()> arrange, undo;
    DWORD error;
    bool folderMade;
  } cases[] = {
      {"no file", [] {}, [] {}, ERROR_SUCCESS, false},
      {"a file read", [&] { Ini(settings); }, [] {}, ERROR_SUCCESS, true},
      {"a folder in its place", [&] { std::filesystem::create_directory(dir / "MFPCFG.INI"); }, [] {},
       ERROR_ACCESS_DENIED, false},
      {"a file past the bound",
       [&] {
         Ini(settings);
         std::filesystem::resize_file(dir / "MFPCFG.INI", (4u << 20) + 1);
       },
       [] {}, ERROR_NOT_ENOUGH_MEMORY, false},
      {"the machine folder refused",
       [&] {
         Ini(settings);
         ::chmod(machine.c_str(), 0777);
       },
       [&] { ::chmod(machine.c_str(), 0700); }, ERROR_ACCESS_DENIED, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir / "MFPCFG.INI");
    std::filesystem::remove_all(configured);
    c.arrange();
    const auto loaded = Load();
    c.undo();
    EXPECT_EQ(loaded.readError, c.error);
    EXPECT_EQ(std::filesystem::is_directory(configured), c.folderMade);
  }
}

TEST_F(ModuleConfigTest, OverlongValuesAreCut) {
  Ini("[MODULE_CONFIG]\nBMPFileName=" + std::string(400, 'b') + "\n");
  EXPECT_EQ(Load().tempBitmap.size(), scan::kMaxConfigPath);
}

}  // namespace
