/*
 * Keeps a last-error code for each thread and turns a code into its Windows wording. GetLastError
 * and SetLastError read and write a thread_local, so a thread sees only the failures it recorded
 * itself. FormatMessageW looks the code up in the fixed table and writes the text, followed by
 * CRLF and a terminator, into the caller's buffer; when it fails, it returns 0 and records why
 * through SetLastError. errorText wraps it with a 512-character buffer and a numeric fallback, and
 * isReadFailure sorts codes into real failures and "nothing there".
 */
#include <platform/ext.h>
#include <win/base.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>

namespace {
// Each new thread starts at ERROR_SUCCESS, whatever other threads have set.
thread_local DWORD lastError = ERROR_SUCCESS;

// The texts of the codes the layer reports, as Windows words them.
constexpr std::array<std::pair<DWORD, std::wstring_view>, 29> kErrorTexts{{
    {0, L"The operation completed successfully."},
    {1, L"Incorrect function."},
    {2, L"The system cannot find the file specified."},
    {3, L"The system cannot find the path specified."},
    {4, L"The system cannot open the file."},
    {5, L"Access is denied."},
    {6, L"The handle is invalid."},
    {8, L"Not enough memory resources are available to process this command."},
    {13, L"The data is invalid."},
    {31, L"A device attached to the system is not functioning."},
    {32, L"The process cannot access the file because it is being used by another process."},
    {33, L"The process cannot access the file because another process has locked a portion of the file."},
    {50, L"The request is not supported."},
    {87, L"The parameter is incorrect."},
    {112, L"There is not enough space on the disk."},
    {123, L"The filename, directory name, or volume label syntax is incorrect."},
    {183, L"Cannot create a file when that file already exists."},
    {223, L"The file size exceeds the limit allowed and cannot be saved."},
    {1009, L"The configuration registry database is corrupt."},
    {1010, L"The configuration registry key is invalid."},
    {1016, L"An I/O operation initiated by the registry failed unrecoverably."},
    {1018, L"Illegal operation attempted on a registry key that has been marked for deletion."},
    {1168, L"Element not found."},
    {1460, L"This operation returned because the timeout period expired."},
    {1796, L"The specified port is unknown."},
    {1797, L"The printer driver is unknown."},
    {1801, L"The printer name is invalid."},
    {1802, L"The printer already exists."},
    {3001, L"The specified printer driver is currently in use."},
}};
}  // namespace

DWORD GetLastError() { return lastError; }
void SetLastError(DWORD error) { lastError = error; }

DWORD FormatMessageW(DWORD flags, const void*, DWORD messageId, DWORD, LPWSTR buffer, DWORD size, void*) {
  // Only a system-message lookup is accepted, with or without FORMAT_MESSAGE_IGNORE_INSERTS; the
  // source, language and argument parameters are never read.
  if ((flags & ~FORMAT_MESSAGE_IGNORE_INSERTS) != FORMAT_MESSAGE_FROM_SYSTEM || !buffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const auto* found =
      std::find_if(kErrorTexts.begin(), kErrorTexts.end(), [&](const auto& entry) { return entry.first == messageId; });
  if (found == kErrorTexts.end()) {
    SetLastError(ERROR_MR_MID_NOT_FOUND);
    return 0;
  }
  const std::wstring text = std::wstring(found->second) + L"\r\n";
  // `size` counts wide characters including the terminator: "Access is denied." plus CRLF is 19
  // characters, so it needs a size of at least 20.
  if (text.size() >= size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::copy(text.begin(), text.end(), buffer);
  buffer[text.size()] = 0;
  // The count returned leaves out the terminator.
  return static_cast<DWORD>(text.size());
}

namespace platform::ext {

std::wstring errorText(DWORD error) {
  std::array<wchar_t, 512> text{};
  const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                      text.data(), static_cast<DWORD>(text.size()), nullptr);
  // A code missing from the table, such as 9999, becomes "Error 9999.".
  if (length == 0) return L"Error " + std::to_wstring(error) + L".";
  // The CRLF that FormatMessageW appends is stripped next, so callers get bare text.
  std::wstring result(text.data(), length);
  while (!result.empty() && (result.back() == L'\n' || result.back() == L'\r')) result.pop_back();
  return result;
}

bool isReadFailure(std::uint32_t lastError) {
  // A missing file or path counts as no failure, just as success does.
  return lastError != ERROR_SUCCESS && lastError != ERROR_FILE_NOT_FOUND && lastError != ERROR_PATH_NOT_FOUND;
}

}  // namespace platform::ext
