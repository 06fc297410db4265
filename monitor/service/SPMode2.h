// "SP Mode 2": the paper buckle at the registration roller by tray and paper
// weight, the fusing temperatures, the SC559 detection, the refill and the
// waste-toner handling modes; the jam counters; the engine's test pattern.
#pragma once

#include "ServicePage.h"

#include <AdjustEdit.h>
#include <LimitEdit.h>

#include <array>

class CSPMode2 : public CServicePage {
 public:
  CSPMode2();

  static constexpr int kBuckleFields = 12;
  static constexpr int kTemperatureFields = 10;
  static constexpr int kOptionLists = 3;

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

  afx_msg void OnPrintTestPattern();
  DECLARE_MESSAGE_MAP()

 private:
  std::array<CAdjustEdit, kBuckleFields> m_buckles;
  std::array<CLimitEdit, kTemperatureFields> m_temperatures;
  std::array<int, kBuckleFields + kTemperatureFields> m_numbers{};
  std::array<int, kOptionLists> m_lists{-1, -1, 0};
};
