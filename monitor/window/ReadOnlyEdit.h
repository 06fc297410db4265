// A read-only text box with a text colour of its own and, when asked, the
// normal window background instead of the grey of read-only edits.
#pragma once

#include <Src/Boundary.h>
#include <win/afxcmn.h>

class CReadOnlyEdit : public CGuarded<CEdit> {
 public:
  CReadOnlyEdit() = default;
  ~CReadOnlyEdit() override;

  // The background follows the system's window colour from now on.
  void UseWindowBkColor();
  void SetTextColor(COLORREF colour);
  // The reflected colour message: text and background colours, and the brush.
  afx_msg HBRUSH CtlColor(CDC* dc, UINT kind);

  COLORREF m_crText = RGB(0, 0, 0);
  COLORREF m_crBack = RGB(255, 255, 255);
  HBRUSH m_brBack = nullptr;
  BOOL m_bUseWindowColor = FALSE;

 protected:
  DECLARE_MESSAGE_MAP()

 private:
  void ReplaceBrush(COLORREF colour);
};
