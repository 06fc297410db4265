// The contact editors: a new address-book contact, checked before it is
// taken. CContact_DOM adds the phonetic readings of name and company.
#pragma once

#include "AddressBook.h"
#include "NumberEdit.h"

#include "Guard.h"

#include <win/afxwin.h>

class CContact : public CGuarded<CDialog> {
 public:
  explicit CContact(const CZKAAddressBookDB& book, CWnd* parent = nullptr, UINT templateId = 0);
  BOOL OnInitDialog() override;
  void OnOK() override;
  virtual const tagAddressRecord& GetRecord() const { return m_Record; }

  CString m_strFax;  // preset by the caller
  tagAddressRecord m_Record;

 protected:
  afx_msg BOOL OnHelpInfo(HELPINFO*);
  DECLARE_MESSAGE_MAP()

 private:
  // Fills a combo box with the contacts' non-empty companies or departments.
  void FillChoices(CComboBox& box, bool companies);
  CString TrimmedText(int id) const;

  const CZKAAddressBookDB& book_;
  CComboBox m_Company, m_Department;
  CNumberEdit m_Telephone, m_Fax;
};

class CContact_DOM : public CContact {
 public:
  explicit CContact_DOM(const CZKAAddressBookDB& book, CWnd* parent = nullptr);
};
