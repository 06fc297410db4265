// The "Wireless" page: the state of the device's wireless interface and its
// manual settings (SSID, mode, authentication, encryption, WPA passphrase,
// WEP key). Settings made by WPS are shown greyed and never sent.
#pragma once

#include <ConfigPage.h>

#include <LimitEdit.h>

class CWireless : public CConfigPage {
 public:
  CWireless();

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  // The watch starts once the data is shown, so that the fill marks nothing.
  void PrepareActivation() override {}
  void Fill(const tagTYVData& record) override;
  bool IsWatched(UINT code, int controlId) const override;
  bool HasChanged() const override { return true; }
  bool ComparesWithDevice() const override { return false; }
  bool CheckInput() override;
  void SetOptions(CPJLSetOptions& options, tagTYVData& record) override;

  afx_msg void OnSelchangeCommMode();
  afx_msg void OnSelchangeAuthentication();
  afx_msg void OnSelchangeEncryption();
  DECLARE_MESSAGE_MAP()

 private:
  void FillEncryption(std::initializer_list<const wchar_t*> entries, int selected);
  void EnableWpa(bool enable);
  void EnableWep(bool enable);
  CString ListText(int list) const;
  bool Enabled(int id) const;

  CLimitEdit m_ssid;
  bool m_manual = false;      // configured by hand, as of the last data
  bool m_wirelessOn = false;  // block 5 byte 58, as of the last data
};
