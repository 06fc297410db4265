// The rulers above and left of the preview: windows of the classes "HRuler"
// and "VRuler", whose objects attach themselves at the first message and
// delete themselves when the window is gone. They only paint.
#pragma once

#include "Boundary.h"

#include <win/afxwin.h>

namespace mirvo {

void RegisterRulerClasses(HINSTANCE instance);
void UnregisterRulerClasses(HINSTANCE instance);

class CRulerBase : public CGuarded<CWnd> {
 public:
  int m_nLabelStep = 0;
  int m_nLabelMultiplier = 0;
  double m_dTickSpacing = 0;
  int m_nUnit = 0;
  int m_nResolution = 0;
  CRect m_extent;

 protected:
  afx_msg void OnPaint();
  void PostNcDestroy() override { delete this; }
  virtual void DrawScale(CDC& dc) = 0;
  DECLARE_MESSAGE_MAP()
};

class CHRuler : public CRulerBase {
 public:
  int m_nScale = 0;
  static CHRuler* Of(HWND hwnd);

 protected:
  void DrawScale(CDC& dc) override;
};

class CVRuler : public CRulerBase {
 public:
  double m_dScale = 0;
  static CVRuler* Of(HWND hwnd);
  // The pixel unit's label step and tick spacing, taken from the horizontal ruler.
  void CopyTickState(const CHRuler& from);

 protected:
  void DrawScale(CDC& dc) override;
};

}  // namespace mirvo
