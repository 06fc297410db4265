// The modal "Printer Configuration" sheet: the setting pages, and the
// service pages for the access levels that reach them.
#pragma once

#include <IPv6.h>
#include <Maintenance.h>
#include <Network1.h>
#include <Network2.h>
#include <Network3.h>
#include <PaperInput.h>
#include <Printer.h>
#include <System.h>
#include <Wireless.h>

#include <Remote.h>
#include <SPMode1.h>
#include <SPMode2.h>
#include <SPMode3.h>
#include <SPMode4.h>

#include <Src/Boundary.h>
#include <win/afxdlgs.h>

#include <vector>

// Every page the sheet can hold, in the order of its tabs.
enum class ConfigPageId {
  PaperInput,
  Maintenance,
  System,
  IPv6,
  Network1,
  Network2,
  Network3,
  Wireless,
  Printer,
  Remote,
  SPMode1,
  SPMode2,
  SPMode3,
  SPMode4,
};

// The tabs one opening shows, in order: by the access level reached, the
// device's printer-language byte (PDLMenu) and its remote-service flag
// (block 72 byte 16, 1 = the remote-service page).
std::vector<ConfigPageId> ConfigSheetPages(BYTE accessMode, BYTE pdlMenu, BYTE remoteServiceFlag);

class CCfgPrinterSheet : public CGuarded<CPropertySheet> {
 public:
  CCfgPrinterSheet(UINT captionId, CWnd* parent, UINT selectPage = 0);
  ~CCfgPrinterSheet() override;

  // The page object of an id.
  CPropertyPage* Page(ConfigPageId id);

 protected:
  BOOL OnInitDialog() override;
  afx_msg void OnClose();
  afx_msg void OnHelp();
  DECLARE_MESSAGE_MAP()

 private:
  // Constructed in this order, destroyed in the reverse. The service pages
  // (SP Mode 1 to 4, the remote-service page) come from their own folder,
  // monitor/service.
  CPaperInput m_paperInput;
  CMaintenance m_maintenance;
  CSystem m_system;
  CNetwork1 m_network1;
  CNetwork2 m_network2;
  CNetwork3 m_network3;
  CPrinter m_printer;
  CSPMode1 m_spMode1;
  CSPMode2 m_spMode2;
  CSPMode3 m_spMode3;
  CIPv6 m_ipv6;
  CWireless m_wireless;
  CSPMode4 m_spMode4;
  CRemote m_remote;
  std::vector<ConfigPageId> m_added;
  HWND m_openedAs = nullptr;
};

// Runs the sheet for the main window (the housekeeping's runner).
void RunConfigurationSheet(CWnd* mainWindow);
// Makes the main window open the sheet when the configuration data is in.
void InstallConfigurationSheet();
