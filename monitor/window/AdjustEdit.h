// An edit control for a signed adjustment: an optional '-' and two digits.
#pragma once

#include <Src/Boundary.h>
#include <win/afxcmn.h>

class CAdjustEdit : public CGuarded<CEdit> {
 public:
  CAdjustEdit() = default;
  ~CAdjustEdit() override = default;

 protected:
  afx_msg void OnChar(UINT ch, UINT repeat, UINT flags);
  DECLARE_MESSAGE_MAP()
};
