// The framework's open and save dialog object.
#include <platform/text.h>
#include <win/afxdlgs.h>
#include <win/text.h>

#include <algorithm>

CFileDialog::CFileDialog(BOOL openFileDialog, LPCWSTR defaultExtension, LPCWSTR fileName, DWORD flags, LPCWSTR filter,
                         CWnd* parent)
    : open_(openFileDialog), defaultExtension_(defaultExtension ? defaultExtension : L""), file_(MAX_PATH, L'\0') {
  // The initial name is copied into a MAX_PATH buffer and cut to fit it.
  if (fileName) lstrcpynW(file_.data(), fileName, static_cast<int>(file_.size()));
  if (filter) {
    filter_ = filter;
    // OPENFILENAME wants NUL-separated pairs. For example, "Text|*.txt|" becomes "Text\0*.txt\0",
    // and the string's own terminator ends the list.
    std::replace(filter_.begin(), filter_.end(), L'|', L'\0');
  }
  m_ofn.lStructSize = sizeof(m_ofn);
  m_ofn.hwndOwner = parent ? parent->m_hWnd : nullptr;
  m_ofn.lpstrFilter = filter ? filter_.c_str() : nullptr;
  m_ofn.nFilterIndex = 1;
  m_ofn.lpstrFile = file_.data();
  m_ofn.nMaxFile = static_cast<DWORD>(file_.size());
  m_ofn.lpstrDefExt = defaultExtension ? defaultExtension_.c_str() : nullptr;
  m_ofn.Flags = flags | OFN_EXPLORER;
}

INT_PTR CFileDialog::DoModal() {
  // Without an owner, the main window is used when there is one.
  if (!m_ofn.hwndOwner) {
    CWnd* main = AfxGetMainWnd();
    m_ofn.hwndOwner = main ? main->m_hWnd : nullptr;
  }
  // Both cancellation and failure return IDCANCEL.
  return (open_ ? GetOpenFileNameW(&m_ofn) : GetSaveFileNameW(&m_ofn)) ? IDOK : IDCANCEL;
}

CString CFileDialog::GetFileName() const { return CString(m_ofn.lpstrFile + m_ofn.nFileOffset); }

CString CFileDialog::GetFileExt() const {
  // nFileOffset, set by the dialog, marks where the name starts after the folder. For example,
  // "a.tar.gz" gives the extension "gz", and a name with no dot gives an empty string.
  const std::wstring name = m_ofn.lpstrFile + m_ofn.nFileOffset;
  const size_t dot = name.find_last_of(L'.');
  return dot == std::wstring::npos ? CString() : CString(name.substr(dot + 1));
}

CString CFileDialog::GetFileTitle() const {
  const std::wstring name = m_ofn.lpstrFile + m_ofn.nFileOffset;
  // With no dot, find_last_of gives npos, so the whole name is returned.
  return CString(name.substr(0, name.find_last_of(L'.')));
}
