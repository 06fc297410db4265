// The scan dialog in a machine of the test's own, bound to the scripted engine
// (whose Script* exports the test drives), with the ruler classes registered
// as the library's start registers them.
#pragma once

#include <platform/files.h>
#include "MainDialog.h"
#include "MirvoConfig.h"
#include "Rulers.h"
#include "res/resource.h"

#include "scoped_machine.h"

#include <platform/clock.h>
#include <platform/ui.h>
#include <win/files.h>
#include <win/loader.h>
#include <win/profile.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <thread>

namespace mirvo::test {

namespace ui = platform::ui;

inline std::wstring BinFolder() {
  return platform::windowsPath(std::filesystem::canonical("/proc/self/exe").parent_path()) + L"\\";
}

// While alive, the clock stands still but for a second at a time, stepped
// each time the dialog's thread waits with nothing due: a wait of minutes (the
// scanner warming up) passes tick by tick, whatever the machine's speed.
class SecondsPassWhenIdle {
 public:
  SecondsPassWhenIdle() : ui_(GetCurrentThreadId()) {
    platform::clock::setStepping(true);
    stepper_ = std::jthread([this](std::stop_token stop) {
      while (!stop.stop_requested())
        if (ui::waitIdle(ui_, std::chrono::milliseconds(100))) platform::clock::advance(1000);
    });
  }
  ~SecondsPassWhenIdle() {
    stepper_.request_stop();
    stepper_.join();
    platform::clock::setStepping(false);
  }

 private:
  DWORD ui_;
  std::jthread stepper_;
};

class DialogTest : public ScopedMachine {
 protected:
  void SetUp() override {
    ScopedMachine::SetUp();
    if (HasFatalFailure()) return;
    // The job's pauses (the busy scanner's half seconds, Cancel's 50 ms) race
    // nothing and run faster; no wait of the scripted engine may run out, and
    // the wake-up dialog's minute is stepped (SecondsPassWhenIdle). The
    // preview's 100 ms timer must still leave the dialog idle between its
    // ticks on a busy machine, where a hook waits for the dialog's idle: at
    // 50 times a tick came due every 2 ms and could keep the dialog from
    // ever going idle.
    platform::clock::setSpeed(2.0);
    scan::ModuleConfig config;
    config.moduleFolder = BinFolder();
    config.engineFile = BinFolder() + L"libscripted-engine.so";
    config.tempFolder = L"C:\\temp\\";
    CreateDirectoryW(L"C:\\temp", nullptr);
    CreateDirectoryW(L"C:\\out", nullptr);
    config.tempPdf = L"C:\\temp\\TYVPDF.pdf";
    config.previewFile = L"C:\\temp\\preview.bmp";
    config.uiSettingsFile = L"C:\\temp\\ui.ini";
    WriteUi(L"CommonConfig", L"ScanTo", L"C:\\out");
    SetMirvoConfig(config);
    RegisterRulerClasses(nullptr);
    engine_ = LoadLibraryW(config.engineFile.c_str());
    ASSERT_NE(engine_, nullptr);
    Script<void (*)()>("ScriptReset")();
    CurrentSettings() = tagScanSettings{};
  }
  void TearDown() override {
    FreeLibrary(engine_);
    UnregisterRulerClasses(nullptr);
    SetMirvoConfig({});
    platform::clock::setStepping(false);
    platform::clock::setSpeed(1.0);
    ScopedMachine::TearDown();
  }
  template <class F>
  F Script(const char* name) {
    return reinterpret_cast<F>(GetProcAddress(engine_, name));
  }
  std::string Log() {
    char buffer[8192] = {};
    Script<int (*)(char*, int)>("ScriptLog")(buffer, sizeof buffer);
    return buffer;
  }
  static void WriteUi(const wchar_t* section, const wchar_t* key, const std::wstring& value) {
    WritePrivateProfileStringW(section, key, value.c_str(), L"C:\\temp\\ui.ini");
  }
  static std::wstring ReadUi(const wchar_t* section, const wchar_t* key) {
    wchar_t value[1024] = {};
    GetPrivateProfileStringW(section, key, L"", value, 1024, L"C:\\temp\\ui.ini");
    return value;
  }
  // Runs the dialog; `act` runs once it waits for the user, then the dialog
  // is left with `leave` (Exit by default) unless its window is gone.
  // Message boxes are answered with their first button (OK, Yes) and
  // recorded.
  std::vector<std::wstring> Run(
      const std::function<void(HWND, CMainDialog&)>& act,
      const std::function<int(const ui::MessageBoxInfo&)>& answer = {},
      const std::function<void(HWND)>& leave = [](HWND dialog) { ui::click(dialog, res::IDC_EXIT_BUTTON); }) {
    std::vector<std::wstring> messages;
    ui::Hook boxes(
        ui::Match::messageBox(),
        [&](HWND box) {
          const auto info = *ui::messageBoxInfo(box);
          messages.push_back(info.text);
          ui::answer(box, answer ? answer(info) : (info.type & 0xF) == MB_YESNO ? IDYES : IDOK);
        },
        ui::Times::Always);
    CMainDialog dialog(L"Model X", port_);
    ui::Hook opened(
        ui::Match::dialog(res::IDD_SCAN_DIALOG),
        [&](HWND window) {
          act(window, dialog);
          if (IsWindow(window)) leave(window);
        },
        ui::Times::Once, ui::When::AtIdle);
    dialog.DoModal();
    EXPECT_EQ(opened.runs(), 1);
    return messages;
  }
  static HWND Control(HWND dialog, int id) { return ui::findControl(dialog, id); }
  static std::wstring Text(HWND dialog, int id) {
    wchar_t text[512] = {};
    GetWindowTextW(Control(dialog, id), text, 512);
    return text;
  }

  HMODULE engine_ = nullptr;
  CString port_ = L"192.0.2.10";  // the device string the host passes
};

}  // namespace mirvo::test
