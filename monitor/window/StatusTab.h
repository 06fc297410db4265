// The Status tab: a tree of six categories of device information beside the
// list of the category chosen.
#pragma once

#include "resource.h"

#include <Src/Boundary.h>
#include <win/afxwin.h>
#include <win/commctrl.h>

#include <array>

constexpr UINT WM_STATUS_TRAYS = 0x865;
constexpr UINT WM_STATUS_REFRESH = 0x866;
constexpr UINT WM_STATUS_SUPPLIES = 0x879;

class CStatusTab : public CGuarded<CDialog> {
 public:
  explicit CStatusTab(CWnd* parent = nullptr) : CGuarded(IDD_STATUS_PAGE, parent) {}
  ~CStatusTab() override;

 protected:
  BOOL OnInitDialog() override;
  BOOL PreTranslate(MSG* msg) override;
  void OnOK() override {}
  void OnCancel() override {}
  afx_msg LRESULT OnMaintenanceData(WPARAM, LPARAM);
  afx_msg LRESULT OnSystemData(WPARAM, LPARAM);
  afx_msg LRESULT OnCounterData(WPARAM, LPARAM);
  afx_msg LRESULT OnNetworkData(WPARAM, LPARAM);
  afx_msg LRESULT OnTraysChanged(WPARAM, LPARAM);
  afx_msg LRESULT OnStatusRefresh(WPARAM, LPARAM);
  afx_msg LRESULT OnSuppliesChanged(WPARAM, LPARAM);
  afx_msg void OnSelChangedCategory(NMHDR* header, LRESULT* result);
  DECLARE_MESSAGE_MAP()

 public:
  // Shows the list of the category with this text (the System list with the
  // language rows of the device's printer languages).
  void ShowCategoryList(const CString& text);
  void BuildMaintenanceList();
  void FillInputTrayList();

 private:
  void BuildTree(const CString& rootText);
  void MarkItem(HTREEITEM item);
  HWND List(int id) const { return ::GetDlgItem(m_hWnd, id); }

  HIMAGELIST m_imlInputTray = nullptr;
  HIMAGELIST m_imlCartridge = nullptr;
  HIMAGELIST m_imlMaintenance = nullptr;
  int m_nShownPDLMenu = 0;
  HTREEITEM m_root = nullptr;
  std::array<HTREEITEM, 6> m_items{};
};
