// A simulated TWAIN host: the driver's dialog with its tab control, the
// 448-byte settings record and the preview image, which loads the library by
// name, calls uiFixSetting and logs the messages its windows receive.
#pragma once

#include "ScanSettingRecord.h"
#include "ScannerList.h"
#include "TWAINUI/Cdib.h"

#include <platform/files.h>
#include <win/afxwin.h>
#include <win/loader.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quorra::test {

class TwainHost {
 public:
  struct Message {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::optional<ScanSettingRecord> record;  // the record as it was during the message
    std::optional<AreaCommandPair> command;   // what its AreaCommand pointed to
    std::wstring text;                        // the scanner's address
    std::optional<tagDeviceInfo> device;
  };
  using FixSetting = int (*)(HWND, HWND, ScanSettingRecord*, CDib*, int, void*, CTabCtrl*);

  // The host of the library in `folder` (the build's bin/twain unless said).
  explicit TwainHost(const std::filesystem::path& folder = TWAIN_LIBRARY_FOLDER) {
    current() = this;
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &TwainHost::HostProc;
    windowClass.lpszClassName = L"QuorraTestHost";
    RegisterClassW(&windowClass);
    owner = CreateWindowExW(0, L"QuorraTestHost", L"TWAIN", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 760, nullptr,
                            nullptr, nullptr, nullptr);
    deviceWindow = CreateWindowExW(0, L"QuorraTestHost", L"Device", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                   nullptr, nullptr, nullptr);
    tab.Create(L"SysTabControl32", L"", WS_CHILD | WS_VISIBLE, CRect(8, 8, 600, 740), CWnd::FromHandle(owner), 900);
    record = DefaultRecord();
    library = LoadLibraryW((platform::windowsPath(folder) + L"\\Quorra.dll").c_str());
    fix = reinterpret_cast<FixSetting>(GetProcAddress(library, "uiFixSetting"));
  }
  ~TwainHost() {
    if (IsWindow(owner)) DestroyWindow(owner);
    if (IsWindow(deviceWindow)) DestroyWindow(deviceWindow);
    if (library) FreeLibrary(library);
    current() = nullptr;
  }
  TwainHost(const TwainHost&) = delete;
  TwainHost& operator=(const TwainHost&) = delete;

  static ScanSettingRecord DefaultRecord() {
    ScanSettingRecord r{};
    r.ImageMode = kModeColour;
    r.ResolutionChoice = r.Resolution = 300;
    r.Gamma = r.GammaRed = r.GammaGreen = r.GammaBlue = 1.0;
    r.PaperSize = 6;
    r.Width = r.AreaWidth = 8.268;
    r.Height = r.AreaHeight = 11.693;
    return r;
  }

  HWND Call(HWND settingsOwner = nullptr, ScanSettingRecord* settings = nullptr, CDib* image = nullptr) {
    if (!fix) return nullptr;
    const int page = fix(deviceWindow, settingsOwner ? settingsOwner : owner, settings ? settings : &record,
                         image ? image : preview, 0, nullptr, &tab);
    return reinterpret_cast<HWND>(static_cast<intptr_t>(page));
  }

  // The messages of one number, in order.
  std::vector<Message> Received(UINT message) const {
    std::vector<Message> found;
    for (const Message& m : log)
      if (m.message == message) found.push_back(m);
    return found;
  }

  HWND owner = nullptr;
  HWND deviceWindow = nullptr;
  CTabCtrl tab;
  ScanSettingRecord record{};
  CDib* preview = nullptr;
  HMODULE library = nullptr;
  FixSetting fix = nullptr;
  std::vector<Message> log;
  // Runs while the device window handles WM_DEVICE_SELECTED (the driver
  // tells the page what the scanner can do).
  std::function<void(tagDeviceInfo&)> onDeviceSelected;
  // Runs first for every message 1025-1042 the host's windows receive (a
  // test makes the host fail there).
  std::function<void(UINT message)> onMessage;

 private:
  static TwainHost*& current() {
    static TwainHost* host = nullptr;
    return host;
  }
  static LRESULT HostProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    TwainHost* host = current();
    if (!host || message < 1025 || message > 1042) return DefWindowProcW(hwnd, message, wParam, lParam);
    if (host->onMessage) host->onMessage(message);
    Message m{hwnd, message, wParam, lParam, std::nullopt, std::nullopt, {}, std::nullopt};
    if (message == 1026 || message == 1027 || message == 1033) {
      m.record = *reinterpret_cast<const ScanSettingRecord*>(lParam);
      if (m.record->AreaCommand) m.command = *m.record->AreaCommand;
    }
    if (message == 1036) m.text = reinterpret_cast<const wchar_t*>(lParam);
    if (message == 1039) {
      auto* device = reinterpret_cast<tagDeviceInfo*>(lParam);
      if (host->onDeviceSelected) host->onDeviceSelected(*device);
      m.device = *device;
    }
    host->log.push_back(m);
    return 0;
  }
};

}  // namespace quorra::test
