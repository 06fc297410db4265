// What every window of the wizard shares: the four files of the current
// call, the texts of the driver's UI-text INI by number, the job settings of
// the ticket, message boxes and help.
#pragma once

#include <win/afxwin.h>

#include <string>

struct WizardFiles {
  std::wstring m_strTicketFile;
  std::wstring m_strTextFile;
  std::wstring m_strAddressBookFile;
  std::wstring m_strHelpFile;
};
// The files of the current call of mydll.
WizardFiles& Files();

// The visual-styles library, loaded with the wizard; null without it.
extern HMODULE g_hUxTheme;

// Text `number` of the UI-text INI; a missing or empty text shows a warning
// and gives "".
CString GetUIText(int number);
// A key of the ticket's [JOB]; the same warning when it is missing or empty.
CString GetJobString(const wchar_t* key);
int GetLocalDebugSwitch();
void ShowHelpTopic(const wchar_t* topic);

// The texts of the job's paper size, orientation and fax resolution.
int PaperSizeTextNumber(int paperSize);
int OrientationTextNumber(int orientation);
int FaxQualityTextNumber(int quality);
// A paper text with each "\042" turned into a double quote.
CString PaperText(int paperSize);

// The wizard's error box (text 10106 as caption) and question box (10107):
// the text followed by four line feeds.
void ShowError(HWND owner, int textNumber);
int AskQuestion(HWND owner, const CString& text);

// The honorific entries of the cover-sheet editor, by position.
int HonorificTextNumber(int position);

// Ctrl+Tab, which turns the recipients dialog's tabs wherever the focus is.
inline bool IsCtrlTab(const MSG* msg) {
  return msg->message == WM_KEYDOWN && msg->wParam == VK_TAB && GetKeyState(VK_CONTROL) < 0;
}

// What the tabs ask of the recipients dialog (sent, never posted).
constexpr UINT WM_FAX_SHOW_ADDED = WM_USER + 1;  // 1025: show the book entry just added; 1 shown
constexpr UINT WM_FAX_ADD_TYPED = WM_USER + 2;   // 1026: add the typed number; 1 added
constexpr UINT WM_FAX_SAVE_TYPED = WM_USER + 3;  // 1027: keep the typed number as a contact
constexpr UINT WM_FAX_EDIT_COVER = WM_USER + 4;  // 1028: edit the cover sheet
