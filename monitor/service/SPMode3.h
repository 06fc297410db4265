// "SP Mode 3": the destination, PnP id and serial number, the engine's
// biases, magnification, curl control and toner-end margins, the PDL menu,
// the EM life display, inrush and flicker control and the sleep mode; the
// maintenance counters and the page dot coverage; and the buttons that clear
// the engine memory and the units' counters, reset the fusing unit SC and
// restore the service defaults.
#pragma once

#include "ServicePage.h"

#include <AdjustEdit.h>
#include <LimitEdit.h>

#include <array>

class CSPMode3 : public CServicePage {
 public:
  CSPMode3();

  static constexpr int kNumberFields = 9;
  static constexpr int kOptionLists = 6;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  void PrepareActivation() override;
  void Fill(const tagTYVData& record) override;
  bool IsWatched(UINT code, int controlId) const override;
  bool HasChanged() const override;
  bool CheckInput() override;
  void SetOptions(CPJLSetOptions& options, tagTYVData& record) override;
  std::span<const NumberField> NumberFields() const override;

  afx_msg void OnClearEngineMemory();
  afx_msg void OnResetFusingUnitSC();
  afx_msg void OnClearFusingUnit();
  afx_msg void OnClearPaperFeedRoller();
  afx_msg void OnClearTransferRoller();
  afx_msg void OnFactoryDefault();
  DECLARE_MESSAGE_MAP()

 private:
  // The sleep mode list offers the modes only when the device has them.
  bool SleepModeSupported() const;

  std::array<CLimitEdit, 9> m_limitEdits;
  std::array<CAdjustEdit, 2> m_adjustEdits;
  std::array<int, kNumberFields> m_numbers{};
  std::array<int, kOptionLists> m_lists{-1, 0, -1, 0, 0, 0};
  CString m_serial;
};
