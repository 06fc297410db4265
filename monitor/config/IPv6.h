// The "IPv6" page: the addresses the device obtained, IPv6 and DHCPv6 on or
// off, a manual address with its prefix and gateway, and the DNS servers
// and domain, set by hand or taken automatically.
#pragma once

#include <ConfigPage.h>

#include <LimitEdit.h>

#include <array>

// The character checks of Apply (an empty text passes): a host name of
// letters, digits, '.', '-' and '_'; an IPv6 address of hexadecimal digits,
// ':' and '%'.
bool IsHostNameText(const CString& text);
bool IsIPv6Text(const CString& text);

class CIPv6 : public CConfigPage {
 public:
  CIPv6();

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  void Fill(const tagTYVData& record) override;
  bool IsWatched(UINT code, int controlId) const override;
  bool HasChanged() const override;
  bool CheckInput() override;
  void SetOptions(CPJLSetOptions& options, tagTYVData& record) override;

  afx_msg void OnSelChangeDnsMethod();
  afx_msg void OnSelChangeIPv6();
  DECLARE_MESSAGE_MAP()

 private:
  void ShowDnsTexts(const tagTYVData& record, int method);
  void EnableManualAddress(bool enable);

  // The edits with a key filter: manual address, prefix, gateway, primary
  // and secondary DNS, domain.
  std::array<CLimitEdit, 6> m_edits;
  // The lists' values as last filled or chosen: DHCPv6, IPv6, DNS method.
  int m_dhcp = 0, m_ipv6 = 0, m_dnsMethod = 0;
};
