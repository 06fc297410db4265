// The printer selection: the supported queues on USB ports, and a device
// given by its address; and the printer the monitor watches, as stored for
// the user.
#pragma once

#include "LimitEdit.h"
#include "resource.h"

#include <Src/Boundary.h>
#include <win/afxwin.h>

class CPrinterSelect : public CGuarded<CDialog> {
 public:
  explicit CPrinterSelect(CWnd* parent = nullptr) : CGuarded(IDD_PRINTER_SELECT, parent) {}
  ~CPrinterSelect() override;

  wchar_t m_szEntry[256] = {};
  int m_bByAddress = 0;
  CLimitEdit m_edAddress;
  CString m_strIPAddress;
  // False: the choice serves this run only, the stored one staying as it is.
  bool m_bStoreChoice = true;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnSearchNetworkPrinter();
  afx_msg void OnSelChangePrinter();
  DECLARE_MESSAGE_MAP()

 private:
  void ChooseAddress(const CString& address);
  void EnableAddressField(bool enable);
};

// The stored printer, or the selection's choice when none is stored yet
// (execution mode 1 then ends the program: SelectionCancelledMarker). A
// stored choice that could not be read is told, and the selection's choice
// then serves this run only.
CString GetSavedPrinter();

// "Connect Printer": the selection, and its choice stored.
void SavePrinterChoice();

// The network printer search is a dialog of the device link; it registers
// itself here. It returns the address chosen, or nothing when cancelled.
using NetworkPrinterSearch = bool (*)(CString& address);
void SetNetworkPrinterSearch(NetworkPrinterSearch search);
