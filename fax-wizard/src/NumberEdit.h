// A number field: each typed character passes the fax-number key filter.
#pragma once

#include "Guard.h"

#include <win/afxwin.h>

class CNumberEdit : public CGuarded<CEdit> {
 protected:
  afx_msg void OnChar(UINT c, UINT repeat, UINT flags);
  DECLARE_MESSAGE_MAP()
};
