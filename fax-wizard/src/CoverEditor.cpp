/*
 * Edits the cover-sheet settings held in m_Cover through three tables that pair control IDs with
 * CoverPageSettings member pointers. ShowSettings writes the values and the two choices into the
 * controls. ControlSettings reads titles, labels, values and choices back into a copy. The comment
 * is kept in the settings with each CR LF pair as two 0x01 characters, and is turned back into
 * line breaks for the edit and the preview. OK stores the shown settings only when the sheet is
 * enabled. Preview shows them without storing anything but the enable flag.
 */
#include "CoverEditor.h"

#include "CoverPreview.h"
#include "Wizard.h"

#include "../res/resource.h"

#include <win/afxdlgs.h>

#include <array>

namespace {

constexpr int kFieldLimit = 64;
constexpr int kCommentLimit = 256;

// A control and the string member it maps to, so one loop can move any field either way.
struct Field {
  int control;
  std::wstring CoverPageSettings::*member;
};

// Group boxes and their titles, labels and the texts beside them, values and
// their edits.
const std::array<Field, 3> kTitles = {{{IDC_TO_FRAME, &CoverPageSettings::m_strToTitle},
                                       {IDC_FROM_FRAME, &CoverPageSettings::m_strFromTitle},
                                       {IDC_SUBJECT_FRAME, &CoverPageSettings::m_strSubjectTitle}}};
// Titles and labels are only read back, never shown from the settings. Their controls get their
// texts from UI strings in OnInitDialog, and ControlSettings stores whatever those controls show.
const std::array<Field, 8> kLabels = {{{IDC_TO_COMPANY_LABEL, &CoverPageSettings::m_strToCompanyLabel},
                                       {IDC_TO_DEPARTMENT_LABEL, &CoverPageSettings::m_strToDepartmentLabel},
                                       {IDC_TO_NAME_LABEL, &CoverPageSettings::m_strToNameLabel},
                                       {IDC_FROM_COMPANY_LABEL, &CoverPageSettings::m_strFromCompanyLabel},
                                       {IDC_FROM_DEPARTMENT_LABEL, &CoverPageSettings::m_strFromDepartmentLabel},
                                       {IDC_FROM_NAME_LABEL, &CoverPageSettings::m_strFromNameLabel},
                                       {IDC_FROM_PHONE_LABEL, &CoverPageSettings::m_strFromPhoneLabel},
                                       {IDC_FROM_FAX_LABEL, &CoverPageSettings::m_strFromFaxLabel}}};
// The picture path is the only value with no length limit set on its edit.
const std::array<Field, 11> kValues = {{{IDC_TO_COMPANY, &CoverPageSettings::m_strToCompany},
                                        {IDC_TO_DEPARTMENT, &CoverPageSettings::m_strToDepartment},
                                        {IDC_TO_NAME, &CoverPageSettings::m_strToName},
                                        {IDC_FROM_COMPANY, &CoverPageSettings::m_strFromCompany},
                                        {IDC_FROM_DEPARTMENT, &CoverPageSettings::m_strFromDepartment},
                                        {IDC_FROM_NAME, &CoverPageSettings::m_strFromName},
                                        {IDC_FROM_PHONE, &CoverPageSettings::m_strFromPhone},
                                        {IDC_FROM_FAX, &CoverPageSettings::m_strFromFax},
                                        {IDC_SUBJECT_TEXT, &CoverPageSettings::m_strSubject},
                                        {IDC_COMMENT, &CoverPageSettings::m_strComment},
                                        {IDC_PICTURE, &CoverPageSettings::m_strBitmapFile}}};

// Each search resumes after the inserted text, so replacements are never rescanned: "\r\n\r\n"
// gives four 0x01 characters.
void ReplaceAll(std::wstring& text, std::wstring_view from, std::wstring_view to) {
  for (size_t at = text.find(from); at != std::wstring::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

}  // namespace

// For example, "a\r\nb" becomes "a", two 0x01 characters, then "b".
std::wstring CommentForTicket(std::wstring text) {
  ReplaceAll(text, L"\r\n", L"\x01\x01");
  return text;
}

std::wstring CommentForEdit(std::wstring text) {
  ReplaceAll(text, L"\x01\x01", L"\r\n");
  return text;
}

CCover::CCover(CWnd* parent) : CGuarded(IDD_COVER, parent) {}

BEGIN_MESSAGE_MAP(CCover, CDialog)
ON_BN_CLICKED(IDC_PREVIEW, OnPreview)
ON_BN_CLICKED(IDC_CLEAR_ALL, OnClearAll)
ON_BN_CLICKED(IDC_BROWSE, OnBrowse)
END_MESSAGE_MAP()

BOOL CCover::OnInitDialog() {
  CDialog::OnInitDialog();
  m_Honorific.SubclassDlgItem(IDC_HONORIFIC, this);
  m_Template.SubclassDlgItem(IDC_TEMPLATE, this);
  SetWindowText(GetUIText(IDS_COVER_CAPTION));
  const std::pair<int, int> texts[] = {
      {IDC_COVER_ENABLE, IDS_COVER_ENABLE},
      {IDC_TO_FRAME, IDS_TO_FRAME},
      {IDC_TO_COMPANY_LABEL, IDS_TO_COMPANY},
      {IDC_TO_DEPARTMENT_LABEL, IDS_TO_DEPARTMENT},
      {IDC_TO_NAME_LABEL, IDS_TO_NAME},
      {IDC_HONORIFIC_LABEL, IDS_HONORIFIC_LABEL},
      {IDC_FROM_FRAME, IDS_FROM_FRAME},
      {IDC_FROM_COMPANY_LABEL, IDS_FROM_COMPANY},
      {IDC_FROM_DEPARTMENT_LABEL, IDS_FROM_DEPARTMENT},
      {IDC_FROM_NAME_LABEL, IDS_FROM_NAME},
      {IDC_FROM_PHONE_LABEL, IDS_FROM_PHONE},
      {IDC_FROM_FAX_LABEL, IDS_FROM_FAX},
      {IDC_SUBJECT_FRAME, IDS_SUBJECT_FRAME},
      {IDC_COMMENT_FRAME, IDS_COMMENT_FRAME},
      {IDC_PICTURE_FRAME, IDS_PICTURE_FRAME},
      {IDC_TEMPLATE_FRAME, IDS_TEMPLATE_FRAME},
      {IDC_PREVIEW, IDS_PREVIEW},
      {IDC_CLEAR_ALL, IDS_CLEAR_ALL},
      {IDOK, IDS_COVER_OK},
      {IDCANCEL, IDS_COVER_CANCEL},
  };
  for (const auto& [control, text] : texts) SetDlgItemText(control, GetUIText(text));
  SetDlgItemText(IDC_BROWSE, L"...");
  // The comment may hold 256 characters and the other values 64.
  for (const Field& field : kValues) {
    if (field.control != IDC_PICTURE)
      SendDlgItemMessage(field.control, EM_LIMITTEXT, field.control == IDC_COMMENT ? kCommentLimit : kFieldLimit);
  }
  for (int text : {IDS_TEMPLATE_1, IDS_TEMPLATE_2, IDS_TEMPLATE_3}) m_Template.AddString(GetUIText(text));
  // Honorific choices 0 to 3, in that order.
  for (int position = 0; position < 4; ++position) m_Honorific.AddString(GetUIText(HonorificTextNumber(position)));
  ShowSettings();
  return TRUE;
}

void CCover::ShowSettings() {
  for (const Field& field : kValues) {
    const std::wstring& value = m_Cover.*field.member;
    SetDlgItemText(field.control, (field.control == IDC_COMMENT ? CommentForEdit(value) : value).c_str());
  }
  m_Template.SetCurSel(ClampTemplate(m_Cover.m_nTemplate));
  // An honorific outside 0 to 3 shows as choice 0.
  m_Honorific.SetCurSel(m_Cover.m_nHonorific >= 0 && m_Cover.m_nHonorific < 4 ? m_Cover.m_nHonorific : 0);
  CheckDlgButton(IDC_COVER_ENABLE, m_Cover.m_nCoverEnable ? BST_CHECKED : BST_UNCHECKED);
}

CoverPageSettings CCover::ControlSettings() const {
  // Starting from m_Cover keeps every member that the tables and the choices do not cover.
  CoverPageSettings shown = m_Cover;
  shown.m_nCoverEnable = IsDlgButtonChecked(IDC_COVER_ENABLE) == BST_CHECKED ? 1 : 0;
  auto text = [this](int control) {
    CString value;
    GetDlgItemText(control, value);
    return std::wstring(value.GetString());
  };
  for (const Field& field : kTitles) shown.*field.member = text(field.control);
  for (const Field& field : kLabels) shown.*field.member = text(field.control);
  for (const Field& field : kValues) shown.*field.member = text(field.control);
  // The edit's line breaks are stored in ticket form.
  shown.m_strComment = CommentForTicket(shown.m_strComment);
  // With no selection GetCurSel gives -1, which is stored as 0.
  shown.m_nHonorific = std::max(m_Honorific.GetCurSel(), 0);
  shown.m_nTemplate = std::max(m_Template.GetCurSel(), 0);
  return shown;
}

void CCover::OnOK() {
  const CoverPageSettings shown = ControlSettings();
  // With the sheet disabled, every edited text and choice is dropped.
  if (shown.m_nCoverEnable) {
    m_Cover = shown;
  } else {
    m_Cover.m_nCoverEnable = 0;  // nothing else is taken while the sheet is off
  }
  EndDialog(IDOK);
}

void CCover::OnClearAll() {
  // The disabled flag is stored at once, so it stays even if the dialog is later cancelled.
  m_Cover.m_nCoverEnable = 0;
  CheckDlgButton(IDC_COVER_ENABLE, BST_UNCHECKED);
  // Only values are emptied; titles and labels keep their texts.
  for (const Field& field : kValues) SetDlgItemText(field.control, L"");
  m_Honorific.SetCurSel(0);
  m_Template.SetCurSel(0);
}

void CCover::OnPreview() {
  const CoverPageSettings shown = ControlSettings();
  // Only the enable flag is kept in m_Cover; the rest reaches the preview alone.
  m_Cover.m_nCoverEnable = shown.m_nCoverEnable;
  CCOVERPREVIEW preview(this);
  preview.m_Cover = shown;
  // The preview gets the comment with its line breaks restored.
  preview.m_Cover.m_strComment = CommentForEdit(shown.m_strComment);
  preview.m_strHonorific = shown.m_nHonorific > 0 ? GetUIText(HonorificTextNumber(shown.m_nHonorific)) : CString();
  preview.DoModal();
}

void CCover::OnBrowse() {
  // Only existing .bmp files can be chosen, and the current directory is left unchanged.
  CFileDialog chooser(TRUE, L"bmp", nullptr,
                      OFN_EXPLORER | OFN_ENABLESIZING | OFN_LONGNAMES | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST |
                          OFN_HIDEREADONLY | OFN_NOCHANGEDIR,
                      L"Supported File (*.bmp)|*.bmp||", this);
  chooser.m_ofn.lpstrTitle = L"Select Bitmap File";
  // The path goes into the picture edit and is taken, like the other values, when OK is pressed.
  if (chooser.DoModal() == IDOK) SetDlgItemText(IDC_PICTURE, chooser.GetPathName());
}
