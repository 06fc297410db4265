// The cover-sheet editor: whether the job gets a cover sheet, and its texts,
// picture and template.
#pragma once

#include "JobTicket.h"

#include "Guard.h"

#include <win/afxwin.h>

class CCover : public CGuarded<CDialog> {
 public:
  explicit CCover(CWnd* parent = nullptr);
  // The settings shown when the editor opens, and those it leaves after OK.
  void Take(const CoverPageSettings& cover) { m_Cover = cover; }
  void Give(CoverPageSettings& cover) const { cover = m_Cover; }

  BOOL OnInitDialog() override;
  void OnOK() override;

  CoverPageSettings m_Cover;
  CString m_strHonorific;

 protected:
  afx_msg void OnPreview();
  afx_msg void OnClearAll();
  afx_msg void OnBrowse();
  DECLARE_MESSAGE_MAP()

 private:
  // The controls from the settings, and what the controls show now.
  void ShowSettings();
  CoverPageSettings ControlSettings() const;
  CComboBox m_Honorific, m_Template;
};

// A comment as the ticket keeps it (each line break as two U+0001) and as the
// edit shows it (CR LF).
std::wstring CommentForTicket(std::wstring text);
std::wstring CommentForEdit(std::wstring text);
