// The Options tab: output folder, file-name prefix and format of the next scan.
#pragma once

#include "Boundary.h"
#include "FilteredEdits.h"

namespace mirvo {

// What the prefix edit refuses, and its length; a prefix read from the UI INI
// passes the same rule.
constexpr wchar_t kPrefixExcluded[] = L"\\/:*?\"<>|";
constexpr int kMaxPrefixLength = 50;

class CManagementPage : public CGuarded<CDialog> {
 public:
  BOOL OnInitDialog() override;

 protected:
  afx_msg void OnKillfocusScanTo();
  afx_msg void OnKillfocusPrefix();
  afx_msg void OnSelchangeFormat();
  afx_msg void OnBrowse();
  DECLARE_MESSAGE_MAP()

 private:
  CEdit m_editScanTo;
  CFilterEdit m_editPrefix;
  CComboBox m_cbFormat;
};

}  // namespace mirvo
