#include "Preview.h"

#include "res/resource.h"

#include <win/files.h>

#include <algorithm>
#include <cmath>

namespace mirvo {

namespace {
constexpr wchar_t kClassName[] = L"MirvoPreview";
}

BEGIN_MESSAGE_MAP(CPreview, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

CPreview::~CPreview() {
  if (m_image) DeleteObject(m_image);
}

BOOL CPreview::Create(CWnd* parent, int id) {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.lpszClassName = kClassName;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_CROSS);
  RegisterClassW(&windowClass);
  HWND hwnd = CreateWindowExW(0, kClassName, L"Preview", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent->m_hWnd,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  return hwnd && SubclassWindow(hwnd);
}

void CPreview::ClearPreview() {
  if (m_image) DeleteObject(m_image);
  m_image = nullptr;
  m_bInteractive = true;
}

void CPreview::LoadPreviewFile(LPCWSTR path, int) {
  if (m_image) DeleteObject(m_image);
  m_image = nullptr;
  const DWORD attributes = GetFileAttributesW(path);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
  m_image = static_cast<HBITMAP>(LoadImageW(nullptr, path, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
}

void CPreview::SetSelectionInches(double left, double top, double width, double height) {
  const int l = static_cast<int>(std::trunc(left * m_nScale)), t = static_cast<int>(std::trunc(top * m_nScale));
  m_selection.SetRect(l, t, l + static_cast<int>(std::trunc(width * m_nScale)),
                      t + static_cast<int>(std::trunc(height * m_nScale)));
}

void CPreview::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  dc.FillSolidRect(&client, RGB(255, 255, 255));
  if (m_image) {
    CDC memory;
    memory.CreateCompatibleDC(&dc);
    HGDIOBJ old = memory.SelectObject(m_image);
    BITMAP info{};
    GetObjectW(m_image, sizeof info, &info);
    dc.SetStretchBltMode(COLORONCOLOR);
    dc.StretchBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
    memory.SelectObject(old);
  }
  if (!m_selection.IsRectEmpty()) {
    CBrush frame(RGB(0, 0, 255));
    dc.FrameRect(&m_selection, &frame);
  }
}

void CPreview::Report(int kind) {
  if (!m_notify) return;
  SelectionNotice notice{
      m_selection.left, m_selection.top, m_selection.right, m_selection.bottom, kind, static_cast<double>(m_nScale)};
  ::SendMessageW(m_notify, res::kMsgSelectionChanged, reinterpret_cast<WPARAM>(&notice), 0);
}

void CPreview::OnLButtonDown(UINT, CPoint point) {
  if (!m_bInteractive) return;
  m_bDragging = true;
  m_anchor = point;
  SetCapture();
}

void CPreview::OnMouseMove(UINT, CPoint point) {
  if (!m_bDragging) return;
  CRect client;
  GetClientRect(&client);
  point.x = std::clamp<LONG>(point.x, 0, client.right);
  point.y = std::clamp<LONG>(point.y, 0, client.bottom);
  m_selection.SetRect(std::min(m_anchor.x, point.x), std::min(m_anchor.y, point.y), std::max(m_anchor.x, point.x),
                      std::max(m_anchor.y, point.y));
  Invalidate();
}

void CPreview::OnLButtonUp(UINT flags, CPoint point) {
  if (!m_bDragging) return;
  OnMouseMove(flags, point);
  m_bDragging = false;
  ReleaseCapture();
  // A selection smaller than the least scan area becomes the whole page.
  const int least = static_cast<int>(std::ceil(0.3 * m_nScale));
  if (m_selection.Width() < least || m_selection.Height() < least) GetClientRect(&m_selection);
  Report(2);
}

}  // namespace mirvo
