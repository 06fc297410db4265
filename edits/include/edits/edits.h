// What the programs' filtering edit controls share: the clipboard's text as
// a paste takes it, the test of a number's characters, Enter leaving an edit,
// and the edit that refuses a set of characters.
#pragma once

#include <win/afxcmn.h>

namespace edits {

// At most `maxLength` characters of the clipboard's Unicode text; empty when
// it holds none or cannot be opened.
CString ClipboardText(int maxLength);
// Digits, at most one point, a minus sign only first.
bool IsNumberText(const CString& text);
// Enter in any keyboard message first hands the focus to the edit's parent,
// so that leaving the edit commits its value.
void EnterLeavesTheEdit(CWnd& edit, UINT message, WPARAM wParam);

// Refuses the characters of m_strExclude with a beep, typed or pasted; a
// paste is cut so that the text stays within m_nMaxLen characters.
class CFilterEdit : public CEdit {
 public:
  CString m_strExclude;
  int m_nMaxLen = 30000;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  afx_msg void OnChar(UINT ch, UINT repeat, UINT flags);
  void OnPaste();
  DECLARE_MESSAGE_MAP()
};

}  // namespace edits
