// The scan job against the scripted engine: each outcome's message, the
// cancel, an engine that returns without its page message, and a dialog
// without an engine.
#include "dialog_fixture.h"

namespace mirvo {
namespace {

namespace ui = platform::ui;
using test::DialogTest;

class ScanJob : public DialogTest {
 protected:
  // Opens the dialog, presses Scan (after `before`), closes it; the messages shown.
  std::vector<std::wstring> Scan(const std::function<void(HWND)>& before = {}) {
    return Run([&](HWND dialog, CMainDialog&) {
      if (before) before(dialog);
      ui::click(dialog, res::kScanButton);
    });
  }
};

TEST_F(ScanJob, APageIsWrittenAndTheEngineClosed) {
  EXPECT_TRUE(Scan().empty());
  const std::string log = Log();
  EXPECT_NE(log.find("SetPortName(-1,192.0.2.10)"), std::string::npos);
  EXPECT_NE(log.find("StartScan;ScanFinish;ClosePort;"), std::string::npos);
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(platform::hostPath(L"C:\\out"))) {
    EXPECT_TRUE(entry.path().filename().string().starts_with("Scan_"));
    ++files;
  }
  EXPECT_EQ(files, 1);
}

TEST_F(ScanJob, EachOutcomeHasItsText) {
  Script<void (*)(int, int, int, int)>("ScriptPortStatus")(1, 0, 0x04, 0x86);
  EXPECT_EQ(Scan(),
            std::vector<std::wstring>{L"An original(s) has become jammed. Please open the ADF cover and remove it."});
  Script<void (*)(int, int, int, int)>("ScriptPortStatus")(0, 0, 0, 0x86);
  EXPECT_EQ(Scan(),
            std::vector<std::wstring>{L"The scanner is not ready. Please check the cables and power connections."});
  // Busy to the opening's probe and to all ten queries of the job.
  Script<void (*)(int, int, int, int)>("ScriptPortStatus")(1, 11, 0, 0x86);
  EXPECT_EQ(Scan(), std::vector<std::wstring>{L"The machine is busy. Please try again later."});
  Script<void (*)(int, int, int, int)>("ScriptPortStatus")(1, 0, 0, 0x86);
  Script<void (*)(int, int, int)>("ScriptStartScan")(-53, 1, 0);
  EXPECT_EQ(Scan(), std::vector<std::wstring>{L"An error has occurred."});
  Script<void (*)(int, int, int)>("ScriptStartScan")(0, 1, 0);
  platform::setDiskFreeSpace(L'C', 49u * 1024 * 1024);
  EXPECT_EQ(Scan(), std::vector<std::wstring>{L"There is not enough disk space.\nPlease try again with lower "
                                              L"resolution or a smaller scan size."});
  platform::setDiskFreeSpace(L'C', std::nullopt);
}

TEST_F(ScanJob, AnEngineThatForgetsItsPageMessageStillEndsTheProgress) {
  Script<void (*)(int, int, int)>("ScriptStartScan")(-41, 0, 0);
  EXPECT_EQ(Scan(),
            std::vector<std::wstring>{L"Usable memory is low. Please close other applications and then try again."});
}

TEST_F(ScanJob, CancelEndsThePageWithoutAMessage) {
  Script<void (*)(int, int, int)>("ScriptStartScan")(0, 1, 1);
  Script<void (*)(int)>("ScriptCancel")(2);
  ui::Hook progress(
      ui::Match::dialog(res::kProgressDialog), [](HWND dialog) { ui::click(dialog, res::kProgressCancel); },
      ui::Times::Once, ui::When::AtIdle);
  EXPECT_TRUE(Scan().empty());
  EXPECT_EQ(progress.runs(), 1);
  // Twice "no job yet", then the cancel (the worker's StartScan may log between them).
  const std::string log = Log();
  size_t cancels = 0;
  for (size_t at = log.find("CancelJob;"); at != std::string::npos; at = log.find("CancelJob;", at + 1)) ++cancels;
  EXPECT_EQ(cancels, 3u) << log;
}

TEST_F(ScanJob, WithoutAnEngineScanAndPreviewAreDisabled) {
  scan::ModuleConfig config = MirvoConfig();
  config.engineFile = config.moduleFolder;  // MFPCFG.INI names no engine
  SetMirvoConfig(config);
  bool checked = false;
  ui::Hook opened(
      ui::Match::dialog(res::kMainDialog),
      [&](HWND dialog) {
        EXPECT_FALSE(IsWindowEnabled(ui::findControl(dialog, res::kScanButton)));
        EXPECT_FALSE(IsWindowEnabled(ui::findControl(dialog, res::kPreviewButton)));
        EXPECT_TRUE(ui::click(dialog, res::kExitButton));
        checked = true;
      },
      ui::Times::Once, ui::When::AtIdle);
  CMainDialog dialog(L"", L"");
  dialog.DoModal();
  EXPECT_TRUE(checked);
}

}  // namespace
}  // namespace mirvo
