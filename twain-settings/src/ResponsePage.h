// The image-quality page: gamma (all channels or one), sharpness,
// brightness, contrast, saturation and hue on three inner tabs, moire
// reduction with its three patterns, and fast transfer. Every committed
// change goes into the host's record, is announced to the host and kept in
// the Custom configuration; tone changes show at once in the host's preview.
#pragma once

#include "Boundary.h"
#include "FilteredEdits.h"
#include "ResizeAnchors.h"
#include "ScanSettingRecord.h"
#include "ToneGraph.h"

#include <win/afxwin.h>

class CSettingBoxPage;

class CResponsePage : public CGuardedWnd<CDialog> {
 public:
  CResponsePage();
  BOOL OnInitDialog() override;

  // Takes the tone values of a record (saturation and hue out of range as 0,
  // gammas that cannot shape a curve as 1) and the channel list of its mode.
  void LoadFromRecord(const ScanSettingRecord* record);
  // The moire radios, the fast-transfer check and the enable states.
  void RefreshChecks();
  // The current inner tab's two values into its edits and sliders.
  void RefreshValues();

 protected:
  afx_msg void OnSelchangingTab(NMHDR*, LRESULT* result);
  afx_msg void OnSelchangeTab(NMHDR*, LRESULT* result);
  afx_msg void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
  afx_msg void OnKillfocusItem1() { OnKillfocusItem(1); }
  afx_msg void OnKillfocusItem2() { OnKillfocusItem(2); }
  afx_msg void OnDeltaposItem1(NMHDR* header, LRESULT* result) { OnDeltapos(1, header, result); }
  afx_msg void OnDeltaposItem2(NMHDR* header, LRESULT* result) { OnDeltapos(2, header, result); }
  afx_msg void OnSelchangeChannel();
  afx_msg void OnClickedReset();
  afx_msg void OnClickedMoire();
  afx_msg void OnClickedPattern(UINT id);
  afx_msg void OnClickedFastTransfer();
  afx_msg void OnShowWindow(BOOL show, UINT status);
  afx_msg void OnSize(UINT type, int width, int height);
  afx_msg void OnPaint();
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  DECLARE_MESSAGE_MAP()

 private:
  // The value of item 1 or 2 of the current tab (gamma as hundredths).
  int& Item(int item);
  float& ChannelGamma();
  void SetItem(int item, double value);
  void ShowItem(int item);
  void SetupItemRange(int item);
  void PreviewItem(int item);
  void GammasFollowAll();
  void OnKillfocusItem(int item);
  void OnDeltapos(int item, NMHDR* header, LRESULT* result);
  void CommitToRecord();
  ScanSettingRecord* HostRecord() const;
  void SetupTabs();
  // The graph control's client area in the page, less a pixel each side.
  CRect GraphArea() const;
  // The shown tab's graph: the chosen channel's curve, its histogram (counted
  // again) or the picture.
  void DrawGraph(CDC& dc);
  // The graph drawn again now.
  void RedrawGraph();
  int Channel() const;
  int Tab() const { return tabs_.GetCurSel(); }

  int sharpness_ = 0, brightness_ = 0, contrast_ = 0, saturation_ = 0, hue_ = 0;
  float gamma_[4] = {1.0f, 1.0f, 1.0f, 1.0f};  // all, red, green, blue
  int gammaHundredths_ = 100;                  // the chosen channel's gamma on its slider
  int moire_ = 0, pattern_ = 3, fastTransfer_ = 0;
  int modified_ = 0;

  Histogram histogram_;  // counted whenever the histogram is drawn
  CBitmap picture_;
  ResizeAnchors anchors_;

  CTabCtrl tabs_;
  CImageList tabImages_;
  CToolTipCtrl toolTips_;
  CComboBox channelList_;
  CFloatEdit itemEdit_[2];
  CSliderCtrl itemSlider_[2];
};

// The one image-quality page of the process.
CResponsePage& ResponsePage();
