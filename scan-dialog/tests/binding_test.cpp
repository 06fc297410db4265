// The engine binding: by the file name MFPCFG.INI gives, in the module folder
// only, entry points looked up by name.
#include "MirvoConfig.h"
#include "ScanEngineBinding.h"

#include "scoped_machine.h"

#include <platform/files.h>
#include <platform/locale.h>
#include <win/files.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace mirvo {
namespace {

std::wstring BinFolder() {
  return platform::windowsPath(std::filesystem::canonical("/proc/self/exe").parent_path()) + L"\\";
}

TEST(Binding, TheEngineByItsNameInTheModuleFolder) {
  tagScanEngine engine;
  const std::wstring folder = BinFolder();
  EXPECT_EQ(BindScanEngine(engine, folder + L"libscripted-engine.so", folder), 1);
  ASSERT_NE(engine.module, nullptr);
  EXPECT_TRUE(engine.CanScan());
  EXPECT_NE(engine.QueryScannerStatus, nullptr);
  const HMODULE first = engine.module;
  EXPECT_EQ(BindScanEngine(engine, folder + L"libscripted-engine.so", folder), 1);
  EXPECT_EQ(engine.module, first);
  UnbindScanEngine(engine);
  EXPECT_EQ(engine.module, nullptr);
  EXPECT_EQ(engine.SetPortName, nullptr);
  UnbindScanEngine(engine);

  // A missing name (the module folder itself), a missing file, a name with a
  // folder of its own: nothing is bound.
  for (const std::wstring& path : {folder, folder + L"NoSuchEngine.dll", folder + L"..\\bin\\libscripted-engine.so",
                                   std::wstring(L"libscripted-engine.so")}) {
    tagScanEngine none;
    EXPECT_EQ(BindScanEngine(none, path, folder), 1);
    EXPECT_EQ(none.module, nullptr);
    EXPECT_FALSE(none.CanScan());
  }
}

TEST(Binding, PaperLocale) {
  for (auto [code, expected] : {std::pair{1, 0}, {9, 1}, {5, 1}, {0, 1}}) {
    platform::setLocalePaperSizeForTest(code);
    EXPECT_EQ(IsNonLetterPaperLocale(), expected) << code;
  }
  platform::setLocalePaperSizeForTest(std::nullopt);
}

}  // namespace
}  // namespace mirvo
