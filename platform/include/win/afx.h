// MFC's binary files and archives, as far as the programs serialize objects:
// a disk file through the layer's handles (win/fileio.h: anything but a
// regular file is refused, as a folder is), and an archive that hands its
// file to an object's Serialize. Failures are results, never exceptions (MFC
// throws a CFileException): Open answers FALSE, Read the bytes it got (0 at
// the end or on a failure), Write whether every byte went.
#pragma once

#include <win/base.h>

class CFile {
 public:
  enum OpenFlags : UINT {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    modeCreate = 0x1000,  // creates the file, or truncates it
    typeBinary = 0x8000,
  };

  CFile() = default;
  ~CFile() { Close(); }
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  BOOL Open(LPCWSTR path, UINT flags);
  UINT Read(void* buffer, UINT count);
  BOOL Write(const void* buffer, UINT count);
  ULONGLONG GetLength() const;
  void Close();

  HANDLE m_hFile = INVALID_HANDLE_VALUE;
};

// The archive keeps no buffer of its own: its objects read and write its
// file directly, so Flush and Close have nothing to do.
class CArchive {
 public:
  enum Mode : UINT { store = 0, load = 1 };

  CArchive(CFile* file, UINT mode) : file_(file), mode_(mode) {}
  BOOL IsLoading() const { return (mode_ & load) != 0; }
  BOOL IsStoring() const { return !IsLoading(); }
  CFile* GetFile() const { return file_; }
  void Flush() {}
  void Close() {}

 private:
  CFile* file_;
  UINT mode_;
};
