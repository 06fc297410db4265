// "@Corvane": the device's link to the remote service through a Tessel Hub
// Unit: the proxy server it uses (on or off, address, port, user, password),
// the request number and the hub's location, and the three remote-service
// actions, which the device's locks enable.
#pragma once

#include "RemoteServicePage.h"

#include <LimitEdit.h>

#include <array>

class CRemote : public CRemoteServicePage {
 public:
  CRemote();

  static constexpr int kTexts = 5;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  void PrepareActivation() override;
  BOOL OnKillActive() override;
  BOOL OnApply() override;
  void Fill(const tagTYVData& record) override;
  bool IsWatched(UINT code, int controlId) const override;
  bool HasChanged() const override;
  void SetOptions(CPJLSetOptions& options, tagTYVData& record) override;
  void AfterAction() override;

  afx_msg void OnPortSpin(NMHDR* header, LRESULT* result);
  DECLARE_MESSAGE_MAP()

 private:
  // The port as typed, held to 1..65535.
  int Port() const;
  // Reads the page's blocks again, without a wait or a time-out.
  static void ReadAgain();

  CLimitEdit m_port;
  std::array<CLimitEdit, kTexts> m_edits;
  int m_proxyUse = 0;
  UINT m_portNumber = 0;
  std::array<CString, kTexts> m_texts;
};
