// Fennix's export and its application object. The fax driver calls mydll
// once per job with "<anything>,<ticket path>"; the wizard completes the
// ticket when the user confirms.
#include "Guard.h"
#include "RecipientsPage.h"
#include "Wizard.h"

#include <platform/ext.h>
#include <win/loader.h>

#include <cwchar>

#define FENNIX_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr size_t kArgumentLimit = 1024;  // characters with the terminator
constexpr int kConfirmed = 10;

class CPcFaxWizardApp : public CWinApp {
 public:
  BOOL InitInstance() override {
    CWinApp::InitInstance();
    g_hUxTheme = LoadLibraryW(L"UxTheme.dll");
    return TRUE;
  }
  int ExitInstance() override {
    if (g_hUxTheme) FreeLibrary(g_hUxTheme);
    g_hUxTheme = nullptr;
    return CWinApp::ExitInstance();
  }
};

CPcFaxWizardApp theApp;
platform::ext::LibraryApp libraryApp(theApp);

void SetFiles(const std::wstring& args) {
  WizardFiles& files = Files();
  if (GetLocalDebugSwitch() == 1) {
    files = {L"Q52816Ticket.ini", L"k3mzpa.ini", L"faxtoset.cfg", L"ORVFAXIM.chm"};
    return;
  }
  const size_t comma = args.find(L',');
  files.m_strTicketFile = comma == std::wstring::npos ? args : args.substr(comma + 1);
  files.m_strTextFile = GetJobString(L"Resource").GetString();
  files.m_strAddressBookFile = GetJobString(L"AddressBook").GetString();
  files.m_strHelpFile = GetJobString(L"HelpPath").GetString();
}

}  // namespace

// TRUE once the dialog ran: *result is 10 when the user confirmed and the
// ticket was written, 0 when the user cancelled. FALSE, without a dialog, for
// a missing argument or one of 1,024 characters or more, and FALSE with
// *result 0 when the wizard failed (Guard.h).
FENNIX_EXPORT BOOL mydll(const wchar_t* args, int* result) {
  if (!args || !result) return FALSE;
  *result = 0;
  const size_t length = wcsnlen(args, kArgumentLimit);
  if (length >= kArgumentLimit) return FALSE;
  return guard::Guarded(
      [&] {
        SetFiles(std::wstring(args, length));
        CRecipientsPage dialog;
        if (dialog.DoModal() == IDOK) *result = kConfirmed;
        return TRUE;
      },
      [result] {
        *result = 0;
        return FALSE;
      });
}
