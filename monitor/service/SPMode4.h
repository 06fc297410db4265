// "SP Mode 4": the twelve texts with which the device reaches the @Corvane
// remote service, and the three remote-service actions.
#pragma once

#include "RemoteServicePage.h"

#include <LimitEdit.h>

#include <array>

class CSPMode4 : public CRemoteServicePage {
 public:
  CSPMode4();

  static constexpr int kTexts = 12;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  void PrepareActivation() override;
  void Fill(const tagTYVData& record) override;
  bool IsWatched(UINT code, int controlId) const override;
  bool HasChanged() const override;
  void SetOptions(CPJLSetOptions& options, tagTYVData& record) override;
  DECLARE_MESSAGE_MAP()

 private:
  std::array<CLimitEdit, kTexts> m_edits;
  std::array<CString, kTexts> m_texts;
};
