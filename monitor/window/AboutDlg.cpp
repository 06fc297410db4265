#include "AboutDlg.h"

#include "MonitorGlobals.h"
#include "ResourceText.h"
#include "StatusDisplay.h"
#include "TYVGDIPCL.h"
#include "resource.h"

#include <win/commctrl.h>

namespace {}  // namespace

BEGIN_MESSAGE_MAP(CAboutDlg, CDialog)
ON_MESSAGE(WM_DRAWITEM, OnDrawItem)
END_MESSAGE_MAP()

BOOL CAboutDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(LoadText(IDS_ABOUT_TITLE));
  CString version;
  version.Format(L"%s %s.%s", LoadText(IDS_VERSION).GetString(), L"1", L"03");
  for (const CString& line :
       {LoadText(IDS_PROGRAM_NAME), version, LoadText(IDS_COPYRIGHT), LoadText(IDS_COPYRIGHT_WARNING)}) {
    SendDlgItemMessage(IDC_ABOUT_LINES, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.GetString()));
  }
  return TRUE;
}

LRESULT CAboutDlg::OnDrawItem(WPARAM wParam, LPARAM lParam) {
  const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
  // WM_DRAWITEM messages for other owner-drawn controls, or with no draw data, go to default
  // handling.
  if (wParam != IDC_ABOUT_LOGO || !item) return Default();
  HBITMAP logo = ::LoadBitmapW(nullptr, MAKEINTRESOURCEW(AboutLogoBitmap(m_bExecMode, DriverFilePrefix)));
  // With no bitmap or no device context, nothing is drawn but the message is still reported as
  // handled.
  if (!logo || !item->hDC) return TRUE;
  BITMAP info{};
  GetObjectW(logo, sizeof info, &info);
  HDC source = CreateCompatibleDC(item->hDC);
  HGDIOBJ old = SelectObject(source, logo);
  const RECT& target = item->rcItem;
  // Stretches the whole bitmap to fill the item rectangle, whatever the control's size.
  StretchBlt(item->hDC, target.left, target.top, target.right - target.left, target.bottom - target.top, source, 0, 0,
             info.bmWidth, info.bmHeight, SRCCOPY);
  // Puts the original object back before deleting the memory DC, so the logo is no longer selected
  // when it is deleted.
  SelectObject(source, old);
  DeleteDC(source);
  DeleteObject(logo);
  return TRUE;
}
