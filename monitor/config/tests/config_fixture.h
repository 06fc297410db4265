// The configuration sheet's tests: a private machine, a fast clock, a
// simulated device on a loopback address of the test's own, reached over the
// network or over USB by the monitor's reader thread, and a stand-in for the
// main window on which the pages start their data timer.
#pragma once

#include "scoped_machine.h"
#include "ui_support.h"

#include <CfgPrinterSheet.h>
#include <MainTimers.h>
#include <MonitorGlobals.h>
#include <Src/ReaderThreads.h>
#include <resource.h>

#include <Data/LinkState.h>
#include <devsim/device.h>
#include <devsim/testing.h>
#include <platform/clock.h>
#include <platform/ui.h>
#include <platform/window_manager.h>
#include <win/kernel.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace configtest {

namespace ui = platform::ui;

enum class Link { Network, Usb };

inline std::string LinkName(const ::testing::TestParamInfo<Link>& info) {
  return info.param == Link::Network ? "Network" : "Usb";
}

using Element = std::pair<std::string, std::string>;
using Elements = std::vector<Element>;

constexpr int kConfigurationRequest = 40;

class ConfigTest : public ScopedMachine, public ::testing::WithParamInterface<Link> {
 protected:
  // The link's 3-second UDP wait takes 250 ms, no less, so that a busy
  // machine's late reply is still a reply.
  static constexpr double kClockSpeed = 12.0;

  void SetUp() override {
    ScopedMachine::SetUp();
    platform::clock::setSpeed(kClockSpeed);
    device = std::make_unique<devsim::Device>(DeviceProfile());
    PrepareDevice(*device);
    if (GetParam() == Link::Network) {
      const std::string address = devsim::testing::testAddress(63);
      ASSERT_TRUE(device->start(address)) << device->lastError();
      SetDeviceAddress(std::wstring(address.begin(), address.end()));
      NetworkMode = 1;
    } else {
      ASSERT_TRUE(device->plugUsb(machine().string(), 1)) << device->lastError();
      SetChannelName(L"USB001_chan");
      SetCurrentPortName(L"USB001");
      NetworkMode = 0;
    }
    UsbReaderStop = 0;
    NetworkReaderStop = 0;
    reader_ = CreateThread(nullptr, 0, GetParam() == Link::Network ? NetworkReaderThread : UsbReaderThread, nullptr, 0,
                           nullptr);
    ASSERT_NE(reader_, nullptr);
    ASSERT_TRUE(devsim::testing::eventually([] {
      BYTE status[kDeviceBlockSize] = {};
      CopyBlockSlot(kStatusBlock, status);
      return status[kStatusStateByte] != 0 && status[kStatusStateByte] != kStateNotAnswering;
    }));
    // The main window's status timer keeps the model values of the status
    // block (the USB reader leaves them to it).
    UpdateTYVData([](tagTYVData& r) { r.WirelessCapable = r.NormalUse[kStatusBrandByte] & 1; });
    main_ = CreateMainWindow();
    MainWindowHandle = main_;
    ReadConfiguration();
    AccessMode = 2;
  }

  void TearDown() override {
    UsbReaderStop = 1;
    NetworkReaderStop = 1;
    if (reader_ != nullptr) {
      EXPECT_EQ(WaitForSingleObject(reader_, 60000), WAIT_OBJECT_0);
      CloseHandle(reader_);
    }
    device->stop();
    DestroyWindow(main_);
    MainWindowHandle = nullptr;
    ConfigRequested = 0;
    RequestID = kRequestIdle;
    DataPending = 0;
    ActivePage = 0;
    SheetWindowHandle = nullptr;
    UpdateTYVData([](tagTYVData& data) { data = tagTYVData{}; });
    SetDeviceAddress(L"");
    SetChannelName(L"");
    SetCurrentPortName(L"");
    NetworkMode = 0;
    platform::clock::setSpeed(1.0);
    ScopedMachine::TearDown();
  }

  virtual devsim::Profile DeviceProfile() const { return {}; }
  // The stand-in for the monitor's main window.
  virtual HWND CreateMainWindow() { return TestWindow(); }
  // Sets the device's blocks before it starts serving.
  virtual void PrepareDevice(devsim::Device&) {}

  // What the Printer Configuration button reads before the sheet opens, read
  // again. The reader takes the request off RequestID before it reads the
  // blocks; only its message to the main window says that all were read.
  void ReadConfiguration() {
    ConfigRequested = 1;
    RequestID = kConfigurationRequest;
    ASSERT_TRUE(devsim::testing::eventually(
        [&] {
          MSG arrived{};
          return PeekMessageW(&arrived, main_, WM_HOUSEKEEP, WM_HOUSEKEEP, PM_REMOVE) &&
                 arrived.wParam == kHousekeepConfigArrived;
        },
        std::chrono::seconds(30)))
        << "the configuration blocks were not read";
  }

  // Opens the sheet; `act` plays the user once it is idle. A sheet the user
  // left open is cancelled. Returns how the sheet ended (IDOK, IDCANCEL).
  INT_PTR RunSheet(const std::function<void(HWND sheet, CCfgPrinterSheet& object)>& act) {
    CCfgPrinterSheet* object = nullptr;
    ui::Hook user(
        ui::Match::titled(L"Printer Configuration"),
        [&](HWND sheet) {
          act(sheet, *object);
          // Handled only when the sheet did not end meanwhile.
          PostMessageW(sheet, WM_CLOSE, 0, 0);
        },
        ui::Times::Once, ui::When::AtIdle);
    CCfgPrinterSheet sheet(IDS_PRINTER_CONFIGURATION, CWnd::FromHandle(main_), 0);
    object = &sheet;
    return sheet.DoModal();
  }

  // The user chooses a page's tab; true once its data has been shown.
  static bool ShowPage(HWND sheet, CCfgPrinterSheet& object, ConfigPageId id) {
    const int index = object.GetPageIndex(object.Page(id));
    if (index < 0) return false;
    if (!ui::userChoose(GetDlgItem(sheet, AFX_IDC_TAB_CONTROL), index)) {
      ADD_FAILURE() << "tab " << index << " refused";
      return false;
    }
    return PumpUntil([] { return DataPending == 0; });
  }

  static HWND Control(CCfgPrinterSheet& object, ConfigPageId id, int controlId) {
    return GetDlgItem(object.Page(id)->m_hWnd, controlId);
  }
  static std::wstring Text(HWND control) { return platform::windowText(control); }

  // The elements that the device applied from the texts it took since the
  // last look, once `texts` more texts have arrived.
  Elements TakeApplied(std::size_t texts = 1) {
    EXPECT_TRUE(device->waitForTexts(textsSeen_ + texts, 20000));
    textsSeen_ += texts;
    Elements out;
    const auto applied = device->applied();
    for (std::size_t i = appliedSeen_; i < applied.size(); ++i) out.emplace_back(applied[i].keyword, applied[i].value);
    appliedSeen_ = applied.size();
    return out;
  }
  std::size_t TextsTaken() const { return device->textsTaken() + device->textsRefused(); }

  // The device keeps the pages waiting for their data: over the network it
  // answers no block query, over USB each answer comes 4 s late.
  void KeepDataBack() {
    devsim::Faults faults;
    if (GetParam() == Link::Network)
      faults.silent = true;
    else
      faults.lateMs = 4000;
    device->setFaults(faults);
  }

  // The message boxes shown while `run` runs, each answered with OK.
  static std::vector<ui::MessageBoxInfo> CollectMessages(const std::function<void()>& run) {
    ui::AnsweredBoxes boxes;
    run();
    return boxes.shown;
  }

  std::unique_ptr<devsim::Device> device;
  HWND main_ = nullptr;

 private:
  HANDLE reader_ = nullptr;
  std::size_t textsSeen_ = 0;
  std::size_t appliedSeen_ = 0;
};

// The user selects a field's text and types over it (an empty text: deletes it).
inline void Retype(HWND edit, const std::wstring& text) {
  SendMessageW(edit, EM_SETSEL, 0, -1);
  ui::type(edit, text.empty() ? L"\b" : text);
}

// The user selects a field's text and pastes over it (an empty text: deletes it).
inline void Paste(HWND edit, const std::wstring& text) {
  if (text.empty()) return Retype(edit, text);
  SendMessageW(edit, EM_SETSEL, 0, -1);
  ui::setClipboardText(text);
  SendMessageW(edit, WM_PASTE, 0, 0);
}

// The ANSI form of a plain text, as the device's log shows it.
inline std::string AnsiOf(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// A plain ANSI text as wide text.
inline std::wstring AnsiWide(std::string_view text) { return std::wstring(text.begin(), text.end()); }

// A click on the upper (up) or lower (down) arrow of an up-down control.
inline void ClickSpin(HWND spin, bool up) {
  RECT r{};
  GetClientRect(spin, &r);
  const LPARAM at = MAKELPARAM(r.right / 2, up ? r.bottom / 4 : r.bottom * 3 / 4);
  SendMessageW(spin, WM_LBUTTONDOWN, 0, at);
  SendMessageW(spin, WM_LBUTTONUP, 0, at);
}

}  // namespace configtest
