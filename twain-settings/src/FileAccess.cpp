/*
 * Whole-file read, replace and append over Win32 file handles, each held by a unique_ptr whose
 * deleter closes it, so every return path closes the file. Open turns an empty path or a failed
 * CreateFileW into a null handle, and each caller answers that as failure.
 */
#include "FileAccess.h"

#include <platform/ext.h>
#include <win/fileio.h>

#include <algorithm>
#include <memory>

namespace quorra {

namespace {

struct HandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using FileHandle = std::unique_ptr<void, HandleCloser>;

FileHandle Open(const std::wstring& path, DWORD access, DWORD disposition) {
  if (path.empty()) return nullptr;
  HANDLE handle =
      CreateFileW(path.c_str(), access, FILE_SHARE_READ, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  return FileHandle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

bool WriteAll(HANDLE file, const void* bytes, size_t size) {
  DWORD written = 0;
  // An empty write succeeds without calling WriteFile, and a write that stores fewer bytes than
  // asked counts as a failure.
  return size == 0 || (WriteFile(file, bytes, static_cast<DWORD>(size), &written, nullptr) && written == size);
}

}  // namespace

std::optional<std::vector<uint8_t>> ReadFileBytes(const std::wstring& path, size_t maxBytes) {
  const FileHandle file = Open(path, GENERIC_READ, OPEN_EXISTING);
  if (!file) return std::nullopt;
  DWORD high = 0;
  const DWORD low = GetFileSize(file.get(), &high);
  // INVALID_FILE_SIZE is also a valid low half of a large file, so only a set last error marks the
  // failure.
  if (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) return std::nullopt;
  const uint64_t size = uint64_t{high} << 32 | low;
  // The buffer is capped by maxBytes and by UINT32_MAX, since ReadFile takes a DWORD count. A
  // 10-byte file with maxBytes 4 gets a 4-byte buffer.
  std::vector<uint8_t> bytes(static_cast<size_t>(std::min<uint64_t>({size, maxBytes, UINT32_MAX})));
  DWORD read = 0;
  if (!ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr)) return std::nullopt;
  // A short read shrinks the result to the bytes actually read.
  bytes.resize(read);
  return bytes;
}

bool WriteFileBytes(const std::wstring& path, const std::vector<uint8_t>& bytes) {
  return !path.empty() &&
         platform::ext::replaceFileContent(path, {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

bool AppendFileBytes(const std::wstring& path, const std::string& header, const std::string& bytes) {
  const FileHandle file = Open(path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
  if (!file) return false;
  // The header goes only into a new or empty file, so it appears once, at the start.
  const bool empty = GetFileSize(file.get(), nullptr) == 0;
  const std::string text = empty ? header + bytes : bytes;
  return SetFilePointer(file.get(), 0, nullptr, FILE_END) != INVALID_SET_FILE_POINTER &&
         WriteAll(file.get(), text.data(), text.size());
}

}  // namespace quorra
