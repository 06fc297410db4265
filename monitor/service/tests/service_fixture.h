// The service pages' tests: the configuration sheet's fixture, with a main
// window that handles the command and remote-action time-outs as Tavrin's
// does, in access mode 2, which shows the service pages.
#pragma once

#include "config_fixture.h"

#include <MainTimers.h>

#include <algorithm>

namespace servicetest {

using namespace configtest;

class ServiceTest : public ConfigTest {
 protected:
  HWND CreateMainWindow() override { return TimerWindow(); }

  // The page a test looks at, and one of its controls.
  HWND Field(CCfgPrinterSheet& sheet, ConfigPageId page, int id) const { return Control(sheet, page, id); }

  // The commands the device took since the test began, as keyword and value.
  Elements Commands() const {
    Elements out;
    for (const auto& c : device->commands()) out.emplace_back(c.keyword, c.value);
    return out;
  }

  static std::wstring Selected(HWND list) {
    const auto index = SendMessageW(list, CB_GETCURSEL, 0, 0);
    if (index < 0) return L"";
    wchar_t text[128] = {};
    SendMessageW(list, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
    return text;
  }

  static std::vector<std::wstring> Lines(HWND listBox) {
    std::vector<std::wstring> lines;
    const auto count = SendMessageW(listBox, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      wchar_t text[256] = {};
      SendMessageW(listBox, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      lines.emplace_back(text);
    }
    return lines;
  }

  // Runs `act`, answering each message box with `answer` (a box without
  // that button with OK), until `count` boxes have been shown; returns them.
  static std::vector<ui::MessageBoxInfo> Boxes(const std::function<void()>& act, std::size_t count = 1,
                                               int answer = IDOK) {
    ui::AnsweredBoxes boxes;
    boxes.answerWith = answer;
    act();
    EXPECT_TRUE(PumpUntil([&] { return boxes.shown.size() >= count; }, std::chrono::seconds(60)))
        << boxes.shown.size() << " of " << count << " boxes";
    return boxes.shown;
  }

 private:
  static LRESULT CALLBACK TimerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER && wParam == IDT_COMMAND_TIMEOUT) {
      OnCommandTimeout(window);
      return 0;
    }
    if (message == WM_TIMER && wParam == IDT_REMOTE_TIMEOUT) {
      OnRemoteTimeout(window);
      return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }
  static HWND TimerWindow() {
    static const ATOM registered = [] {
      WNDCLASSW windowClass{};
      windowClass.lpfnWndProc = TimerProc;
      windowClass.lpszClassName = L"ServiceTestMainWindow";
      return RegisterClassW(&windowClass);
    }();
    (void)registered;
    return CreateWindowExW(0, L"ServiceTestMainWindow", L"Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 400, 300,
                           nullptr, nullptr, nullptr, nullptr);
  }
};

}  // namespace servicetest
