// The "Paper Input" page: the paper size and type of Tray 1, Tray 2 and the
// Bypass Tray, the custom sizes of Tray 1 and the Bypass Tray in
// millimetres or inches, the default tray, the bypass priority and size
// mismatch detection. The one page every access level reaches.
#pragma once

#include <ConfigPage.h>

#include <LimitEdit.h>

#include <array>

class CPaperInput : public CConfigPage {
 public:
  CPaperInput();

  // The two trays with a custom size, and their two dimensions.
  static constexpr int kTray1 = 0, kBypass = 1;
  static constexpr int kWidth = 0, kLength = 1;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  void Fill(const tagTYVData& record) override;
  bool IsWatched(UINT code, int controlId) const override;
  // A change can only mark the page: it is never compared with the device.
  bool HasChanged() const override { return true; }
  bool ComparesWithDevice() const override { return false; }
  void SetOptions(CPJLSetOptions& options, tagTYVData& record) override;

  afx_msg void OnTray1SizeChange();
  afx_msg void OnBypassSizeChange();
  afx_msg void OnTray1UnitChange();
  afx_msg void OnBypassUnitChange();
  afx_msg void OnDimensionSpin(UINT spinId, NMHDR* header, LRESULT* result);
  afx_msg void OnDimensionKillFocus(UINT editId);
  afx_msg void OnDimensionChange(UINT editId);
  DECLARE_MESSAGE_MAP()

 private:
  bool InInches(int tray) const;
  void EnableCustomSize(int tray, bool enable);
  void ShowDimensions(int tray);
  void ShowRanges(int tray);
  void UnitChanged(int tray);
  double Typed(int tray, int dimension) const;
  // The value to send: thousandths of a millimetre or hundredths of an inch,
  // held to the field's range.
  int DeviceUnits(int tray, int dimension) const;

  std::array<CLimitEdit, 4> m_edits;
  // What each custom field shows in each unit, as read or last typed.
  double m_mm[2][2] = {}, m_inch[2][2] = {};
  int m_lastUnit[2] = {0, 0};
  // Whether Tray 2 was installed when the page was filled: the Default
  // Tray list was built by it.
  bool m_tray2 = false;
};
