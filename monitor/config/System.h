// The "System" page: the device's general settings (automatic continue,
// copies, sub paper size, two-sided printing, blank pages, the energy saver
// modes and timer, the error page, language, low humidity, image density,
// access-code protection, the toner-end behaviour and the device comment),
// the factory defaults, the access-code dialogs, and the maker's portal
// address in the program's settings file.
#pragma once

#include <ConfigPage.h>

#include <AdjustEdit.h>
#include <LimitEdit.h>

#include <optional>

class CSystem : public CConfigPage {
 public:
  CSystem();

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnApply() override;
  void PrepareActivation() override;
  // The page keeps no watch flag: once its data has come, every change
  // notification that its rules name marks it, and only leaving or applying
  // clears the mark.
  bool Watching() const override { return DataHasArrived() || m_filling; }
  void Fill(const tagTYVData& record) override;
  bool IsWatched(UINT code, int controlId) const override;
  bool HasChanged() const override { return true; }
  bool ComparesWithDevice() const override { return false; }
  // The portal address, kept in the program's settings file.
  bool SaveOwnSettings() override;
  void SetOptions(CPJLSetOptions& options, tagTYVData& record) override;

  afx_msg void OnRestoreDefaults();
  afx_msg void OnChangeAccessCode();
  afx_msg void OnAccessCodeChange();
  afx_msg void OnEnergySaver2Change();
  afx_msg void OnCopiesChange();
  afx_msg void OnCopiesKillFocus();
  afx_msg void OnTimerChange();
  afx_msg void OnCopiesSpin(NMHDR* header, LRESULT* result);
  afx_msg void OnTimerSpin(NMHDR* header, LRESULT* result);
  afx_msg void OnDensitySpin(NMHDR* header, LRESULT* result);
  DECLARE_MESSAGE_MAP()

 private:
  int Integer(int edit) const;
  void ShowInteger(int edit, int value);
  // The timer's upper limit by the sleep-mode setting and the destination.
  int TimerLimit() const;
  void EnableTimer(bool enable);
  void LayOut(bool printControls);
  void Spin(int edit, NMHDR* header, LRESULT* result, int low, int high);

  CLimitEdit m_comment;
  CAdjustEdit m_density;
  // The exchanged values.
  int m_copies = 0, m_timer = 0, m_densityValue = 0;
  CString m_commentText, m_portalText;
  // What the fill showed: the references of the change tests and the
  // device's values that decide the lists.
  CString m_loadedComment, m_loadedPortal;
  BYTE m_sleepMode = 0;
  BYTE m_destination = 0;
  int m_deviceProtection = 0;
  // The comment sent by an Apply still in progress: it becomes the reference
  // once it reached the device.
  std::optional<CString> m_commentSent;
  bool m_filling = false;
};
