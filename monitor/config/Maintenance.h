// The "Maintenance" page: the paper registration of the four paper paths,
// a signed offset from -15 to 15 for each direction, and a test sheet per
// path.
#pragma once

#include <ConfigPage.h>

#include <AdjustEdit.h>

#include <array>

class CMaintenance : public CConfigPage {
 public:
  CMaintenance();

  static constexpr int kFieldCount = 8;
  static constexpr int kLimit = 15;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  void PrepareActivation() override;
  void Fill(const tagTYVData& record) override;
  bool IsWatched(UINT code, int controlId) const override;
  bool HasChanged() const override;
  void SetOptions(CPJLSetOptions& options, tagTYVData& record) override;

  afx_msg void OnSpin(UINT spinId, NMHDR* header, LRESULT* result);
  afx_msg void OnFieldKillFocus(UINT editId);
  afx_msg void OnPrintTestSheetTray1();
  afx_msg void OnPrintTestSheetTray2();
  afx_msg void OnPrintTestSheetBypass();
  afx_msg void OnPrintTestSheetDuplex();
  DECLARE_MESSAGE_MAP()

 private:
  // The field's value as typed: an empty text or a lone "-" reads 0.
  int FieldValue(int field) const;
  void ShowValue(int field, int value);

  std::array<CAdjustEdit, kFieldCount> m_edits;
  std::array<int, kFieldCount> m_values{};
};
