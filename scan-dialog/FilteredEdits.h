// The scan dialog's two filtering edits: CDoubleEdit for the area's numbers,
// CFilterEdit for the prefix and the configuration name.
#pragma once

#include "Boundary.h"

#include <edits/edits.h>
#include <win/afxcmn.h>

namespace mirvo {

class CDoubleEdit : public CEdit {
 public:
  double m_dMin = 0;
  double m_dMax = 0;
  int m_bCheckMin = 0;
  int m_nKind = 1;  // 1 whole numbers, 2 decimals
  int m_nDigits = 0;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  afx_msg void OnChar(UINT ch, UINT repeat, UINT flags);
  void OnPaste();
  DECLARE_MESSAGE_MAP()
};

using CFilterEdit = CGuarded<edits::CFilterEdit>;

}  // namespace mirvo
