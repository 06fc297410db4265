// The "Network 1" page: the device's name, comment, MAC address and active
// interface, its I/O time-outs, Ethernet speed, wireless and Wi-Fi Direct
// settings, and its TCP/IP settings. A successful Apply tells of the
// restart and closes the sheet.
#pragma once

#include <ConfigPage.h>

#include <LimitEdit.h>

#include <array>

// A domain name the device can use: labels of letters, digits, '-' and '_'
// joined by single dots; an empty name is allowed.
bool IsDomainNameValid(const CString& name);

class CNetwork1 : public CConfigPage {
 public:
  CNetwork1();

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // Changes count once the page has been filled at least once.
  bool Watching() const override { return m_bWatchChanges == 1 && DataHasArrived(); }
  void Fill(const tagTYVData& record) override;
  bool IsWatched(UINT code, int controlId) const override;
  bool HasChanged() const override;
  bool CheckInput() override;
  void SetOptions(CPJLSetOptions& options, tagTYVData& record) override;

  afx_msg void OnSelChangeDhcp();
  afx_msg void OnSelChangeDnsMethod();
  DECLARE_MESSAGE_MAP()

 private:
  DWORD Address(int control) const;
  void ShowAddress(int control, const BYTE* bytes);
  void ShowAddresses(const tagTYVData& record, int dhcp);
  void ShowDns(const tagTYVData& record, int method);

  CListCtrl m_info;
  // Domain name, Wi-Fi Direct SSID and password.
  std::array<CLimitEdit, 3> m_edits;
  int m_dhcp = -1, m_dnsMethod = -1;
};
