// The cover-sheet preview: the sheet drawn by its template, enlarged by a
// whole number to fit the screen.
#pragma once

#include "JobTicket.h"

#include "Guard.h"

#include <win/afxwin.h>

class CCOVERPREVIEW;

// The group box the sheet is drawn in.
class CSheetFrame : public CGuarded<CWnd> {
 public:
  CCOVERPREVIEW* m_pPreview = nullptr;

 protected:
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()
};

class CCOVERPREVIEW : public CGuarded<CDialog> {
 public:
  explicit CCOVERPREVIEW(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;

  // The whole-number enlargement that fits a window of this size on the
  // screen; at least 1.
  static int ScaleFor(CSize screen, CSize window);
  // Draws the sheet at `scale` with its top-left corner at the DC's origin;
  // `size` is the drawing surface.
  void DrawSheet(CDC& dc, int scale, CSize size) const;

  // The editor's texts as shown (comment with CR LF); the honorific is
  // appended where its position puts it.
  CoverPageSettings m_Cover;
  CString m_strHonorific;
  int m_nScale = 1;

 private:
  void PlaceButtons();
  CSheetFrame m_Sheet;
};
