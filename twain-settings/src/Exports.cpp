// Quorra's export and its application object: the configuration is read as
// the library is loaded and again as the host's dialog places the pages; the
// host's first uiFixSetting places the pages in its tab control, each later
// one binds its records again (or, once the host has destroyed the pages,
// places them anew).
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

class CQuorraApp : public CWinApp {
 public:
  BOOL InitInstance() override {
    CWinApp::InitInstance();
    // No failure leaves the library's start: the configuration then stays
    // the defaults until the pages are placed.
    quorra::Guarded(L"InitInstance", 0, [this] { return (ReadConfiguration(), 0); });
    return TRUE;
  }

  // Read at load and again for each placing of the pages: the library may
  // stay loaded from one dialog of the host to the next, while the folder
  // and files the configuration makes can go meanwhile. A configuration that
  // could not be read whole (the machine folder refused for a moment) leaves
  // the one read whole before: its files are where they were, and the page
  // that cannot read them says so and leaves them as they are.
  void ReadConfiguration() {
    wchar_t module[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(m_hInstance, module, MAX_PATH);
    // A name cut short, or none, gives no folder rather than a wrong one.
    ModuleConfig read = LoadQuorraConfig(length > 0 && length < MAX_PATH ? module : L"");
    if (read.readError != ERROR_SUCCESS && readWhole_) return;
    readWhole_ = read.readError == ERROR_SUCCESS;
    QuorraConfig() = std::move(read);
  }

 private:
  bool readWhole_ = false;  // QuorraConfig() was read whole
};

CQuorraApp theApp;
platform::ext::LibraryApp libraryApp(theApp);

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
  if (placing) theApp.ReadConfiguration();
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
