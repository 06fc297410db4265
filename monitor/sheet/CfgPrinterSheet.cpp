/*
 * Builds the modal configuration sheet in two steps: the constructor adds every page that full
 * access (mode 2, a printer language, the device's remote-service flag) would reach and records
 * them in m_added, then OnInitDialog removes whatever ConfigSheetPages excludes for the live
 * access mode and device bytes. While open, the sheet publishes its window in SheetWindowHandle
 * and disables the main window; the destructor undoes both and resets ActivePage. Help maps
 * ActivePage to a topic in the program's compiled help file.
 */
#include "CfgPrinterSheet.h"

#include <resource.h>

#include <AccessCode.h>
#include <MonitorGlobals.h>
#include <TYVGDIPCL.h>
#include <TYVGDIPCLDlg.h>

#include <win/shell.h>

#include <algorithm>
#include <array>

namespace {

constexpr int kRemoteFlagBlock = 72;
constexpr int kRemoteFlagByte = 16;

// The order of this array is the tab order, since ConfigSheetPages walks it and keeps its order.
constexpr std::array kAllPages{ConfigPageId::PaperInput, ConfigPageId::Maintenance, ConfigPageId::System,
                               ConfigPageId::IPv6,       ConfigPageId::Network1,    ConfigPageId::Network2,
                               ConfigPageId::Network3,   ConfigPageId::Wireless,    ConfigPageId::Printer,
                               ConfigPageId::Remote,     ConfigPageId::SPMode1,     ConfigPageId::SPMode2,
                               ConfigPageId::SPMode3,    ConfigPageId::SPMode4};

bool IsSPModePage(ConfigPageId id) {
  return id == ConfigPageId::SPMode1 || id == ConfigPageId::SPMode2 || id == ConfigPageId::SPMode3 ||
         id == ConfigPageId::SPMode4;
}

// The help topic of the page shown, by its ActivePage number; the service
// pages have none.
const wchar_t* HelpTopic(int activePage) {
  // ActivePage numbers are not contiguous; any number not listed, including the service pages',
  // yields nullptr and OnHelp then does nothing.
  switch (activePage) {
    case 1:
      return L"::/statusdisplay_rtf/IDH_PAPER.htm";
    case 2:
      return L"::/statusdisplay_rtf/IDH_MAINTE.htm";
    case 3:
      return L"::/statusdisplay_rtf/IDH_SYSTEM.htm";
    case 4:
      return L"::/statusdisplay_rtf/IDH_NETWORK.htm";
    case 5:
      return L"::/statusdisplay_rtf/IDH_NETWORK2.htm";
    case 6:
      return L"::/statusdisplay_rtf/IDH_PRINTER.htm";
    case 9:
      return L"::/statusdisplay_rtf/IDH_NETWORK3.htm";
    case 12:
      return L"::/statusdisplay_rtf/IDH_IPV6.htm";
    case 14:
      return L"::/statusdisplay_rtf/IDH_WIRELESS.htm";
    case 16:
      return L"::/statusdisplay_rtf/IDH_STATUS.htm";
    default:
      return nullptr;
  }
}

// Copies the whole slot into a zeroed local buffer and returns one byte of it.
BYTE RemoteServiceFlag() {
  BYTE block[kDeviceBlockSize] = {};
  CopyBlockSlot(kRemoteFlagBlock, block);
  return block[kRemoteFlagByte];
}

BYTE PdlMenu() {
  BYTE status[kDeviceBlockSize] = {};
  CopyBlockSlot(kStatusBlock, status);
  return status[kStatusPdlMenuByte];
}

}  // namespace

// Applies four filters in turn. For example, access 1, pdlMenu 0 and flag 1 give PaperInput,
// Maintenance, System, IPv6, Network1–3, Wireless and Remote: Printer is dropped for pdlMenu 0,
// and SP Mode 1–4 are dropped for access 1.
std::vector<ConfigPageId> ConfigSheetPages(BYTE accessMode, BYTE pdlMenu, BYTE remoteServiceFlag) {
  std::vector<ConfigPageId> pages;
  for (ConfigPageId id : kAllPages) {
    if (id == ConfigPageId::Remote && remoteServiceFlag != 1) continue;
    if (accessMode == 0 && id != ConfigPageId::PaperInput) continue;
    if (id == ConfigPageId::Printer && pdlMenu == 0) continue;
    if ((accessMode == 1 || accessMode == 3) && IsSPModePage(id)) continue;
    pages.push_back(id);
  }
  return pages;
}

BEGIN_MESSAGE_MAP(CCfgPrinterSheet, CPropertySheet)
ON_WM_CLOSE()
ON_BN_CLICKED(IDHELP, OnHelp)
END_MESSAGE_MAP()

CCfgPrinterSheet::CCfgPrinterSheet(UINT captionId, CWnd* parent, UINT selectPage)
    : CGuarded(captionId, parent, selectPage) {
  // Every page the device may offer is added; OnInitDialog removes what the
  // access level does not reach.
  for (ConfigPageId id : ConfigSheetPages(2, 1, RemoteServiceFlag())) {
    // Only pages that were actually added go into m_added, so OnInitDialog removes nothing the
    // sheet never held.
    if (CPropertyPage* page = Page(id)) {
      AddPage(page);
      m_added.push_back(id);
    }
  }
}

CCfgPrinterSheet::~CCfgPrinterSheet() {
  if (CWnd* main = CWnd::FromHandle(MainWindowHandle)) main->EnableWindow(TRUE);
  // The handle is cleared only while it still names this sheet's window, so a handle published by
  // another sheet is left alone.
  if (m_openedAs != nullptr && SheetWindowHandle == m_openedAs) SheetWindowHandle = nullptr;
  ActivePage = 0;
}

CPropertyPage* CCfgPrinterSheet::Page(ConfigPageId id) {
  switch (id) {
    case ConfigPageId::PaperInput:
      return &m_paperInput;
    case ConfigPageId::Maintenance:
      return &m_maintenance;
    case ConfigPageId::System:
      return &m_system;
    case ConfigPageId::Network1:
      return &m_network1;
    case ConfigPageId::Network2:
      return &m_network2;
    case ConfigPageId::Network3:
      return &m_network3;
    case ConfigPageId::Printer:
      return &m_printer;
    case ConfigPageId::IPv6:
      return &m_ipv6;
    case ConfigPageId::Wireless:
      return &m_wireless;
    case ConfigPageId::SPMode1:
      return &m_spMode1;
    case ConfigPageId::SPMode2:
      return &m_spMode2;
    case ConfigPageId::SPMode3:
      return &m_spMode3;
    case ConfigPageId::SPMode4:
      return &m_spMode4;
    case ConfigPageId::Remote:
      return &m_remote;
    default:
      return nullptr;
  }
}

BOOL CCfgPrinterSheet::OnInitDialog() {
  CPropertySheet::OnInitDialog();
  SheetWindowHandle = m_hWnd;
  // The window handle is kept so that the destructor can still compare it with SheetWindowHandle.
  m_openedAs = m_hWnd;
  if (CWnd* main = CWnd::FromHandle(MainWindowHandle)) main->EnableWindow(FALSE);
  // The access mode and device bytes are read when the sheet opens, not when it is constructed, so
  // pages added under full access are removed here.
  const std::vector<ConfigPageId> shown = ConfigSheetPages(AccessMode, PdlMenu(), RemoteServiceFlag());
  for (ConfigPageId id : m_added) {
    if (std::find(shown.begin(), shown.end(), id) == shown.end()) RemovePage(Page(id));
  }
  return TRUE;
}

void CCfgPrinterSheet::OnClose() {
  SheetWindowHandle = nullptr;
  CPropertySheet::OnClose();
}

void CCfgPrinterSheet::OnHelp() {
  const wchar_t* topic = HelpTopic(ActivePage);
  if (ProgramPathStem.IsEmpty() || topic == nullptr) return;
  // The topic's leading "::/" addresses a page inside the help file named by the stem plus "CHM".
  CString file = ProgramPathStem + L"CHM" + topic;
  ::HtmlHelpW(nullptr, file, HH_DISPLAY_TOPIC, 0);
}

void RunConfigurationSheet(CWnd* mainWindow) {
  // selectPage 0 opens on the first remaining tab; DoModal returns only after the sheet closes.
  CCfgPrinterSheet sheet(IDS_PRINTER_CONFIGURATION, mainWindow, 0);
  sheet.DoModal();
}

void InstallConfigurationSheet() { SetConfigurationSheetRunner(RunConfigurationSheet); }
