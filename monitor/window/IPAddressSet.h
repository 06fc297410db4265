// The IP Address Setting dialog: gives a device on the local network, named
// by its MAC address, its IPv4 address, mask and gateway.
#pragma once

#include "MacAddressEdit.h"
#include "SetIpWorker.h"
#include "resource.h"

#include <Src/Boundary.h>
#include <win/afxcmn.h>
#include <win/afxwin.h>

// Timer identifier for the set-IP wait; it differs from the main window's timer identifiers 102,
// 110, 111, 116 and 119.
constexpr UINT_PTR IDT_SETIP_TIMEOUT = 113;
// 150000 ms, that is two and a half minutes.
constexpr UINT kSetIpTimeLimitMs = 150000;

class CIPAddressSet : public CGuarded<CDialog> {
 public:
  explicit CIPAddressSet(CWnd* parent = nullptr) : CGuarded(IDD_IP_ADDRESS_SET, parent) {}
  ~CIPAddressSet() override = default;

  // Once the field has reformatted itself into pairs, its TypedText, not its window text, gives
  // what the user typed.
  CMacAddressEdit m_editMac;
  CString m_strMac;
  CIPAddressCtrl m_ipAddress;
  CIPAddressCtrl m_ipMask;
  CIPAddressCtrl m_ipGateway;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL PreTranslate(MSG* msg) override;
  afx_msg void OnShowWindow(BOOL show, UINT status);
  afx_msg void OnEntriesChanged();
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg LRESULT OnSetIpResult(WPARAM wParam, LPARAM lParam);
  afx_msg void OnActivate(UINT state, CWnd* other, BOOL minimized);
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  void ShowBusy();
  void Refuse();
  void RefuseMacText();
  SetIpWorker m_worker;
};
