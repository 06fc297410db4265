// The preview window: the last preview scan on a page-shaped white area, and
// the scan area that the user draws, moves and resizes with the mouse
// (reported to the General page with message 3025).
#pragma once

#include "Boundary.h"

#include <win/afxwin.h>
#include <win/atlimage.h>

#include <vector>

namespace mirvo {

// A picture and the colour mode of its pixels (24 colour, 8 grey, 1 black and
// white; 0 empty). The layer hands every picture over as 24-bit rows.
class CImageEx : public CImage {
 public:
  int m_nColourMode = 0;
  bool CreateBlank(int width, int height);
  bool FillWhite();
  bool ConvertToGrey();
  bool ConvertToBlackWhite();
  void DrawStretched(HDC target, int width, int height) const;
  bool CopyFrom(const CImageEx& source);

 private:
  template <class F>
  void ForEachPixel(F change);
};

// The record sent with message 3025, by address, valid during the call.
struct SelectionNotice {
  int32_t left, top, right, bottom;  // window pixels, ordered
  int32_t kind;                      // 0 horizontal, 1 vertical, 2 both, 3 moved
  double scale;                      // window pixels per inch
};

class CPreview : public CGuarded<CWnd> {
 public:
  CPreview();
  ~CPreview() override;
  BOOL Create(CWnd* parent, int id);

  int ClearPreview();
  int LoadPreviewFile(LPCWSTR path, int pixelType);
  void SetPreviewColourMode(int pixelType);
  int SetSelectionInches(double x, double y, double width, double height);
  int SetSelectionPixels(int left, int top, int right, int bottom);

  double m_dScale = 1.0;
  int m_nMaxAreas = 5;
  int m_bShowNumbers = 0;
  HWND m_hNotify = nullptr;
  int m_bFinished = 1;
  int m_bInteractive = 1;

  const std::vector<CRect>& Areas() const { return m_areas; }
  bool HasSelection() const { return m_bSelection; }
  const CRect& SelectionRect() const { return m_selection; }
  const CImageEx& ShownImage() const { return m_shown; }

 protected:
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
  afx_msg BOOL OnSetCursor(CWnd*, UINT, UINT) { return TRUE; }
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  afx_msg void OnCaptureChanged(CWnd* window);
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  // The preview is made over its own window class, never through the generic
  // window form of Create: that form is in scope (not hidden) but out of reach.
  using CWnd::Create;

  enum DragMode { kNone = 0, kMove = 2, kResize = 3, kNew = 4 };
  static int HitTest(const CRect& rect, CPoint point);
  CRect ApplyHandle(CRect rect, int handle, CPoint point) const;
  CRect MovedTo(CPoint point) const;
  int MinimumSize() const;
  void Draw(CDC& dc, const CRect& update);
  void DrawFrame(CDC& dc, const CRect& rect, HBRUSH brush, int number);
  CBitmap& ScaledPicture(CDC& dc, CSize size);
  void PictureChanged();
  void ShowDrag(const CRect& rect);
  void Notify(const CRect& rect, int kind);
  void StoreCurrent(const CRect& rect);
  void Append(const CRect& rect);
  void StopFlash();
  void StartFlash();
  CRect ClientRect() const;
  void BlankPage();

  CImageEx m_loaded;
  CImageEx m_shown;
  // m_shown scaled to the window, kept until the picture or the size changes.
  CBitmap m_scaled;
  CSize m_scaledSize;
  CRect m_selection;
  CRect m_drag;
  CRect m_dragShown;  // the area as the drag under way draws it
  std::vector<CRect> m_areas;
  bool m_bSelection = false;
  HBRUSH m_brushes[8] = {};
  HBITMAP m_patterns[8] = {};
  int m_nCurrent = 0;
  int m_nHandle = -1;
  int m_nDragMode = kNone;
  CPoint m_offset;
  CPoint m_last;
};

}  // namespace mirvo
