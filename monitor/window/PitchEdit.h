// An edit control for a decimal of five characters with two decimals.
#pragma once

#include <Src/Boundary.h>
#include <win/afxcmn.h>

class CPitchEdit : public CGuarded<CEdit> {
 public:
  CPitchEdit() = default;
  ~CPitchEdit() override = default;

 protected:
  afx_msg void OnChar(UINT ch, UINT repeat, UINT flags);
  DECLARE_MESSAGE_MAP()
};
