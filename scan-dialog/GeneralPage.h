// The General tab: source, saved configurations, mode, resolution, paper size
// or typed area with its unit, and two-sided scanning.
#pragma once

#include "Boundary.h"
#include "FilteredEdits.h"
#include "Preview.h"
#include "SettingItems.h"

namespace mirvo {

class CGeneralPage : public CGuarded<CDialog> {
 public:
  BOOL OnInitDialog() override;

  CPreview* m_pPreview = nullptr;
  HWND m_hMainWnd = nullptr;
  CSettingItemList m_items;
  // The last error of the read that could not read the saved configurations
  // as the page opened (the machine folder refused for a moment), else
  // ERROR_SUCCESS: they are then left as they are in the file.
  DWORD m_itemsUnread = ERROR_SUCCESS;

 protected:
  afx_msg void OnSelchangePaperSource();
  afx_msg void OnSelchangeConfig();
  afx_msg void OnSaveAs();
  afx_msg void OnDelete();
  afx_msg void OnSelchangeMode();
  afx_msg void OnSelchangeResolution();
  afx_msg void OnSelchangePaperSize();
  afx_msg void OnSelchangeUnit();
  afx_msg void OnKillfocusWidth() { OnKillfocusSide(true); }
  afx_msg void OnKillfocusHeight() { OnKillfocusSide(false); }
  afx_msg void OnDuplex();
  afx_msg void OnSelchangeDuplex();
  afx_msg void OnDestroy();
  afx_msg LRESULT OnUnitChanged(WPARAM, LPARAM);
  afx_msg LRESULT OnSelectionChanged(WPARAM wParam, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  void RefreshControls();
  void UpdateButtons();
  void ShowResolution();
  void ShowPaperSize();
  void ShowAreaValues(bool width, bool height);
  void ShowSelection();
  void ShowDuplex();
  void UpdateEditRanges();
  void SelectCustomEntry();
  void SyncListSelection();
  void RefillList();
  void StoreActive();
  void OnKillfocusSide(bool width);
  void SendToMain(UINT message);
  CString SideText(bool width) const;

  CComboBox m_cbPaperSource, m_cbMode, m_cbResolution, m_cbPaperSize, m_cbUnit, m_cbDuplex;
  CListBox m_lbConfig;
  CEdit m_editDpi;
  CDoubleEdit m_editWidth, m_editHeight;
  CButton m_chkDuplex;
  CResolutionList m_resolutions;
  CPaperSizeList m_paperSizes;
};

}  // namespace mirvo
