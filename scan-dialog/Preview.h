// The preview window: a page-shaped white area, the last preview image, and
// the selection rectangle the user drags (reported to the General page).
#pragma once

#include <win/afxwin.h>

namespace mirvo {

// The selection record sent with message 3025.
struct SelectionNotice {
  int32_t left, top, right, bottom;
  int32_t kind;  // 0 horizontal, 1 vertical, 2 both, 3 moved
  double scale;  // preview pixels per inch
};

class CPreview : public CWnd {
 public:
  ~CPreview() override;
  BOOL Create(CWnd* parent, int id);
  void SetScale(int scale) { m_nScale = scale; }
  void SetInteractive(bool on) { m_bInteractive = on; }
  void SetNotifyWindow(HWND window) { m_notify = window; }
  void ClearPreview();
  // The engine's preview file; a missing or unreadable one leaves a white page.
  void LoadPreviewFile(LPCWSTR path, int pixelType);
  void SetSelectionInches(double left, double top, double width, double height);
  const CRect& Selection() const { return m_selection; }

 protected:
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  DECLARE_MESSAGE_MAP()

 private:
  void Report(int kind);
  HBITMAP m_image = nullptr;
  int m_nScale = 1;
  bool m_bInteractive = true;
  bool m_bDragging = false;
  CPoint m_anchor;
  CRect m_selection;
  HWND m_notify = nullptr;
};

}  // namespace mirvo
