/*
 * Reads the OEM INF copies in the inf subfolder of the Windows folder. ReadInfBytes loads one
 * file's bytes, and InfText turns them into text by their byte-order mark. ForEachOemInf gathers
 * every copy's name and text while the folder search runs, then hands each pair to the caller once
 * the search handle is closed.
 */
#include "OemInf.h"

#include "../CommonFunc.h"

#include <platform/ext.h>
#include <win/fileio.h>
#include <win/files.h>

#include <cstring>
#include <vector>

std::optional<std::string> ReadInfBytes(const CString& path) {
  HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  // GetFileSize answers only the low 32 bits. INVALID_FILE_SIZE is not refused here: it falls
  // through to an empty buffer and a read counted as failed below.
  const DWORD size = GetFileSize(file, nullptr);
  if (size != INVALID_FILE_SIZE && size > kMaxInfBytes) {
    TraceLine(L"%s is larger than an INF can be", path);
    CloseHandle(file);
    return std::nullopt;
  }
  std::string bytes(size == INVALID_FILE_SIZE ? 0 : size, '\0');
  DWORD read = 0;
  // An empty file counts as read without calling ReadFile; any other file must come back with
  // exactly size bytes.
  const bool whole =
      size != INVALID_FILE_SIZE && (size == 0 || (ReadFile(file, bytes.data(), size, &read, nullptr) && read == size));
  CloseHandle(file);
  if (!whole) return std::nullopt;
  return bytes;
}

CString InfText(const std::string& bytes) {
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    // The halving drops an odd byte after the mark, and a file holding only the mark gives an
    // empty text.
    std::vector<char16_t> units((bytes.size() - 2) / 2);
    if (!units.empty()) std::memcpy(units.data(), bytes.data() + 2, units.size() * sizeof(char16_t));
    return platform::ext::fromUtf16Field(units).c_str();
  }
  return FromAnsi(bytes);
}

void ForEachOemInf(const std::function<void(const CString& fileName, const CString& text)>& visit) {
  wchar_t windows[MAX_PATH] = {};
  const UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
  // A zero length is a failure and a length of MAX_PATH or more means the path did not fit, so in
  // either case no folder is searched.
  if (length == 0 || length >= MAX_PATH) return;
  const CString folder = CString(windows) + L"\\inf\\";
  WIN32_FIND_DATAW entry{};
  HANDLE find = FindFirstFileW(folder + L"oem*.inf", &entry);
  if (find == INVALID_HANDLE_VALUE) return;
  std::vector<std::pair<CString, CString>> found;
  do {
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    // A file that ReadInfBytes cannot read is left out without a trace, and its name never reaches
    // the visitor.
    if (const auto bytes = ReadInfBytes(folder + entry.cFileName)) found.emplace_back(entry.cFileName, InfText(*bytes));
  } while (FindNextFileW(find, &entry));
  FindClose(find);
  // Visited after the search has ended, so that a visit may delete the file.
  for (const auto& [name, text] : found) visit(name, text);
}
