/*
 * Reads a new contact from the dialog into m_Record and closes with IDOK only when the contact
 * passes its checks. An empty name, a fax number failing IsValidFaxNumber or a telephone number
 * failing IsValidTelephone keeps the dialog open with the offending edit focused. A contact with
 * the same name already in the book needs a Yes answer first. The book is only read: to offer
 * company and department choices and for the name check. CContact_DOM differs only in its
 * template, which has the reading edits; text is set and read only for controls that exist.
 */
#include "ContactEditor.h"

#include "RecipientArray.h"
#include "Wizard.h"

#include "../res/resource.h"

#include <algorithm>

namespace {
constexpr int kNameLimit = 32;
constexpr int kTextLimit = 64;
constexpr int kNumberLimit = 40;
}  // namespace

// A templateId of 0 selects IDD_CONTACT.
CContact::CContact(const CZKAAddressBookDB& book, CWnd* parent, UINT templateId)
    : CGuarded(templateId ? templateId : IDD_CONTACT, parent), book_(book) {}

CContact_DOM::CContact_DOM(const CZKAAddressBookDB& book, CWnd* parent)
    : CContact(book, parent, IDD_CONTACT_READINGS) {}

BEGIN_MESSAGE_MAP(CContact, CDialog)
ON_WM_HELPINFO()
END_MESSAGE_MAP()

BOOL CContact::OnInitDialog() {
  CDialog::OnInitDialog();
  m_Company.SubclassDlgItem(IDC_COMPANY, this);
  m_Department.SubclassDlgItem(IDC_DEPARTMENT, this);
  m_Telephone.SubclassDlgItem(IDC_TELEPHONE, this);
  m_Fax.SubclassDlgItem(IDC_FAX, this);
  SetWindowText(GetUIText(IDS_CONTACT_CAPTION));
  const std::pair<int, int> texts[] = {
      {IDC_NAME_LABEL, IDS_CONTACT_NAME},
      {IDC_NAME_READING_LABEL, IDS_CONTACT_NAME_READING},
      {IDC_COMPANY_LABEL, IDS_CONTACT_COMPANY},
      {IDC_COMPANY_READING_LABEL, IDS_CONTACT_COMPANY_READING},
      {IDC_DEPARTMENT_LABEL, IDS_CONTACT_DEPARTMENT},
      {IDC_TELEPHONE_LABEL, IDS_CONTACT_TELEPHONE},
      {IDC_FAX_LABEL, IDS_CONTACT_FAX},
      {IDC_REQUIRED_NOTE, IDS_REQUIRED_NOTE},
      {IDOK, IDS_OK},
      {IDCANCEL, IDS_CANCEL},
  };
  for (const auto& [control, text] : texts) {
    // Controls missing from the shown template are skipped.
    if (GetDlgItem(control)) SetDlgItemText(control, GetUIText(text));
  }
  SendDlgItemMessage(IDC_NAME, EM_LIMITTEXT, kNameLimit);
  m_Telephone.LimitText(kNumberLimit);
  m_Fax.LimitText(kNumberLimit);
  SendDlgItemMessage(IDC_NAME_READING, EM_LIMITTEXT, kNameLimit);  // the editor with readings
  SendDlgItemMessage(IDC_COMPANY_READING, EM_LIMITTEXT, kTextLimit);
  m_Fax.SetWindowText(m_strFax);
  m_Company.LimitText(kTextLimit);
  m_Department.LimitText(kTextLimit);
  FillChoices(m_Company, true);
  FillChoices(m_Department, false);
  return TRUE;
}

void CContact::FillChoices(CComboBox& box, bool companies) {
  for (uint32_t p = 0; p < book_.GetCount(); ++p) {
    const tagAddressRecord& r = *book_.Record(p);
    if (r.type != kContact) continue;
    // Each company or department is offered once per distinct text.
    const std::wstring text = FieldText(companies ? std::span<const char16_t>(r.company) : r.department);
    // Skipped when an entry already begins with it, without regard to case.
    if (!text.empty() && box.FindString(-1, text.c_str()) == CB_ERR) box.AddString(text.c_str());
  }
}

// Returns empty text for a control the template lacks. For example, "Ann\tLee " becomes "Ann Lee".
CString CContact::TrimmedText(int id) const {
  CString text;
  if (GetDlgItem(id)) GetDlgItemText(id, text);
  // A pasted control character becomes a blank: the book holds none (ESC
  // separates a recipient's texts).
  std::wstring value = text.GetString();
  std::ranges::replace_if(
      value, [](wchar_t c) { return c < 0x20; }, L' ');
  return TrimBlanks(value).c_str();
}

void CContact::OnOK() {
  tagAddressRecord record;
  record.type = kContact;
  const std::pair<std::span<char16_t>, int> fields[] = {
      {record.name, IDC_NAME},
      {record.nameReading, IDC_NAME_READING},
      {record.company, IDC_COMPANY},
      {record.companyReading, IDC_COMPANY_READING},
      {record.department, IDC_DEPARTMENT},
      {record.fax, IDC_FAX},
      {record.telephone, IDC_TELEPHONE},
  };
  // The edits' limits keep every text within its field.
  for (const auto& [field, id] : fields) SetFieldText(field, TrimmedText(id).GetString());
  // m_Record is set before the checks, so a refused attempt still replaces it.
  m_Record = record;

  // Refusing shows the message and focuses the field, leaving the dialog open.
  auto refuse = [this](int text, int field) {
    ShowError(m_hWnd, text);
    GotoDlgCtrl(GetDlgItem(field));
  };
  if (FieldText(record.name).empty()) return refuse(IDS_NAME_MISSING, IDC_NAME);
  if (!IsValidFaxNumber(record)) return refuse(IDS_BAD_FAX_NUMBER, IDC_FAX);
  if (!IsValidTelephone(record)) return refuse(IDS_BAD_TELEPHONE, IDC_TELEPHONE);
  const std::wstring name = FieldText(record.name);
  for (uint32_t p = 0; p < book_.GetCount(); ++p) {
    const tagAddressRecord& r = *book_.Record(p);
    // Only contacts are compared, and their names must match exactly, case included.
    if (r.type != kContact || FieldText(r.name) != name) continue;
    CString question = GetUIText(IDS_NAME_EXISTS);
    // The resource text uses %s for the name and a literal \n for a line break.
    question.Replace(L"%s", name.c_str());
    question.Replace(L"\\n", L"\n");
    // Any answer but Yes keeps the dialog open; Yes stops the search.
    if (AskQuestion(m_hWnd, question) != IDYES) return;
    break;
  }
  EndDialog(IDOK);
}

BOOL CContact::OnHelpInfo(HELPINFO*) {
  ShowHelpTopic(L"IDH_DESTINATION_DLG.htm");
  return TRUE;
}
