// The access-code dialogs: CInputAccessCode turns the typed code into the
// access level AccessMode; CSetAccessCode gives the device a new code.
#pragma once

#include "LimitEdit.h"
#include "resource.h"

#include <Src/Boundary.h>
#include <win/afxwin.h>

class CInputAccessCode : public CGuarded<CDialog> {
 public:
  explicit CInputAccessCode(CWnd* parent = nullptr) : CGuarded(IDD_INPUT_ACCESS_CODE, parent) {}
  ~CInputAccessCode() override = default;

  CString m_strCode;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  // A wrong code is reported and asked for again in this same dialog.
  void OnOK() override;
  void OnCancel() override;
  afx_msg void OnShowWindow(BOOL show, UINT status);
  afx_msg void OnCodeChanged();
  DECLARE_MESSAGE_MAP()
};

class CSetAccessCode : public CGuarded<CDialog> {
 public:
  explicit CSetAccessCode(CWnd* parent = nullptr) : CGuarded(IDD_SET_ACCESS_CODE, parent) {}
  ~CSetAccessCode() override = default;

  CString m_strNewCode;
  CLimitEdit m_editNewCode;
  CString m_strConfirmCode;
  CLimitEdit m_editConfirmCode;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  // Codes that do not match are reported and asked for again, with both
  // fields empty, in this same dialog.
  void OnOK() override;
  DECLARE_MESSAGE_MAP()
};
