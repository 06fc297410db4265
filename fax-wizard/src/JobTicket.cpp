#include "JobTicket.h"

#include <platform/ext.h>
#include <win/fileio.h>
#include <win/files.h>
#include <win/locale.h>
#include <win/profile.h>
#include <win/text.h>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace {

constexpr wchar_t kCoverSection[] = L"CoverPage";
constexpr DWORD kCoverValueBuffer = 600;

// The sender's keys of Cover.ini (the ticket's "%FC"... hold the labels).
const std::array<std::pair<const wchar_t*, std::wstring CoverPageSettings::*>, 6> kCoverIniKeys = {{
    {L"%FC", &CoverPageSettings::m_strFromCompany},
    {L"%FD", &CoverPageSettings::m_strFromDepartment},
    {L"%FN", &CoverPageSettings::m_strFromName},
    {L"%FP", &CoverPageSettings::m_strFromPhone},
    {L"%FF", &CoverPageSettings::m_strFromFax},
    {L"%B", &CoverPageSettings::m_strBitmapFile},
}};

bool EndsWithNoCase(const std::wstring& text, std::wstring_view end) {
  return text.size() >= end.size() && lstrcmpiW(text.c_str() + text.size() - end.size(), end.data()) == 0;
}

// A value of Cover.ini, however long: the wizard writes back what it read,
// so a value cut here would be lost (the picture's path has no limit). A read
// that could not read the file keeps its error in `unread`.
std::wstring ReadCoverValue(const wchar_t* key, const std::wstring& file, DWORD& unread) {
  if (file.empty()) return L"";  // no folder for it: nothing read
  // A value lies within the file's 4 MB, so the buffer stops growing there.
  std::wstring value(kCoverValueBuffer, L'\0');
  for (;;) {
    const DWORD read = GetPrivateProfileStringW(kCoverSection, key, nullptr, value.data(),
                                                static_cast<DWORD>(value.size()), file.c_str());
    if (read + 1 < value.size()) {
      value.resize(read);
      break;
    }
    value.resize(value.size() * 2);  // cut (the answer is size - 1): again with room
  }
  if (unread == ERROR_SUCCESS && platform::ext::isReadFailure(GetLastError())) unread = GetLastError();
  return value;
}

constexpr char kByteOrderMark[] = "\xFF\xFE";

// Whether the file begins with the mark; nullopt, with the last error, when
// it is there but could not be read.
std::optional<bool> HasByteOrderMark(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    if (platform::ext::isReadFailure(GetLastError())) return std::nullopt;
    return false;
  }
  char head[2] = {};
  DWORD read = 0;
  const bool readable = ReadFile(file, head, 2, &read, nullptr);
  const DWORD error = GetLastError();
  CloseHandle(file);
  if (!readable) {
    SetLastError(error);
    return std::nullopt;
  }
  return read == 2 && head[0] == kByteOrderMark[0] && head[1] == kByteOrderMark[1];
}

// Cover.ini is UTF-16LE with its byte-order mark, so that every sender's
// detail survives. A file with the mark has the wizard's keys set in place;
// one without (not there yet, or 8-bit text from an earlier writer) is
// replaced whole by a file that holds the wizard's keys alone, as the profile
// functions would write them into an empty one. One that could not be read
// is left as it is (false).
bool WriteCoverIni(const std::wstring& path, const CoverPageSettings& cover, const std::wstring& templateNumber) {
  if (path.empty()) return false;  // no folder for it: never a file made in the current folder
  const std::optional<bool> marked = HasByteOrderMark(path);
  if (!marked) return false;
  if (*marked) {
    bool ok = WritePrivateProfileStringW(kCoverSection, L"%T", templateNumber.c_str(), path.c_str());
    for (const auto& [key, field] : kCoverIniKeys)
      ok = WritePrivateProfileStringW(kCoverSection, key, IniValue(cover.*field).c_str(), path.c_str()) && ok;
    return ok;
  }
  // A value ends at its first NUL, as the profile functions take it.
  const auto line = [](const wchar_t* key, const std::wstring& value) {
    return std::wstring(key) + L"=" + value.c_str() + L"\r\n";
  };
  std::wstring text = std::wstring(L"[") + kCoverSection + L"]\r\n" + line(L"%T", templateNumber);
  for (const auto& [key, field] : kCoverIniKeys) text += line(key, IniValue(cover.*field));
  return platform::ext::replaceFileContent(path, kByteOrderMark + platform::ext::toUtf16leBytes(text));
}

// None (empty) when it cannot be had.
std::wstring WindowsFolder() {
  wchar_t folder[MAX_PATH] = {};
  const UINT length = GetWindowsDirectoryW(folder, MAX_PATH);
  return length > 0 && length < MAX_PATH ? folder : std::wstring();
}

}  // namespace

std::wstring CoverPageSettings::ToCompanyWithHonorific(const std::wstring& honorific) const {
  return m_nHonorific == 1 && !honorific.empty() ? m_strToCompany + L"  " + honorific : m_strToCompany;
}

std::wstring CoverPageSettings::ToNameWithHonorific(const std::wstring& honorific) const {
  return (m_nHonorific == 2 || m_nHonorific == 3) && !honorific.empty() ? m_strToName + L"  " + honorific : m_strToName;
}

int ClampTemplate(int value) { return std::clamp(value, 0, kTemplateCount - 1); }

std::wstring PrnFileFor(const std::wstring& ticketPath) {
  static constexpr std::wstring_view kTicketEnd = L"Ticket.ini";
  if (!EndsWithNoCase(ticketPath, kTicketEnd)) return L"";
  return ticketPath.substr(0, ticketPath.size() - kTicketEnd.size()) + L"Data.prn";
}

std::wstring CoverIniFor(const std::wstring& ticketPath) {
  const size_t slash = ticketPath.find_last_of(L"\\/");
  if (slash == std::wstring::npos) {
    const std::wstring windows = WindowsFolder();
    return windows.empty() ? windows : windows + L"\\Cover.ini";
  }
  return ticketPath.substr(0, slash + 1) + L"Cover.ini";
}

std::wstring IniValue(std::wstring text) {
  std::ranges::replace_if(
      text, [](wchar_t c) { return c == L'\r' || c == L'\n'; }, L' ');
  return text;
}

void ReadCoverDefaults(const std::wstring& ticketPath, CoverPageSettings& cover) {
  const std::wstring file = CoverIniFor(ticketPath);
  cover.m_nCoverIniUnread = ERROR_SUCCESS;
  cover.m_nTemplate = ClampTemplate(_wtoi(ReadCoverValue(L"%T", file, cover.m_nCoverIniUnread).c_str()));
  for (const auto& [key, field] : kCoverIniKeys) cover.*field = ReadCoverValue(key, file, cover.m_nCoverIniUnread);
  cover.m_nCoverEnable = 0;
  cover.m_nHonorific = 0;
}

bool WriteTicket(const std::wstring& ticketPath, const CRecipientArray& recipients, const CoverPageSettings& cover,
                 const std::wstring& honorific, const SYSTEMTIME& now) {
  const wchar_t* ticket = ticketPath.c_str();
  auto write = [ticket](const wchar_t* section, const wchar_t* key, const std::wstring& value) {
    return WritePrivateProfileStringW(section, key, IniValue(value).c_str(), ticket);
  };
  wchar_t date[64] = {}, time[64] = {};
  GetDateFormatW(LOCALE_SYSTEM_DEFAULT, LOCALE_NOUSEROVERRIDE, &now, nullptr, date, 64);
  GetTimeFormatW(LOCALE_SYSTEM_DEFAULT, LOCALE_NOUSEROVERRIDE, &now, nullptr, time, 64);

  if (!write(L"JOB", L"JobName", L"")) return false;
  // After the first write succeeded the file is writable; a later failure
  // (a full disk) is reported all the same.
  bool ok = write(L"JOB", L"UserName", L"");
  ok = write(L"JOB", L"NumRecipients", std::to_wstring(recipients.GetCount())) && ok;
  ok = write(L"JOB", L"PrnFile", PrnFileFor(ticketPath)) && ok;
  ok = write(L"JOB", L"JobPort", L"") && ok;
  ok = write(L"JOB", L"%D", std::wstring(date) + L"," + time) && ok;
  ok = write(L"JOB", L"%T", date) && ok;
  ok = write(L"JOB", L"%E", L"") && ok;

  for (int i = 0; i < recipients.GetCount(); ++i) {
    const std::wstring section = L"Recipient" + std::to_wstring(i + 1);
    ok = write(section.c_str(), L"%N", recipients.GetPart(i, 0)) && ok;
    ok = write(section.c_str(), L"%F", recipients.GetPart(i, 2)) && ok;
    ok = write(section.c_str(), L"%C", recipients.GetPart(i, 1)) && ok;
  }

  if (!cover.m_nCoverEnable) return write(kCoverSection, L"%E", L"0") && ok;
  const std::wstring templateNumber = std::to_wstring(ClampTemplate(cover.m_nTemplate));
  const std::pair<const wchar_t*, std::wstring> coverKeys[] = {
      {L"%E", L"1"},
      {L"%T", templateNumber},
      {L"%TT", cover.m_strToTitle},
      {L"%FT", cover.m_strFromTitle},
      {L"%ST", cover.m_strSubjectTitle},
      {L"%TC", cover.m_strToCompanyLabel},
      {L"%TD", cover.m_strToDepartmentLabel},
      {L"%TN", cover.m_strToNameLabel},
      {L"%FC", cover.m_strFromCompanyLabel},
      {L"%FD", cover.m_strFromDepartmentLabel},
      {L"%FN", cover.m_strFromNameLabel},
      {L"%FP", cover.m_strFromPhoneLabel},
      {L"%FF", cover.m_strFromFaxLabel},
      {L"%TCC", cover.ToCompanyWithHonorific(honorific)},
      {L"%TDC", cover.m_strToDepartment},
      {L"%TNC", cover.ToNameWithHonorific(honorific)},
      {L"%FCC", cover.m_strFromCompany},
      {L"%FDC", cover.m_strFromDepartment},
      {L"%FNC", cover.m_strFromName},
      {L"%FPC", cover.m_strFromPhone},
      {L"%FFC", cover.m_strFromFax},
      {L"%S", cover.m_strSubject},
      {L"%C", cover.m_strComment},
      {L"%B", cover.m_strBitmapFile},
  };
  for (const auto& [key, value] : coverKeys) ok = write(kCoverSection, key, value) && ok;

  // The sender's details it holds were not read: they stay as they are.
  if (cover.m_nCoverIniUnread != ERROR_SUCCESS) return ok;
  return WriteCoverIni(CoverIniFor(ticketPath), cover, templateNumber) && ok;
}
