// "SP Mode 1": paper registration by tray and paper weight, the laser power,
// the brand id and five device switches; the print cartridge's information;
// and the engine's output checks, which switch one unit on or off and
// report the device's answer.
#pragma once

#include "ServicePage.h"

#include <AdjustEdit.h>
#include <LimitEdit.h>

#include <array>

class CSPMode1 : public CServicePage {
 public:
  CSPMode1();

  static constexpr int kRegistrationFields = 16;
  static constexpr int kOptionLists = 5;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  void PrepareActivation() override;
  LRESULT OnDataReady(WPARAM wParam, LPARAM lParam) override;
  void Fill(const tagTYVData& record) override;
  bool IsWatched(UINT code, int controlId) const override;
  bool HasChanged() const override;
  void SetOptions(CPJLSetOptions& options, tagTYVData& record) override;
  std::span<const NumberField> NumberFields() const override;

  afx_msg void OnOutputCheckOn();
  afx_msg void OnOutputCheckOff();
  DECLARE_MESSAGE_MAP()

 private:
  void StartOutputCheck(int item, bool on);
  void ShowOutputCheckResult();

  std::array<CAdjustEdit, kRegistrationFields> m_registration;
  CLimitEdit m_brandId;
  // What the framework exchanges with the controls on every activation but
  // the first: the numbers as typed, the lists' selections.
  std::array<int, kRegistrationFields + 3> m_numbers{};
  std::array<int, kOptionLists> m_lists{};
  int m_outputItem = -1;
  // The unit an "On" switched on and no "Off" has switched off yet.
  int m_unitOn = -1;
};
