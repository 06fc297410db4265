// Beside the on-screen front end (or without a display), the environment variable
// PLATFORM_SCREEN_DIR shows a program's windows as the layer renders them:
// whenever a visible top-level window's text dump changes (looked at when
// the program's loop is idle, at most twice a second), the dump goes to the
// standard output and a picture of the window to the folder, as
// dialog-<template>.png (window-<handle>.png for another window).
#include <platform/ui.h>
#include <platform/window_manager.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>

namespace {

class ScreenMirror {
 public:
  ScreenMirror() {
    const char* folder = std::getenv("PLATFORM_SCREEN_DIR");
    if (!folder || !*folder) return;
    folder_ = folder;
    std::error_code ignored;
    std::filesystem::create_directories(folder_, ignored);
    platform::addWindowListener([this](platform::WindowEvent event, HWND) {
      if (event == platform::WindowEvent::LoopIdle) refresh();
    });
  }

 private:
  void refresh() {
    std::lock_guard lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    if (now - lastLook_ < std::chrono::milliseconds(500)) return;
    lastLook_ = now;
    for (HWND window : platform::topLevelWindows()) {
      if (!IsWindowVisible(window)) continue;
      const std::wstring dump = platform::ui::dump(window);
      std::wstring& shown = shown_[window];
      if (dump == shown) continue;
      shown = dump;
      std::printf("----\n%ls", dump.c_str());
      std::fflush(stdout);
      const int templateId = platform::ui::dialogTemplateId(window);
      const std::string name = templateId ? "dialog-" + std::to_string(templateId)
                                          : "window-" + std::to_string(reinterpret_cast<std::uintptr_t>(window));
      platform::ui::savePng(window, folder_ / (name + ".png"));
    }
  }

  std::filesystem::path folder_;
  std::mutex mutex_;
  std::chrono::steady_clock::time_point lastLook_{};
  std::map<HWND, std::wstring> shown_;
};

const ScreenMirror mirror;

}  // namespace
