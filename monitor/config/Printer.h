// The "Printer" page: the device's PCL defaults (orientation, form lines,
// font, point size, pitch, symbol set, Courier, wide A4, CR to LF).
#pragma once

#include <ConfigPage.h>

#include <PitchEdit.h>

class CPrinter : public CConfigPage {
 public:
  CPrinter();

 protected:
  BOOL OnInitDialog() override;
  void Fill(const tagTYVData& record) override;
  bool IsWatched(UINT code, int controlId) const override;
  bool HasChanged() const override;
  bool CheckInput() override;
  void SetOptions(CPJLSetOptions& options, tagTYVData& record) override;
  void DoDataExchange(CDataExchange* dx) override;

  afx_msg void OnFormLinesSpin(NMHDR* header, LRESULT* result);
  afx_msg void OnFontNumberSpin(NMHDR* header, LRESULT* result);
  afx_msg void OnPointSizeSpin(NMHDR* header, LRESULT* result);
  afx_msg void OnPitchSpin(NMHDR* header, LRESULT* result);
  afx_msg void OnFormLinesKillFocus();
  afx_msg void OnFontNumberKillFocus();
  afx_msg void OnPointSizeKillFocus();
  afx_msg void OnPitchKillFocus();
  DECLARE_MESSAGE_MAP()

 private:
  int Integer(int edit) const;
  double Decimal(int edit) const;
  bool IsEmpty(int edit) const;
  void ShowInteger(int edit, int value);
  void ShowHundredths(int edit, int hundredths);
  // An integer field held to its range when left; the focus stays when it moved.
  void HoldIntegerField(int edit, int low, int high);

  CPitchEdit m_pitch;
};
