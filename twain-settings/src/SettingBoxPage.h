// The settings page that uiFixSetting places in the TWAIN host's tab
// control: scanner, source, saved configurations, image mode, resolution,
// scan size and area, duplex. It keeps the host's record equal to what it
// shows, tells the host of every change, and keeps the Custom configuration of
// the current source current. Its code lies in SettingBoxPage.cpp (set-up,
// refresh, mode, resolution, duplex, the host's messages),
// SettingBoxArea.cpp (size, unit, area, scan tasks, cropping),
// SettingBoxScanners.cpp (discovery and the scanner list) and
// SettingBoxConfigs.cpp (saved configurations).
#pragma once

#include "Boundary.h"
#include "FilteredEdits.h"
#include "IconComboBox.h"
#include "ResizeAnchors.h"
#include "ScanConfigStore.h"
#include "ScanSettingRecord.h"
#include "ScannerDiscovery.h"
#include "ScannerList.h"
#include "TWAINUI/Cdib.h"

#include <win/afxwin.h>

#include <vector>

class CSettingBoxPage : public CGuardedWnd<CDialog> {
 public:
  CSettingBoxPage();

  // Takes the host's record, preview (may be null) and settings-owner window,
  // and the preview's tone values from the record.
  void BindHost(HWND owner, ScanSettingRecord* record, CDib* preview);
  // Sets every control from the record and tells the host.
  void RefreshFromRecord();
  // Stores the record as the current source's Custom configuration and selects it.
  void SaveToCustom();
  // Recomputes the preview's adjusted pixels and lets the host repaint.
  void UpdatePreview();

  BOOL OnInitDialog() override;

  ScanSettingRecord* Record() const { return record_; }
  CDib* Preview() const { return preview_; }
  HWND Owner() const { return owner_; }
  const tagDeviceInfo& CurrentDevice() const { return currentDevice_; }

 protected:
  afx_msg void OnClickedRefresh();
  afx_msg void OnSelchangeScanner();
  afx_msg void OnSelchangeScanSource();
  afx_msg void OnItemchangedScansettinglist(NMHDR* header, LRESULT* result);
  afx_msg void OnClickedSaveAs();
  afx_msg void OnClickedDelete();
  afx_msg void OnSelchangeScanMode();
  afx_msg void OnSelchangeResolution();
  afx_msg void OnKillfocusResolution();
  afx_msg void OnSelchangeScanSizeList();
  afx_msg void OnSelchangeUnit();
  afx_msg void OnKillfocusWidth() { OnKillfocusSide(true); }
  afx_msg void OnKillfocusHeight() { OnKillfocusSide(false); }
  afx_msg void OnClickedRemoveTask();
  afx_msg void OnClickedAutoCrop();
  afx_msg void OnClickedDuplex();
  afx_msg void OnSelchangeBinding();
  afx_msg void OnSelchangeScanTask(NMHDR* header, LRESULT* result);
  afx_msg void OnDestroy();
  afx_msg void OnSize(UINT type, int width, int height);
  afx_msg BOOL OnSetCursor(CWnd* window, UINT hitTest, UINT message);
  afx_msg LRESULT OnHostSettingsChanged(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnClearAutoCrop(WPARAM, LPARAM);
  afx_msg LRESULT OnShowSettingsPage(WPARAM wParam, LPARAM);
  afx_msg LRESULT OnHostQuery(WPARAM, LPARAM) { return 0; }
  afx_msg LRESULT OnSelectUnit(WPARAM wParam, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) const;
  LRESULT SendRecord(UINT message, WPARAM wParam) const;
  void SetPageTexts();
  void AddToolTips();
  void FitConfigColumn();
  void FillLists();
  void FillSizeList();
  void FillResolutionList();
  void FillConfigList();
  void SelectConfigItem(int index);
  void ShowConfigButtons(const tagSettingStructEx* entry);
  void SetFocusScanConfig(int index);
  // The area takes the size; the host hears of area, unit and cropping, and
  // every control is set again.
  void AreaFollowsSize();
  void ApplyConfiguration(int index);
  void SelectModeFromRecord();
  void ShowDuplexControls();
  void ShowDuplexState();
  void ShowCropControls();
  void ApplyCapabilities();
  void ShowSize();
  // The input ranges of the width and height fields for the source and unit.
  void SetSizeRanges();
  void SelectSizeEntry(int code);
  void ClearScanTasks();
  void RemoveSelectedTask(bool notifySelection);
  void AddScanTask();
  void UpdateRemoveButton();
  void UserDefinedSize();
  void OnKillfocusSide(bool width);
  void ShowRangeWarning(const CString& text);
  void ReadDefaultIP();
  // The add-address entry: the dialog, then the scanner it added (or the one
  // chosen before) selected.
  void AddScannerByAddress();
  // The scanner of the list's selection: the host hears of it, a network
  // scanner is asked for its capabilities, the sources follow them.
  void ScannerChosen();
  void SetCapabilitiesFromReply(const uint8_t* reply);
  void SendScannerChanged();
  CString DeviceText(const tagDeviceInfo& device, size_t index) const;
  void FillScannerList();
  // Keeps the found scanners in the scanner-list file; tells the user, in a
  // box `owner` owns, when the file refused them. A list that could not be
  // read as the page opened is left as it is.
  void SaveScanners(HWND owner) const;
  // Tells the user once what the page could not read as it opened.
  void ReportUnread();
  int PreviewDpi() const;
  bool OnGlass() const { return record_->Source == kSourceGlass; }

  ScanSettingRecord* record_ = nullptr;
  CDib* preview_ = nullptr;
  HWND owner_ = nullptr;
  int minResolution_ = kMinResolution;
  int maxResolution_ = kMaxResolution;
  int currentConfig_ = -1;
  int lastMode_ = 0;
  int lastSharpness_ = 0, lastSaturation_ = 0, lastHue_ = 0;  // last handed to the imaging
  CString lastResolutionText_, lastWidthText_, lastHeightText_;
  std::vector<tagDeviceInfo> deviceList_;
  tagDeviceInfo currentDevice_{};
  ScannerSearch search_;
  CScanConfigStore store_;
  // What the page could not read as it opened (the machine folder refused
  // for a moment, an I/O error), each the last error of its failed read or
  // ERROR_SUCCESS: such a part is left as it is in its file, never saved
  // over. The configuration INI's reads are [OPTION] ScanSource and [Device]
  // Default, which closing the page writes back.
  DWORD profileUnread_ = ERROR_SUCCESS;
  DWORD scannersUnread_ = ERROR_SUCCESS;
  scan::ProfileReads choiceReads_;

  CAutoWidthComboBox scannerList_, sourceList_, resolutionList_, sizeList_, bindingList_;
  CIconComboBox modeList_;
  CComboBox unitList_;
  CBitmapButton widthSymbol_, heightSymbol_;
  CListCtrl configList_;
  CFloatEdit resolutionEdit_, widthEdit_, heightEdit_;
  CButton autoCrop_, duplex_;
  CTabCtrl scanTasks_;
  CImageList taskImages_;  // the numbers 1 to 10
  CToolTipCtrl toolTips_;
  ResizeAnchors anchors_;
};

// The one settings page of the process.
CSettingBoxPage& SettingPage();
