// The "Search Network Printer" dialog: finds the devices on the local
// networks with the NETD search and lets the user pick one by its address.
#pragma once

#include "Src/Boundary.h"
#include "Src/NetdSearch.h"

#include <resource.h>

#include <win/afxwin.h>

class CNetPrnSearch : public CGuarded<CDialog> {
 public:
  explicit CNetPrnSearch(CWnd* parent = nullptr);

  // The address OK chose; 1 when one was chosen, else 0.
  int GetSelectedAddress(CString& address) const;

  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnBnClickedUpdate();

  void SearchIPv4();

  CString m_strLocalAddress;
  CString m_strAddress;
  CListCtrl m_lstPrinter;
  int m_nItemCount = 0;
  int m_bSelected = 0;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  DECLARE_MESSAGE_MAP()

 private:
  void InitList();
  void RunSearch();
  void InsertRows(const NetdDevices& devices);
};

// Runs the dialog; true when it ended with OK, with the address it chose
// (empty when OK chose none).
bool RunNetworkPrinterSearch(CString& address);
