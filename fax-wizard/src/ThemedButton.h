// Buttons that draw themselves: the same look with and without visual
// styles, a picture beside the caption, and a fade between their states.
#pragma once

#include "Guard.h"

#include <win/afxwin.h>

#include <cstdint>
#include <memory>
#include <vector>

// A memory device context over an area of a target: drawing goes into an
// off-screen bitmap that is copied to the target when the context ends.
class CDCBitmap : public CDC {
 public:
  CDCBitmap(CDC& target, const CRect& area);
  ~CDCBitmap() override;

 private:
  CDC& target_;
  CRect area_;
  CBitmap bitmap_;
  HGDIOBJ previous_ = nullptr;
};

// An owner-drawn push button with visual styles (from "UxTheme.dll" when it
// is there), transitions between its states and a check state.
class CButtonVE : public CGuarded<CButton> {
 public:
  CButtonVE();
  ~CButtonVE() override;
  // Attaches the dialog's button and makes it owner-drawn.
  BOOL SubclassDlgItem(UINT id, CWnd* parent);
  void DrawItem(LPDRAWITEMSTRUCT item) override;

  // The caption's size without its '&' marks.
  virtual CSize MeasureText(CDC& dc, const CString& caption, UINT flags);
  virtual void DrawCaption(CDC& dc, CRect rect, const CString& caption, UINT flags);
  virtual void DrawContent(CDC& dc, CRect content, UINT flags);
  virtual void DrawThemedFace(CDC& dc, HANDLE theme, int state, const CRect& rect, CRect& content);
  virtual void DrawTransition(CDC& dc, HANDLE theme, const CRect& rect, const CRect& content);
  virtual void DrawClassicFace(CDC& dc, const CRect& rect, UINT frameState, bool focused, bool pushed, CRect& content);

  int m_nModernOS = -1;
  BOOL m_bTimerSet = FALSE;
  BOOL m_bHot = FALSE;
  BOOL m_bDefault = FALSE;
  CSize m_sizeMargin{0, 0};
  BOOL m_bChecked = FALSE;
  int m_nThemeState = -1;
  int m_nPulse = 0;
  std::unique_ptr<CBitmap> m_pOldFace;
  int m_nFadeSteps = 0;
  int m_nFadeAlphaStep = 25;
  COLORREF m_clrFace;
  HBRUSH m_hParentBrush = nullptr;

  // The themed states of a push button.
  enum { kNormal = 1, kHot = 2, kPressed = 3, kDisabled = 4, kDefaulted = 5 };
  static int FadeSteps(int newState, int previousState);
  bool HotTest() const;

 protected:
  afx_msg void OnDestroy();
  afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
  afx_msg UINT OnGetDlgCode();
  afx_msg void OnKillFocus(CWnd* newWindow);
  afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg LRESULT OnSysColorChange(WPARAM, LPARAM);
  afx_msg LRESULT OnSetStyle(WPARAM style, LPARAM redraw);
  afx_msg LRESULT OnSetCheck(WPARAM check, LPARAM);
  afx_msg LRESULT OnGetCheck(WPARAM, LPARAM) { return m_bChecked; }
  afx_msg LRESULT OnUIStateChanged(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

  bool themed_ = false;
  LRESULT uiState_ = 0;

 private:
  void DrawFace(CDC& dc, HANDLE theme, int state, const CRect& rect, CRect& content);
  bool IsModernOS();
};

// A CButtonVE with a bitmap (BS_BITMAP) or icon (BS_ICON) beside, above or
// below its caption, drawn with a transparent colour and a soft shadow.
class CButtonVE_Image : public CButtonVE {
 public:
  ~CButtonVE_Image() override;
  void DrawContent(CDC& dc, CRect content, UINT flags) override;
  // Shows a bitmap (which the caller keeps) at `position`, with or without a shadow.
  void SetPicture(HBITMAP bitmap, int position, BOOL shadow);

  COLORREF m_clrTransparent = static_cast<COLORREF>(-1);  // -1: the picture's top-left pixel
  BOOL m_bShadow = FALSE;
  HBITMAP m_hHotBitmap = nullptr, m_hDisabledBitmap = nullptr;
  HICON m_hHotIcon = nullptr, m_hDisabledIcon = nullptr;
  int m_nImagePos = 256;  // 256 left of the caption, 512 right, 1024 above, 2048 below
  int m_nSpacingX = 8, m_nSpacingY = 1;

  enum { kImageLeft = 256, kImageRight = 512, kImageAbove = 1024, kImageBelow = 2048 };
};

// The soft shadow of a picture of w x h pixels whose opaque pixels `mask`
// marks, row by row: for each pixel of the (w + 4) x (h + 4) area whose
// top-left corner lies one pixel up and left of the picture, the factor t
// (0-255) that darkens it (c * t / 255). The shadow thus falls one pixel
// right of and below the picture, softened over two pixels.
std::vector<uint8_t> ShadowFactors(const std::vector<bool>& mask, int w, int h);
