// The "Network 3" page: the device's two e-mail alerts, each a display name,
// an address and the six conditions on which the device mails it.
#pragma once

#include <ConfigPage.h>

#include <LimitEdit.h>

#include <array>

class CNetwork3 : public CConfigPage {
 public:
  CNetwork3();

  static constexpr int kAlerts = 2;
  static constexpr int kConditions = 6;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  void PrepareActivation() override;
  // Every change of a watched control re-runs the change test, also while
  // the data is being shown.
  bool Watching() const override { return true; }
  void Fill(const tagTYVData& record) override;
  bool IsWatched(UINT code, int controlId) const override;
  bool HasChanged() const override;
  bool CheckInput() override;
  void SetOptions(CPJLSetOptions& options, tagTYVData& record) override;

 private:
  std::array<CLimitEdit, 2 * kAlerts> m_edits;  // name 1, address 1, name 2, address 2
  std::array<CString, kAlerts> m_names;
  std::array<CString, kAlerts> m_addresses;
  std::array<std::array<int, kConditions>, kAlerts> m_conditions{};
};
