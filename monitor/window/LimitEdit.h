// An edit control that admits the characters of a mode (see EditFilters.h).
#pragma once

#include <Src/Boundary.h>
#include <win/afxcmn.h>

class CLimitEdit : public CGuarded<CEdit> {
 public:
  CLimitEdit() = default;
  ~CLimitEdit() override = default;

  int m_nMode = 0;

 protected:
  afx_msg void OnChar(UINT ch, UINT repeat, UINT flags);
  DECLARE_MESSAGE_MAP()
};
