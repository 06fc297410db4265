// The pages in the simulated host: the settings page opened with the
// scanner's still-image interface plugged in, and the image-quality page
// shown beside it.
#pragma once

#include "HostMessages.h"
#include "twain_host.h"

#include "../res/resource.h"

#include <devsim/testing.h>
#include <platform/adapters.h>
#include <platform/locale.h>
#include <platform/resources.h>
#include <platform/test_folder.h>
#include <platform/ui.h>
#include <win/files.h>
#include <win/profile.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

namespace quorra::test {

namespace ui = platform::ui;
using platform::testing::TempFolder;

// Waits until `done`, handling this thread's messages meanwhile as the host's
// user-interface thread does: a box on a thread of its own disables and
// enables the host's window through them.
inline bool HandleMessagesUntil(const std::function<bool()>& done) {
  return devsim::testing::eventually([&] {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    return done();
  });
}

// The pages search for scanners when they open (MFPCFG.INI's DriverType 3):
// the machine's adapters are replaced by one Ethernet adapter on the test's
// own loopback network, so that the broadcast stays on loopback, and without
// an IPv6 link-local address, so that no multicast goes out.
inline void KeepSearchesOnLoopback() {
  platform::Adapter adapter;
  adapter.name = "eth0";
  adapter.index = 2;
  adapter.addresses = {{devsim::testing::testAddress(1), 24}};
  platform::setAdapterListForTest({adapter});
}

class SettingsPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::setLocalePaperSizeForTest(9);  // A4
    KeepSearchesOnLoopback();
    host.emplace();
    ASSERT_NE(host->fix, nullptr) << "uiFixSetting not found";
  }
  void TearDown() override {
    host.reset();
    platform::clearAdapterListForTest();
    platform::setLocalePaperSizeForTest(std::nullopt);
  }
  // The page with the scanner's still-image interface plugged in: the host
  // says the scanner has an ADF and duplex.
  HWND Open() {
    host->onDeviceSelected = [](tagDeviceInfo& device) { device.CapsValid = device.HasAdf = device.HasDuplex = 1; };
    page = host->Call();
    return page;
  }
  HWND Control(int id) const { return ui::findControl(page, id); }
  std::wstring Text(int id) const {
    wchar_t text[256] = {};
    GetWindowTextW(Control(id), text, 256);
    return text;
  }
  int Selection(int id) const { return static_cast<int>(SendMessageW(Control(id), CB_GETCURSEL, 0, 0)); }
  void Type(int id, const std::wstring& text) {
    SendMessageW(Control(id), EM_SETSEL, 0, -1);
    ASSERT_TRUE(ui::type(Control(id), text));
    SetFocus(Control(IDC_SIZE_LIST));  // the user moves on
  }
  std::wstring ProfileValue(const wchar_t* section, const wchar_t* key) {
    wchar_t value[1024] = {};
    GetPrivateProfileStringW(section, key, L"", value, 1024, ProfileFile().c_str());
    return value;
  }
  static std::wstring ProfileFile() {
    wchar_t folder[MAX_PATH] = {};
    SHGetSpecialFolderPathW(nullptr, folder, CSIDL_LOCAL_APPDATA, FALSE);
    return std::wstring(folder) + L"\\Orvan\\Twain\\TwainProfile.ini";
  }

  TempFolder dir;
  std::optional<TwainHost> host;
  HWND page = nullptr;
};

// The image-quality page beside the settings page.
class QualityPageTest : public SettingsPageTest {
 protected:
  void SetUp() override {
    SettingsPageTest::SetUp();
    Open();
    quality = GetParent(ui::findControl(host->tab, IDC_QUALITY_TABS));
    ASSERT_NE(quality, nullptr);
    SendMessageW(page, WM_SHOW_SETTINGS_PAGE, 1, 0);
  }
  HWND Item(int id) const { return ui::findControl(quality, id); }
  std::wstring ItemText(int id) const {
    wchar_t text[64] = {};
    GetWindowTextW(Item(id), text, 64);
    return text;
  }
  // Moves a slider as the keyboard does: to `from` and one line to the right.
  void Slide(int id, int from) {
    SendMessageW(Item(id), TBM_SETPOS, TRUE, from);
    ASSERT_TRUE(ui::pressKey(Item(id), VK_RIGHT));
  }
  void TypeInto(int id, const std::wstring& text) {
    SendMessageW(Item(id), EM_SETSEL, 0, -1);
    ASSERT_TRUE(ui::type(Item(id), text));
    SetFocus(Item(IDC_QUALITY_TABS));
  }
  HWND quality = nullptr;
};

// A 24-bit preview whose pixel (x, y), counted from the top, has the colour
// `pixel` gives (a COLORREF), with its horizontal resolution in pixels a metre.
inline void ReadPreview(CDib& preview, int width, int height, const std::function<COLORREF(int x, int y)>& pixel,
                        LONG pixelsPerMeter = 0) {
  std::vector<BYTE> dib = platform::res::makePackedDib(width, height, 24, {}, pixel);
  std::memcpy(dib.data() + offsetof(BITMAPINFOHEADER, biXPelsPerMeter), &pixelsPerMeter, sizeof pixelsPerMeter);
  std::vector<uint8_t> file(14 + dib.size());
  const BITMAPFILEHEADER header{0x4D42, static_cast<DWORD>(file.size()), 0, 0, 14 + 40};
  std::memcpy(file.data(), &header, 14);
  std::memcpy(file.data() + 14, dib.data(), dib.size());
  ASSERT_EQ(preview.Read(file), 1);
}

// The rectangle of a control in its page's client coordinates.
inline RECT PlaceInPage(HWND control) {
  RECT place{};
  GetWindowRect(control, &place);
  POINT corners[2] = {{place.left, place.top}, {place.right, place.bottom}};
  for (POINT& corner : corners) ScreenToClient(GetParent(control), &corner);
  return {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

}  // namespace quorra::test
