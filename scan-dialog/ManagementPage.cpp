/*
 * Lets the user pick the scan's output folder, file-name prefix and file format, and writes each
 * choice straight into the settings returned by CurrentSettings. The page fills its controls from
 * those settings as it opens. After that, each edit is copied back when it loses focus, the format
 * when the list selection changes, and the folder as soon as the browse dialog returns an existing
 * folder.
 */
#include "ManagementPage.h"

#include "ScanSettings.h"
#include "Texts.h"
#include "res/resource.h"

#include <win/text.h>

#include <win/files.h>
#include <win/shell.h>

namespace mirvo {

BEGIN_MESSAGE_MAP(CManagementPage, CDialog)
ON_EN_KILLFOCUS(res::IDC_SCAN_TO_EDIT, OnKillfocusScanTo)
ON_EN_KILLFOCUS(res::IDC_PREFIX_EDIT, OnKillfocusPrefix)
ON_CBN_SELCHANGE(res::IDC_FORMAT_COMBO, OnSelchangeFormat)
ON_BN_CLICKED(res::IDC_BROWSE_BUTTON, OnBrowse)
END_MESSAGE_MAP()

BOOL CManagementPage::OnInitDialog() {
  CDialog::OnInitDialog();
  // Each label gets its text from the string table at run time, pair by pair.
  for (auto [id, text] : {std::pair{res::IDC_IMAGE_OPTION_FRAME, res::IDS_IMAGE_OPTION},
                          {res::IDC_SCAN_TO_LABEL, res::IDS_SCAN_TO},
                          {res::IDC_BROWSE_BUTTON, res::IDS_BROWSE},
                          {res::IDC_PREFIX_LABEL, res::IDS_FILE_PREFIX},
                          {res::IDC_FORMAT_LABEL, res::IDS_FORMAT}})
    SetDlgItemText(id, LoadText(text));
  // Subclassing lets m_editPrefix's filter (the CFilterEdit fields set below) see typed
  // characters, and lets the handlers read the controls through these members.
  m_editScanTo.SubclassDlgItem(res::IDC_SCAN_TO_EDIT, this);
  m_editPrefix.SubclassDlgItem(res::IDC_PREFIX_EDIT, this);
  m_cbFormat.SubclassDlgItem(res::IDC_FORMAT_COMBO, this);
  // Each entry keeps its format constant as item data, so the selection is matched and stored by
  // that value, not by list position or text.
  for (auto [text, type] : {std::pair{res::IDS_JPEG, kJpeg}, {res::IDS_TIFF, kTiff}, {res::IDS_PDF, kPdf}})
    m_cbFormat.SetItemData(m_cbFormat.AddString(LoadText(text)), static_cast<DWORD_PTR>(type));
  const tagScanSettings& s = CurrentSettings();
  m_editScanTo.SetWindowText(s.szScanTo);
  m_editPrefix.SetWindowText(s.szFilePrefix);
  // A stored type that no entry carries leaves nothing selected, and the first entry is then taken
  // below.
  for (int i = 0; i < m_cbFormat.GetCount(); ++i)
    if (static_cast<int>(m_cbFormat.GetItemData(i)) == s.nImageType) m_cbFormat.SetCurSel(i);
  if (m_cbFormat.GetCurSel() < 0 && m_cbFormat.GetCount() > 0) m_cbFormat.SetCurSel(0);
  m_editScanTo.SetLimitText(256);
  m_editPrefix.SetLimitText(kMaxPrefixLength);
  // The filter gets the same excluded characters and length that a prefix read from the UI INI is
  // checked against.
  m_editPrefix.m_strExclude = kPrefixExcluded;
  m_editPrefix.m_nMaxLen = kMaxPrefixLength;
  return TRUE;
}

// The edit is copied into the settings only when focus leaves it, so typing alone changes nothing;
// lstrcpynW cuts the text to the buffer and always terminates it.
void CManagementPage::OnKillfocusScanTo() {
  tagScanSettings& s = CurrentSettings();
  CString text;
  m_editScanTo.GetWindowText(text);
  lstrcpynW(s.szScanTo, text, static_cast<int>(std::size(s.szScanTo)));
}

void CManagementPage::OnKillfocusPrefix() {
  tagScanSettings& s = CurrentSettings();
  CString text;
  m_editPrefix.GetWindowText(text);
  lstrcpynW(s.szFilePrefix, text, static_cast<int>(std::size(s.szFilePrefix)));
}

void CManagementPage::OnSelchangeFormat() {
  const int selected = m_cbFormat.GetCurSel();
  // A negative index (no selection) leaves the stored type as it was.
  if (selected >= 0) CurrentSettings().nImageType = static_cast<int32_t>(m_cbFormat.GetItemData(selected));
}

void CManagementPage::OnBrowse() {
  const CString title = LoadText(res::IDS_SELECT_FOLDER);
  BROWSEINFOW info{};
  info.hwndOwner = m_hWnd;
  info.lpszTitle = title;
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info);
  // Null when the user cancels the browse dialog; nothing changes then.
  if (!chosen) return;
  wchar_t path[MAX_PATH] = {};
  const bool found = SHGetPathFromIDListW(chosen, path);
  // The item list is freed before the path checks, so no return below leaves it allocated.
  CoTaskMemFree(chosen);
  const DWORD attributes = found ? GetFileAttributesW(path) : INVALID_FILE_ATTRIBUTES;
  // A path is taken only if it exists now and is a folder; items without a file-system path
  // already fail SHGetPathFromIDListW.
  if (!found || path[0] == L'\0' || attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
    return;
  // Setting the edit's text does not pass through OnKillfocusScanTo, so the settings are written
  // here as well.
  m_editScanTo.SetWindowText(path);
  lstrcpynW(CurrentSettings().szScanTo, path, static_cast<int>(std::size(CurrentSettings().szScanTo)));
}

}  // namespace mirvo
