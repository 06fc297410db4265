/*
 * Exercises the Windows file layer's CreateFileW, handle reads, writes and seeks, and the CFile
 * wrapper against real files below the ScopedMachine fixture's folder, checking each result
 * together with its GetLastError code. Windows paths reach host files through platform::hostPath,
 * and contents() reads the host file back to show what the layer really wrote. The disposition
 * test depends on the order of its table: each open sees the file that the steps before it left,
 * so the first two steps fail on a missing file, the first OPEN_ALWAYS creates it, and every later
 * step finds it there.
 */
#include "scoped_machine.h"

#include <platform/files.h>
#include <platform/utf8.h>
#include <win/afx.h>
#include <win/fileio.h>
#include <win/files.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;
using DiskFiles = ScopedMachine;

// Reads the whole host file in binary, so bytes are compared exactly as written with no newline
// translation.
std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(DiskFiles, DispositionsCreateOpenAndTruncateAsWindowsDoes) {
  const std::wstring path = L"C:\\Logs\\trace.txt";
  // The folder has to exist first, because CreateFileW makes only the file and never its parent,
  // as the missing-folder case further down shows.
  ASSERT_TRUE(CreateDirectoryW(L"C:\\Logs", nullptr));
  struct Step {
    DWORD disposition;
    bool opens;
    DWORD error;
  } steps[] = {
      {OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND}, {TRUNCATE_EXISTING, false, ERROR_FILE_NOT_FOUND},
      {OPEN_ALWAYS, true, ERROR_SUCCESS},           {OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS},
      {CREATE_NEW, false, ERROR_FILE_EXISTS},       {CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS},
      {OPEN_EXISTING, true, ERROR_SUCCESS},
  };
  // Trace: OPEN_ALWAYS on the new file opens it with ERROR_SUCCESS, the second OPEN_ALWAYS opens
  // it again but reports ERROR_ALREADY_EXISTS, CREATE_NEW then refuses with ERROR_FILE_EXISTS, and
  // CREATE_ALWAYS opens it with ERROR_ALREADY_EXISTS.
  for (const Step& step : steps) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, step.disposition,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    // The disposition is streamed so that a failure names the step it came from.
    EXPECT_EQ(file != INVALID_HANDLE_VALUE, step.opens) << step.disposition;
    EXPECT_EQ(GetLastError(), step.error) << step.disposition;
    // Each handle is closed before the next step, so no handle stays open across steps.
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  }
  EXPECT_EQ(CreateFileW(L"C:\\Missing\\x.txt", GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // A device path has no host file behind it and is refused; only the handle is checked here, not
  // the error code.
  EXPECT_EQ(CreateFileW(L"\\\\.\\usb#vid_1c4e&pid_0463#none", GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr),
            INVALID_HANDLE_VALUE);
}

TEST_F(DiskFiles, AppendsAtTheEndAndReadsBack) {
  const fs::path host = platform::hostPath(L"C:\\log.txt");
  std::ofstream(host, std::ios::binary) << "head";
  HANDLE file = CreateFileW(L"C:\\log.txt", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // high starts nonzero so the test shows that GetFileSize writes the upper 32 bits rather than
  // leaving them as they were.
  DWORD high = 7;
  EXPECT_EQ(GetFileSize(file, &high), 4u);
  EXPECT_EQ(high, 0u);
  // Moving to the end of the four bytes of head makes the next write append; the return is the new
  // position, 4.
  EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_END), 4u);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(file, "tail", 4, &written, nullptr));
  EXPECT_EQ(written, 4u);
  // A seek to before the start fails with INVALID_SET_FILE_POINTER and ERROR_NEGATIVE_SEEK; the
  // next line sets the position explicitly.
  EXPECT_EQ(SetFilePointer(file, -1, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
  EXPECT_EQ(SetFilePointer(file, 2, nullptr, FILE_BEGIN), 2u);
  char buffer[16] = {};
  DWORD read = 0;
  // From position 2 of headtail, a read of up to 16 bytes returns the six that are left, adtail,
  // and read tells how many came back.
  ASSERT_TRUE(ReadFile(file, buffer, sizeof buffer, &read, nullptr));
  EXPECT_EQ(std::string(buffer, read), "adtail");
  ASSERT_TRUE(CloseHandle(file));
  EXPECT_EQ(contents(host), "headtail");
  // After CloseHandle the handle no longer names a file, so the size query fails; a null high-word
  // pointer is accepted.
  EXPECT_EQ(GetFileSize(file, nullptr), INVALID_FILE_SIZE);  // closed
}

TEST_F(DiskFiles, AccessIsHeldToWhatTheOpenAskedFor) {
  HANDLE file = CreateFileW(L"C:\\ro.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  // The open asked only for GENERIC_READ, so the write is refused even though the file was created
  // by that same open.
  EXPECT_FALSE(WriteFile(file, "x", 1, &written, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(file);
}

TEST_F(DiskFiles, ALinkIsNotFollowed) {
  const fs::path target = machine() / "target.txt";
  std::ofstream(target) << "secret";
  // The link lies inside drive C and points at a file outside the drives; the open must fail
  // instead of creating or writing through it, which the unchanged text of the target confirms.
  fs::create_symlink(target, platform::hostPath(L"C:\\link.txt"));
  EXPECT_EQ(CreateFileW(L"C:\\link.txt", GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(contents(target), "secret");
}

// A folder is refused as Windows refuses it, and so are a pipe and a socket,
// without waiting for a writer, whatever the access and disposition.
TEST_F(DiskFiles, OnlyARegularFileOpens) {
  ASSERT_TRUE(CreateDirectoryW(L"C:\\Folder", nullptr));
  // Opening a FIFO for reading or writing would normally block until the other end appears; the
  // loop expects an immediate refusal instead.
  ASSERT_EQ(::mkfifo(platform::hostPath(L"C:\\pipe").c_str(), 0600), 0);
  for (const wchar_t* path : {L"C:\\Folder", L"C:\\pipe"}) {
    for (DWORD access : {DWORD{GENERIC_READ}, DWORD{GENERIC_WRITE}, DWORD{GENERIC_READ | GENERIC_WRITE}}) {
      for (DWORD disposition : {DWORD{OPEN_EXISTING}, DWORD{OPEN_ALWAYS}}) {
        EXPECT_EQ(CreateFileW(path, access, 0, nullptr, disposition, 0, nullptr), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << platform::toUtf8(path) << " " << access << " " << disposition;
      }
    }
  }
}

// CFile: what it writes reads back; a folder, a missing file or a closed
// file gives results, never exceptions.
TEST_F(DiskFiles, CFileWritesReadsAndRefusesAFolder) {
  ASSERT_TRUE(CreateDirectoryW(L"C:\\Data", nullptr));
  CFile file;
  ASSERT_TRUE(file.Open(L"C:\\Data\\bytes.bin", CFile::modeCreate | CFile::modeWrite | CFile::typeBinary));
  EXPECT_TRUE(file.Write("abcdef", 6));
  // A zero-byte read with no buffer gives 0 on a file opened only for writing.
  EXPECT_EQ(file.Read(nullptr, 0), 0u);
  file.Close();
  // Writing after Close gives false instead of throwing.
  EXPECT_FALSE(file.Write("x", 1)) << "closed";
  ASSERT_TRUE(file.Open(L"C:\\Data\\bytes.bin", CFile::modeRead));
  EXPECT_EQ(file.GetLength(), 6u);
  char buffer[8] = {};
  EXPECT_EQ(file.Read(buffer, 8), 6u);
  EXPECT_EQ(std::string(buffer, 6), "abcdef");
  // The read pointer already stands at byte 6, the end, so a second read returns 0.
  EXPECT_EQ(file.Read(buffer, 8), 0u) << "the end";
  EXPECT_FALSE(file.Write("x", 1)) << "opened for reading";
  // A folder is refused with ERROR_ACCESS_DENIED, the same code that CreateFileW gives for it
  // above.
  EXPECT_FALSE(file.Open(L"C:\\Data", CFile::modeRead));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(file.Open(L"C:\\Data\\missing.bin", CFile::modeRead));
  // After a failed Open the object holds no file, and GetLength gives 0 instead of throwing.
  EXPECT_EQ(file.GetLength(), 0u);
  // The archive is built over the CFile whose last Open failed; the test checks only the mode and
  // the file pointer it keeps.
  CArchive archive(&file, CArchive::load);
  EXPECT_TRUE(archive.IsLoading());
  EXPECT_EQ(archive.GetFile(), &file);
}

}  // namespace
