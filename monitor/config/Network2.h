// The "Network 2" page: the device's SMTP settings for its mail, its SNMP
// community and manager, and IPsec on devices that offer it.
#pragma once

#include <ConfigPage.h>

#include <LimitEdit.h>

#include <array>

// A server name the device can use: labels of letters, digits, '-', '_' and
// ':' joined by single dots; an empty name is allowed.
bool IsServerNameValid(const CString& name);

class CNetwork2 : public CConfigPage {
 public:
  CNetwork2();

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  void PrepareActivation() override;
  void Fill(const tagTYVData& record) override;
  bool IsWatched(UINT code, int controlId) const override;
  bool HasChanged() const override;
  bool CheckInput() override;
  void SetOptions(CPJLSetOptions& options, tagTYVData& record) override;

  afx_msg void OnDeltaPosPort(NMHDR* header, LRESULT* result);
  DECLARE_MESSAGE_MAP()

 private:
  bool IPsecOffered() const;

  // Password, user, server, port, manager, e-mail, community.
  std::array<CLimitEdit, 7> m_edits;
  UINT m_port = 0;
};
