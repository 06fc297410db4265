// CFile over the layer's disk-file handles.
#include <win/afx.h>
#include <win/fileio.h>

BOOL CFile::Open(LPCWSTR path, UINT flags) {
  // Closes any handle still open first, so reopening the same object never keeps the old one.
  Close();
  // The low two bits choose access: modeWrite writes only, modeReadWrite both, any other value
  // reads only.
  const UINT mode = flags & 0x3;
  const DWORD access = mode == modeWrite       ? GENERIC_WRITE
                       : mode == modeReadWrite ? GENERIC_READ | GENERIC_WRITE
                                               : GENERIC_READ;
  // Without modeCreate the file must already exist; with it, an existing one is emptied.
  const DWORD disposition = (flags & modeCreate) ? CREATE_ALWAYS : OPEN_EXISTING;
  m_hFile = CreateFileW(path, access, FILE_SHARE_READ, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  return m_hFile != INVALID_HANDLE_VALUE;
}

UINT CFile::Read(void* buffer, UINT count) {
  DWORD read = 0;
  // Returns 0 alike at end of file, on failure and when nothing is open.
  return m_hFile != INVALID_HANDLE_VALUE && ReadFile(m_hFile, buffer, count, &read, nullptr) ? read : 0;
}

BOOL CFile::Write(const void* buffer, UINT count) {
  DWORD written = 0;
  return m_hFile != INVALID_HANDLE_VALUE && WriteFile(m_hFile, buffer, count, &written, nullptr) && written == count;
}

ULONGLONG CFile::GetLength() const {
  if (m_hFile == INVALID_HANDLE_VALUE) return 0;
  DWORD high = 0;
  const DWORD low = GetFileSize(m_hFile, &high);
  // INVALID_FILE_SIZE in the low word can be a real size, so it means failure only with a last
  // error set.
  return low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS ? 0 : (ULONGLONG{high} << 32 | low);
}

void CFile::Close() {
  if (m_hFile != INVALID_HANDLE_VALUE) CloseHandle(m_hFile);
  m_hFile = INVALID_HANDLE_VALUE;
}
