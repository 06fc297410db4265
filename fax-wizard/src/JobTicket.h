// The job ticket that the fax driver reads after the call, and Cover.ini, the
// sender's details kept between jobs beside the ticket.
#pragma once

#include "RecipientArray.h"

#include <win/kernel.h>

#include <string>

// The cover sheet of one job. The values are kept as the user typed them: the
// honorific is appended only where the sheet is written or drawn.
struct CoverPageSettings {
  int m_nCoverEnable = 0;
  std::wstring m_strToTitle, m_strFromTitle, m_strSubjectTitle;
  std::wstring m_strToCompanyLabel, m_strToCompany;
  std::wstring m_strToDepartmentLabel, m_strToDepartment;
  std::wstring m_strToNameLabel, m_strToName;
  std::wstring m_strFromCompanyLabel, m_strFromCompany;
  std::wstring m_strFromDepartmentLabel, m_strFromDepartment;
  std::wstring m_strFromNameLabel, m_strFromName;
  std::wstring m_strFromPhoneLabel, m_strFromPhone;
  std::wstring m_strFromFaxLabel, m_strFromFax;
  std::wstring m_strSubject;
  std::wstring m_strComment;  // each line break held as two U+0001
  std::wstring m_strBitmapFile;
  int m_nHonorific = 0;  // 0 none; 1 after the company; 2 and 3 after the name
  int m_nTemplate = 0;   // 0 to 2
  // The last error of a read that could not read Cover.ini (the machine
  // folder refused for a moment, an I/O error), else ERROR_SUCCESS: the
  // sender's details then start empty, and Cover.ini is left as it is.
  DWORD m_nCoverIniUnread = ERROR_SUCCESS;

  // The recipient's company and name with the honorific ("  " + its text)
  // where its position puts it.
  std::wstring ToCompanyWithHonorific(const std::wstring& honorific) const;
  std::wstring ToNameWithHonorific(const std::wstring& honorific) const;
};

constexpr int kTemplateCount = 3;
int ClampTemplate(int value);

// The data file beside the ticket: a ticket name ending in "Ticket.ini" with
// that end replaced by "Data.prn"; empty for any other name.
std::wstring PrnFileFor(const std::wstring& ticketPath);
// Cover.ini in the ticket's own folder; a ticket named without a folder (which
// lies in the Windows folder) has it in the Windows folder too, and none
// (empty) when that folder cannot be had.
std::wstring CoverIniFor(const std::wstring& ticketPath);
// A value as one INI line: carriage returns and line feeds become spaces.
std::wstring IniValue(std::wstring text);

// Reads the sender's details and the template from Cover.ini; the cover sheet
// starts off and without honorific. A Cover.ini that could not be read sets
// m_nCoverIniUnread.
void ReadCoverDefaults(const std::wstring& ticketPath, CoverPageSettings& cover);

// Completes the ticket ([JOB] keys, one [RecipientN] per recipient,
// [CoverPage]) and, with the cover sheet on, Cover.ini, unless it could not be
// read (m_nCoverIniUnread) or cannot be read now. False, with nothing
// written, when the ticket cannot be written. `honorific` is the text of the
// chosen honorific.
bool WriteTicket(const std::wstring& ticketPath, const CRecipientArray& recipients, const CoverPageSettings& cover,
                 const std::wstring& honorific, const SYSTEMTIME& now);
