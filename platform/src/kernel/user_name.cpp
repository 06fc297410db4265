/*
 * GetUserNameW returns the effective user's login name from the password database, converted from
 * UTF-8. It follows the Windows size protocol: the needed size, including the terminator, is
 * written back when the buffer is missing or too small.
 */
#include <platform/utf8.h>
#include <win/kernel.h>

#include <pwd.h>
#include <unistd.h>

#include <string>
#include <vector>

BOOL GetUserNameW(LPWSTR buffer, LPDWORD size) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<char> record(16384);
  passwd entry{};
  passwd* found = nullptr;
  // A lookup error, including a record larger than the scratch buffer, is reported the same as a
  // user with no entry.
  if (::getpwuid_r(::geteuid(), &entry, record.data(), record.size(), &found) != 0 || !found) {
    SetLastError(ERROR_NONE_MAPPED);
    return FALSE;
  }
  const std::wstring name = platform::fromUtf8(found->pw_name);
  // A 5-character name needs 6, counting the terminating null.
  const DWORD needed = static_cast<DWORD>(name.size() + 1);
  if (!buffer || *size < needed) {
    *size = needed;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  name.copy(buffer, name.size());
  buffer[name.size()] = L'\0';
  *size = needed;
  return TRUE;
}
