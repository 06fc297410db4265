// The framework's property sheets: a modal sheet of pages behind a tab
// control ("SysTabControl32"), with the OK, Cancel, Apply and Help buttons.
//
// The order of calls is the one of Windows' property sheets:
// - opening: the sheet's OnInitDialog makes the tabs (a page's tab text is
//   its template's caption) and activates the start page; a page's window is
//   made when it is first shown (its OnInitDialog loads its data), then its
//   OnSetActive runs; OnSetActive refreshes the controls from the members on
//   every activation but the first;
// - changing pages (the user's tab choice, SetActivePage): OnKillActive of the
//   shown page (which saves its data; FALSE keeps the page), then OnSetActive
//   of the new one, which is then shown;
// - OK and Apply: OnKillActive of the shown page, then OnApply of every page
//   that has a window, in page order, until one refuses; OK then closes the
//   sheet (IDOK); an Apply that all accept clears the modified marks and
//   activates the shown page again, a refused one leaves it deactivated;
// - Cancel (and the close box, WM_CLOSE, Escape): OnQueryCancel of the shown
//   page (FALSE keeps the sheet open), then OnReset of every page that has a
//   window; the sheet closes with IDCANCEL;
// - Help: the command IDHELP goes to the sheet's message map.
#pragma once

#include <win/afxwin.h>
#include <win/shell.h>

#include <vector>

constexpr int ID_APPLY_NOW = 0x3021;
constexpr int AFX_IDC_TAB_CONTROL = 0x3020;

class CPropertySheet;

class CPropertyPage : public CDialog {
 public:
  explicit CPropertyPage(UINT templateId, UINT captionId = 0);

  virtual BOOL OnSetActive();
  virtual BOOL OnKillActive();
  // Calls OnOK and accepts.
  virtual BOOL OnApply();
  // Calls OnCancel.
  virtual void OnReset();
  virtual BOOL OnQueryCancel();
  // A page's OK and Cancel do nothing by default (the sheet ends itself).
  void OnOK() override;
  void OnCancel() override;

  // The modified mark, which enables the sheet's Apply button.
  void SetModified(BOOL changed = TRUE);
  void CancelToClose();
  // The tab text: the caption string when one was given, else the template's.
  CString GetCaption() const;
  // The sheet's own keys (Ctrl+Tab, Ctrl+Page Down...) go to the sheet first.
  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  BOOL m_bFirstSetActive = TRUE;

 private:
  friend class CPropertySheet;
  UINT captionId_ = 0;
  CPropertySheet* sheet_ = nullptr;
  bool modified_ = false;
};

class CPropertySheet : public CWnd {
 public:
  explicit CPropertySheet(UINT captionId, CWnd* parent = nullptr, UINT selectPage = 0);
  explicit CPropertySheet(LPCWSTR caption, CWnd* parent = nullptr, UINT selectPage = 0);

  void AddPage(CPropertyPage* page);
  void RemovePage(CPropertyPage* page);
  void RemovePage(int index);
  int GetPageCount() const { return static_cast<int>(pages_.size()); }
  CPropertyPage* GetPage(int index) const;
  int GetPageIndex(const CPropertyPage* page) const;
  CPropertyPage* GetActivePage() const;
  int GetActiveIndex() const { return active_; }
  BOOL SetActivePage(int index);
  BOOL SetActivePage(CPropertyPage* page) { return SetActivePage(GetPageIndex(page)); }
  void SetTitle(LPCWSTR title);
  CWnd* GetTabControl() const { return GetDlgItem(AFX_IDC_TAB_CONTROL); }

  // Runs the sheet modally (owned, as a dialog, by the parent or else the
  // main window, which is disabled meanwhile): IDOK or IDCANCEL.
  virtual INT_PTR DoModal();
  virtual BOOL OnInitDialog();
  void EndDialog(int result);
  BOOL PreTranslateMessage(MSG* msg) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  CWnd* m_pParentWnd = nullptr;

 protected:
  static const AFX_MSGMAP* GetThisMessageMap();
  const AFX_MSGMAP* GetMessageMap() const override;
  LRESULT HandleInitDialog(WPARAM wParam, LPARAM lParam);
  afx_msg void OnSheetOK();
  afx_msg void OnSheetCancel();
  afx_msg void OnSheetApply();

 private:
  friend class CPropertyPage;
  bool TranslateSheetKey(const MSG* msg);
  bool Deactivate();
  void Activate(int index);
  bool ApplyAll();
  void UpdateApplyButton();

  CString caption_;
  UINT captionId_ = 0;
  UINT startPage_ = 0;
  std::vector<CPropertyPage*> pages_;
  int active_ = -1;
  RECT pageArea_{};
};

// The open and save dialogs (GetOpenFileNameW/GetSaveFileNameW). The filter is
// the framework's: pairs of "name|pattern|", ending with "||".
class CFileDialog : public CCmdTarget {
 public:
  explicit CFileDialog(BOOL openFileDialog, LPCWSTR defaultExtension = nullptr, LPCWSTR fileName = nullptr,
                       DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCWSTR filter = nullptr,
                       CWnd* parent = nullptr);
  CFileDialog(const CFileDialog&) = delete;
  CFileDialog& operator=(const CFileDialog&) = delete;

  // IDOK or IDCANCEL.
  virtual INT_PTR DoModal();
  CString GetPathName() const { return CString(file_.data()); }
  CString GetFileName() const;
  CString GetFileExt() const;
  CString GetFileTitle() const;

  OPENFILENAMEW m_ofn{};

 private:
  BOOL open_;
  std::wstring defaultExtension_;
  std::wstring filter_;
  std::vector<wchar_t> file_;
};
