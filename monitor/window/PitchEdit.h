// An edit control for a decimal of five characters with two decimals.
#pragma once

#include <win/afxcmn.h>

class CPitchEdit : public CEdit {
 public:
  CPitchEdit() = default;
  ~CPitchEdit() override = default;

 protected:
  afx_msg void OnChar(UINT ch, UINT repeat, UINT flags);
  DECLARE_MESSAGE_MAP()
};
