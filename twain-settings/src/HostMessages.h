// The window messages between the pages and the TWAIN host (WM_USER + n),
// and the library-wide state of the host's latest uiFixSetting call.
#pragma once

#include <win/afxwin.h>

constexpr UINT WM_RESOLUTION_CHANGED = 1025;  // page to owner: Unit, Resolution
constexpr UINT WM_AREA_CHANGED = 1026;        // page to owner: 0, record
constexpr UINT WM_SETTINGS_CHANGED = 1027;    // both ways: 0, 1 or 3; record
constexpr UINT WM_IMAGE_MODE_CHANGED = 1028;  // page to owner: 0, ImageMode
constexpr UINT WM_UNIT_CHANGED = 1029;        // page to owner: Unit, Resolution
constexpr UINT WM_AUTOCROP_CHANGED = 1033;    // page to owner: see the senders; record
constexpr UINT WM_CLEAR_AUTOCROP = 1034;      // owner to page
constexpr UINT WM_SCANTASK_SELECTED = 1035;   // page to owner: index, pointer to it
constexpr UINT WM_SCANNER_CHANGED = 1036;     // page to owner: 1 network, 0 USB; address text
constexpr UINT WM_SHOW_SETTINGS_PAGE = 1038;  // owner to page: 0 settings, 1 image quality
constexpr UINT WM_DEVICE_SELECTED = 1039;     // page to device window: 1 network, 0 USB; tagDeviceInfo
constexpr UINT WM_HOST_QUERY = 1041;          // owner to page: answered with 0
constexpr UINT WM_SELECT_UNIT = 1042;         // owner to page: unit index

// The host's cropping notice (wParam of WM_SETTINGS_CHANGED from the host).
constexpr WPARAM kHostCroppingNotice = 3;

struct HostLink {
  HWND DeviceWindow = nullptr;  // argument 1 of the latest call
  CTabCtrl* HostTab = nullptr;  // argument 7 of the first call
  int NotifyHost = 1;           // 0 while the pages are made and a refresh re-applies the size
};
HostLink& Host();
