// Quorra's export and its application object: the host's first uiFixSetting
// reads the configuration and places the pages in its tab control, each later
// one binds its records again (or, once the host has destroyed the pages,
// reads the configuration again and places them anew).
#include "Boundary.h"
#include "HostMessages.h"
#include "ModuleSettings.h"
#include "ResponsePage.h"
#include "SettingBoxPage.h"
#include "Texts.h"

#include "../res/resource.h"

#include <platform/ext.h>
#include <win/files.h>

#include <optional>

#define QUORRA_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using quorra::LoadText;

CWinApp theApp;
platform::ext::LibraryApp libraryApp(theApp);

// Read for each placing of the pages, not once at load: the library may stay
// loaded from one dialog of the host to the next, while the folder and files
// the configuration makes can go meanwhile.
void ReadConfiguration() {
  wchar_t module[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(theApp.m_hInstance, module, MAX_PATH);
  // A name cut short, or none, gives no folder rather than a wrong one.
  QuorraConfig() = LoadQuorraConfig(length > 0 && length < MAX_PATH ? module : L"");
}

int PageHandle() { return static_cast<int>(reinterpret_cast<intptr_t>(SettingPage().GetSafeHwnd())); }

int CreatePages(CTabCtrl* tab) {
  CSettingBoxPage& page = SettingPage();
  tab->InsertItem(0, LoadText(IDS_TAB_GENERAL));
  tab->InsertItem(1, LoadText(IDS_TAB_QUALITY));
  Host().NotifyHost = 0;
  CResponsePage& quality = ResponsePage();
  if (!quality.Create(IDD_RESPONSE_PAGE, tab) || !page.Create(IDD_SETTING_PAGE, tab)) return 0;
  CRect client;
  tab->GetClientRect(&client);
  for (CDialog* each : {static_cast<CDialog*>(&quality), static_cast<CDialog*>(&page)}) {
    each->MoveWindow(client.left + 1, client.top + 21, client.right - client.left - 4, client.bottom - client.top - 24);
  }
  quality.ShowWindow(SW_HIDE);
  page.ShowWindow(SW_SHOW);
  tab->SetCurSel(0);
  Host().NotifyHost = 1;
  return PageHandle();
}

int FixSetting(HWND deviceWindow, HWND settingsOwner, ScanSettingRecord* record, CDib* preview, CTabCtrl* tab) {
  Host().DeviceWindow = deviceWindow;
  CSettingBoxPage& page = SettingPage();
  // Pages destroyed with the host's dialog are placed again: the library may
  // have stayed loaded meanwhile (a range warning's thread holding it).
  const bool placing = !Host().HostTab || !page.GetSafeHwnd();
  if (placing) ReadConfiguration();
  page.BindHost(settingsOwner, record, preview);
  if (placing) {
    Host().HostTab = tab;
    return CreatePages(tab);
  }
  page.RefreshFromRecord();
  return PageHandle();
}

}  // namespace

// The host's record and windows; the tab control counts on the first call
// only. A call that fails answers the settings page as it stands (0 when
// there is none).
QUORRA_EXPORT int uiFixSetting(HWND deviceWindow, HWND settingsOwner, ScanSettingRecord* record, CDib* preview,
                               int /*unused*/, void* /*unused*/, CTabCtrl* tab) {
  const auto placed = quorra::Guarded(L"uiFixSetting", std::optional<int>(), [&] {
    return std::optional<int>(FixSetting(deviceWindow, settingsOwner, record, preview, tab));
  });
  return placed.value_or(PageHandle());
}
