// The edit controls and combo box of the pages: CFloatEdit for numbers within
// limits, CFilterEdit (the programs' shared one) for text without a set of
// characters, and CAutoWidthComboBox, whose drop-down list widens to its
// longest item.
#pragma once

#include <edits/edits.h>
#include <win/afxcmn.h>

class CFloatEdit : public CEdit {
 public:
  double m_dMin = 0;
  double m_dMax = 0;
  int m_bCheckMin = 0;  // 1: typing is checked against both ends, else the maximum only
  int m_nMode = 1;      // 1 whole numbers; 2 decimals (m_nDecimals of them); 0 two characters or two decimals
  int m_nDecimals = 0;

  void SetLimits(double minimum, double maximum, int mode, int decimals, int checkMinimum) {
    m_dMin = minimum;
    m_dMax = maximum;
    m_nMode = mode;
    m_nDecimals = decimals;
    m_bCheckMin = checkMinimum;
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  afx_msg void OnChar(UINT ch, UINT repeat, UINT flags);
  void OnPaste();
  DECLARE_MESSAGE_MAP()
};

using edits::CFilterEdit;

class CAutoWidthComboBox : public CComboBox {
 protected:
  afx_msg void OnDropdown();
  DECLARE_MESSAGE_MAP()
};
