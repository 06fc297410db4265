// What the programs' filtering edit controls share: the clipboard's text as
// a paste takes it, the test of a number's characters, Enter leaving an edit,
// the steps of typing and pasting into a number edit, and the edit that
// refuses a set of characters.
#pragma once

#include <win/afxcmn.h>

#include <optional>

namespace edits {

// At most `maxLength` characters of the clipboard's Unicode text; empty when
// it holds none or cannot be opened.
CString ClipboardText(int maxLength);
// Digits, at most one point, a minus sign only first.
bool IsNumberText(const CString& text);
// Enter in any keyboard message first hands the focus to the edit's parent,
// so that leaving the edit commits its value.
void EnterLeavesTheEdit(CWnd& edit, UINT message, WPARAM wParam);

// A key typed into a number edit, after the steps both number edits take
// before their own rules: `candidate` is the text with the key in place (for
// a backspace the character 8 itself, so that the number ends at the caret),
// `value` the number it reads as, `decimals` the characters after its point.
struct NumberKey {
  CString candidate;
  double value = 0;
  int decimals = 0;
};
// Drops without a sound a key other than a digit, the point, a minus sign
// (only when `minimum` is below 0) and a backspace; removes a selection at
// once (for a backspace that is all); drops without a sound a candidate with
// two points, two minus signs or a minus sign not first. Empty when the key
// is done with.
std::optional<NumberKey> TakeNumberKey(CEdit& edit, UINT ch, double minimum);
// A number edit's paste: at most 64 characters of number text replace the
// selection when the whole is a number from `minimum` to `maximum`, with the
// caret at its end; anything else beeps and leaves the edit as it was.
void PasteNumber(CEdit& edit, double minimum, double maximum);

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
