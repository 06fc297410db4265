/*
 * Shows a scanned preview picture and lets the user draw, resize and move selection frames over
 * it. m_loaded keeps the file as read, and m_shown is a copy converted to the chosen colour mode.
 * ScaledPicture caches m_shown stretched to the window, so a paint copies from that bitmap. A
 * press captures the mouse and sets a drag mode; moves update m_dragShown and m_selection and send
 * WM_SELECTION_CHANGED to m_hNotify; losing capture commits the drag into m_areas. A timer cycles
 * eight pattern brushes so the current area's frame flashes.
 */
#include "Preview.h"

#include "res/resource.h"

#include <win/files.h>
#include <win/kernel.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace mirvo {

namespace {

constexpr wchar_t kClassName[] = L"MirvoPreview";
// Timer id and period of the flash; OnTimer also uses the period to skip ticks closer together
// than it.
constexpr UINT_PTR kFlashTimer = 1;
constexpr UINT kFlashMs = 100;
constexpr BYTE kStripes[8] = {0xF0, 0x78, 0x3C, 0x1E, 0x0F, 0x87, 0xC3, 0xE1};
constexpr COLORREF kFrameBack = 0xFF0000, kFrameText = 0x00FFFF;

// The brush the next flash uses, and when the last one was, for the process.
int g_flashBrush = 0;
DWORD g_lastFlash = 0;

// Returns a copy with left not past right and top not past bottom, so areas left flipped by a drag
// still hit-test and draw correctly.
CRect Normalised(CRect r) {
  r.NormalizeRect();
  return r;
}

}  // namespace

// --- The picture -------------------------------------------------------------------

template <class F>
void CImageEx::ForEachPixel(F change) {
  // Walks three bytes per pixel. Each row start uses the signed pitch, so top-down and bottom-up
  // bitmaps are both walked correctly.
  auto* top = static_cast<BYTE*>(GetBits());
  for (int y = 0; y < GetHeight(); ++y) {
    BYTE* row = top + static_cast<ptrdiff_t>(y) * GetPitch();
    for (int x = 0; x < GetWidth(); ++x) change(row + 3 * x);
  }
}

// m_nColourMode records the mode the picture holds; it is 0 after a failed Create.
bool CImageEx::CreateBlank(int width, int height) {
  if (!Create(width, height, 24)) {
    m_nColourMode = 0;
    return false;
  }
  m_nColourMode = 24;
  return true;
}

bool CImageEx::FillWhite() {
  if (IsNull() || GetBPP() != 24) return false;
  ForEachPixel([](BYTE* p) { p[0] = p[1] = p[2] = 255; });
  return true;
}

bool CImageEx::ConvertToGrey() {
  if (IsNull() || GetBPP() == 1) return false;
  if (GetBPP() == 8) return true;
  // Green is copied into blue and red, so the bitmap stays 24 bits per pixel and only
  // m_nColourMode says it is grey; a later call on a grey-marked picture returns at once.
  ForEachPixel([](BYTE* p) { p[0] = p[2] = p[1]; });
  m_nColourMode = 8;
  return true;
}

bool CImageEx::ConvertToBlackWhite() {
  if (IsNull()) return false;
  if (GetBPP() == 1) return true;
  // Green above 128 becomes white and anything else black, in all three bytes; the bit depth again
  // stays as it was.
  ForEachPixel([](BYTE* p) { p[0] = p[1] = p[2] = p[1] > 128 ? 255 : 0; });
  m_nColourMode = 1;
  return true;
}

void CImageEx::DrawStretched(HDC target, int width, int height) const {
  if (IsNull()) return;
  SetStretchBltMode(target, COLORONCOLOR);
  StretchBlt(target, 0, 0, width, height, SRCCOPY);
}

bool CImageEx::CopyFrom(const CImageEx& source) {
  if (source.IsNull() || !Create(source.GetWidth(), source.GetHeight(), source.GetBPP())) return false;
  // Either pitch may be negative, so only their sizes are compared while row addresses use the
  // signed values; copying the smaller width keeps each row inside both buffers.
  const size_t rowBytes = static_cast<size_t>(std::min(std::abs(GetPitch()), std::abs(source.GetPitch())));
  for (int y = 0; y < GetHeight(); ++y)
    std::memcpy(static_cast<BYTE*>(GetBits()) + static_cast<ptrdiff_t>(y) * GetPitch(),
                static_cast<const BYTE*>(source.GetBits()) + static_cast<ptrdiff_t>(y) * source.GetPitch(), rowBytes);
  m_nColourMode = source.GetBPP();
  return true;
}

// --- The window --------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CPreview, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_SETCURSOR()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_CAPTURECHANGED()
ON_WM_TIMER()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CPreview::CPreview() {
  // Brush k uses the table rotated by k rows (row r takes entry (r+k)%8), so stepping through
  // brushes 0 to 7 shifts the pattern one row at a time. Rows are WORDs because monochrome bitmap
  // rows are word-aligned, and each table byte lands in its row's first byte.
  for (int k = 0; k < 8; ++k) {
    WORD rows[8];
    for (int r = 0; r < 8; ++r) rows[r] = kStripes[(r + k) % 8];
    m_patterns[k] = CreateBitmap(8, 8, 1, 1, rows);
    m_brushes[k] = CreatePatternBrush(m_patterns[k]);
  }
}

// The brushes are deleted before the bitmaps they were made from.
CPreview::~CPreview() {
  for (int k = 0; k < 8; ++k) {
    DeleteObject(m_brushes[k]);
    DeleteObject(m_patterns[k]);
  }
}

BOOL CPreview::Create(CWnd* parent, int id) {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.lpszClassName = kClassName;
  // The result is not checked, so a class already registered by an earlier preview does not stop
  // creation; SubclassWindow then routes the window's messages through this class's map.
  RegisterClassW(&windowClass);
  HWND hwnd = CreateWindowExW(0, kClassName, L"Preview", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent->m_hWnd,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  if (!hwnd || !SubclassWindow(hwnd)) return FALSE;
  // The flash timer runs from creation until OnDestroy; StopFlash and StartFlash pause it for the
  // length of a drag.
  SetTimer(kFlashTimer, kFlashMs, nullptr);
  return TRUE;
}

void CPreview::OnDestroy() {
  KillTimer(kFlashTimer);
  CWnd::OnDestroy();
}

CRect CPreview::ClientRect() const {
  CRect client;
  GetClientRect(&client);
  return client;
}

void CPreview::BlankPage() {
  const CRect client = ClientRect();
  // The page is at least 1 by 1 so Create succeeds while the window still has no size.
  m_loaded.CreateBlank(std::max<LONG>(client.Width(), 1), std::max<LONG>(client.Height(), 1));
  m_loaded.FillWhite();
  m_shown.CopyFrom(m_loaded);
  PictureChanged();
}

void CPreview::PictureChanged() {
  // Dropping the cached stretched bitmap makes ScaledPicture redraw m_shown at the next paint;
  // FALSE skips the erase, since the paint covers the whole update rectangle.
  m_scaled.DeleteObject();
  Invalidate(FALSE);
}

int CPreview::ClearPreview() {
  // BlankPage rebuilds m_loaded as a white page, so afterwards OnPaint, which draws nothing for a
  // null picture, shows white.
  m_loaded.Destroy();
  m_bInteractive = 1;
  m_bShowNumbers = 0;
  BlankPage();
  return 1;
}

int CPreview::LoadPreviewFile(LPCWSTR path, int pixelType) {
  // A missing file has no attributes at all and is tried (and gives a blank page).
  const DWORD attributes = GetFileAttributesW(path);
  // An existing file without the archive attribute is not loaded and the current picture stays;
  // every path returns 1.
  if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_ARCHIVE)) return 1;
  if (m_loaded.Load(path) != S_OK) {
    BlankPage();
    return 1;
  }
  m_loaded.m_nColourMode = m_loaded.GetBPP();
  m_shown.CopyFrom(m_loaded);
  // pixelType 1 gives grey and 2 black and white; any other value shows the file's colours.
  if (pixelType == 1) m_shown.ConvertToGrey();
  if (pixelType == 2) m_shown.ConvertToBlackWhite();
  PictureChanged();
  return 1;
}

void CPreview::SetPreviewColourMode(int pixelType) {
  switch (pixelType) {
    case 0:
      // Mode 0 restores colour from m_loaded. Grey is built from the colour picture, while black
      // and white always starts again from m_loaded.
      if (m_shown.m_nColourMode != 24) m_shown.CopyFrom(m_loaded);
      break;
    case 1:
      if (m_shown.m_nColourMode == 8) return;
      if (m_shown.m_nColourMode != 24) m_shown.CopyFrom(m_loaded);
      m_shown.ConvertToGrey();
      break;
    case 2:
      if (m_shown.m_nColourMode == 1) return;
      m_shown.CopyFrom(m_loaded);
      m_shown.ConvertToBlackWhite();
      break;
    default:
      return;
  }
  PictureChanged();
  RedrawWindow();
}

int CPreview::SetSelectionInches(double x, double y, double width, double height) {
  // m_dScale is window pixels per inch: with 50, x 1 and width 2 give left 50 and right 150.
  const int left = static_cast<int>(x * m_dScale), top = static_cast<int>(y * m_dScale);
  return SetSelectionPixels(left, top, static_cast<int>(width * m_dScale + left),
                            static_cast<int>(height * m_dScale + top));
}

int CPreview::SetSelectionPixels(int left, int top, int right, int bottom) {
  // A rectangle with no width and no height clears the selection and returns 0.
  if (left == right && top == bottom) {
    m_bSelection = false;
    m_selection.SetRectEmpty();
    m_drag.SetRectEmpty();
    return 0;
  }
  const CRect client = ClientRect();
  CRect rect = Normalised(CRect(left, top, right, bottom));
  // Only the right and bottom edges are pulled into the client area; the result replaces the first
  // area, or becomes the first one.
  rect.right = std::min(rect.right, client.right);
  rect.bottom = std::min(rect.bottom, client.bottom);
  m_selection = m_drag = rect;
  if (m_areas.empty())
    m_areas.push_back(rect);
  else
    m_areas.front() = rect;
  m_bSelection = true;
  return 1;
}

// --- Drawing -------------------------------------------------------------------------

// The picture is scaled once and then copied from, so that a flash of the
// frame ten times a second redraws no more than the frame's rectangle.
CBitmap& CPreview::ScaledPicture(CDC& dc, CSize size) {
  // The cached bitmap is reused while the window size is unchanged; PictureChanged deletes it when
  // the picture changes.
  if (m_scaled.GetSafeHandle() && m_scaledSize == size) return m_scaled;
  m_scaled.DeleteObject();
  m_scaled.CreateCompatibleBitmap(&dc, size.cx, size.cy);
  CDC memory;
  memory.CreateCompatibleDC(&dc);
  CBitmap* old = memory.SelectObject(&m_scaled);
  m_shown.DrawStretched(memory, size.cx, size.cy);
  memory.SelectObject(old);
  m_scaledSize = size;
  return m_scaled;
}

void CPreview::DrawFrame(CDC& dc, const CRect& rect, HBRUSH brush, int number) {
  CRect r = Normalised(rect);
  FrameRect(dc, &r, brush);
  // Numbers show only when m_bShowNumbers is set and the number is positive, clipped to a 15-pixel
  // box at the frame's top-left corner.
  if (!m_bShowNumbers || number <= 0) return;
  CRect box(r.left, r.top, std::min(r.right, r.left + 15), std::min(r.bottom, r.top + 15));
  dc.DrawText(CString(std::to_wstring(number)), &box, DT_LEFT | DT_TOP | DT_SINGLELINE);
}

// The scaled picture within `update`, and over it the areas' frames: the
// current one in the flash's stripes, or the area being dragged as it is now.
void CPreview::Draw(CDC& dc, const CRect& update) {
  const CRect client = ClientRect();
  CDC memory;
  memory.CreateCompatibleDC(&dc);
  CBitmap* old = memory.SelectObject(&ScaledPicture(dc, client.Size()));
  // Only the update rectangle of the picture is copied, so a flash that invalidated four one-pixel
  // edges repaints just those, and the paint DC clips the frames to them.
  if (update.Width() > 0 && update.Height() > 0)
    dc.BitBlt(update.left, update.top, update.Width(), update.Height(), &memory, update.left, update.top, SRCCOPY);
  memory.SelectObject(old);
  dc.SetBkMode(OPAQUE);
  dc.SetBkColor(kFrameBack);
  dc.SetTextColor(kFrameText);
  const bool dragging = m_nDragMode != kNone;
  for (size_t i = 0; i < m_areas.size(); ++i) {
    const bool current = static_cast<int>(i) == m_nCurrent;
    // While resizing or moving, the current area is drawn where the drag is now. Only the current
    // area, when no drag runs, gets the flashing brush; every other frame uses brush 0.
    const bool replaced = dragging && m_nDragMode != kNew && current;
    const HBRUSH brush = current && !dragging ? m_brushes[g_flashBrush] : m_brushes[0];
    DrawFrame(dc, replaced ? m_dragShown : m_areas[i], brush, static_cast<int>(i) + 1);
  }
  if (m_nDragMode == kNew) {
    // A new frame gets the next number only while another area may still be added; 0 draws it
    // without a number.
    const bool room = static_cast<int>(m_areas.size()) < m_nMaxAreas;
    DrawFrame(dc, m_dragShown, m_brushes[0], room ? static_cast<int>(m_areas.size()) + 1 : 0);
  }
}

void CPreview::OnPaint() {
  CPaintDC dc(this);
  if (m_loaded.IsNull()) return;
  const RECT& asked = dc.m_ps.rcPaint;
  const CRect client = ClientRect();
  // The paint rectangle is clipped to the client area before drawing.
  Draw(dc, CRect(std::max(asked.left, client.left), std::max(asked.top, client.top),
                 std::min(asked.right, client.right), std::min(asked.bottom, client.bottom)));
}

// The drag as it is now shows at the next paint.
void CPreview::ShowDrag(const CRect& rect) {
  m_dragShown = rect;
  Invalidate(FALSE);
}

// --- The mouse -----------------------------------------------------------------------

int CPreview::HitTest(const CRect& rect, CPoint p) {
  const CRect r = Normalised(rect);
  // Corners are tested first, as 4-pixel squares inside the rectangle (4 top-left, 5 top-right, 6
  // bottom-right, 7 bottom-left). Edges come next, as 4-pixel bands centred on each side (0 left,
  // 1 top, 2 right, 3 bottom), and -1 is a miss. For (10,10)-(50,50), point (11,11) gives 4 and
  // (9,30) gives 0.
  auto in = [&p](int l, int t, int rr, int b) { return p.x >= l && p.x < rr && p.y >= t && p.y < b; };
  if (in(r.left, r.top, r.left + 4, r.top + 4)) return 4;
  if (in(r.right - 4, r.top, r.right, r.top + 4)) return 5;
  if (in(r.right - 4, r.bottom - 4, r.right, r.bottom)) return 6;
  if (in(r.left, r.bottom - 4, r.left + 4, r.bottom)) return 7;
  if (in(r.left - 2, r.top, r.left + 2, r.bottom)) return 0;
  if (in(r.left, r.top - 2, r.right, r.top + 2)) return 1;
  if (in(r.right - 2, r.top, r.right + 2, r.bottom)) return 2;
  if (in(r.left, r.bottom - 2, r.right, r.bottom + 2)) return 3;
  return -1;
}

CRect CPreview::ApplyHandle(CRect r, int handle, CPoint p) const {
  const CRect client = ClientRect();
  // The point is held inside the client area, then the edges the handle names follow it;
  // normalising flips the rectangle when a drag crosses the opposite edge. For example,
  // (10,10)-(50,50) with handle 6 and point (30,70) gives (10,10)-(30,70).
  p.x = std::clamp<LONG>(p.x, 0, client.right);
  p.y = std::clamp<LONG>(p.y, 0, client.bottom);
  const bool left = handle == 0 || handle == 4 || handle == 7, right = handle == 2 || handle == 5 || handle == 6;
  const bool top = handle == 1 || handle == 4 || handle == 5, bottom = handle == 3 || handle == 6 || handle == 7;
  if (left) r.left = p.x;
  if (right) r.right = p.x;
  if (top) r.top = p.y;
  if (bottom) r.bottom = p.y;
  return Normalised(r);
}

CRect CPreview::MovedTo(CPoint p) const {
  const CRect client = ClientRect();
  CRect r = Normalised(m_drag);
  const int w = r.Width(), h = r.Height();
  // The rectangle keeps m_drag's size and the grab offset taken at the press. One crossing the
  // left or top edge is pushed back in first, then one crossing the right or bottom edge, so a
  // rectangle larger than the client stays at left or top 0.
  r.left = p.x - m_offset.x, r.top = p.y - m_offset.y;
  r.right = r.left + w, r.bottom = r.top + h;
  if (r.left < 0) r.left = 0, r.right = w;
  if (r.top < 0) r.top = 0, r.bottom = h;
  if (r.right > client.right) r.right = client.right, r.left = std::max(LONG{0}, client.right - w);
  if (r.bottom > client.bottom) r.bottom = client.bottom, r.top = std::max(LONG{0}, client.bottom - h);
  return r;
}

// The smallest side a drag keeps: 0.3 inch in pixels, rounded up, so a scale of 50 gives 15.
int CPreview::MinimumSize() const { return static_cast<int>(std::ceil(m_dScale * 0.3)); }

void CPreview::Notify(const CRect& rect, int kind) {
  if (!m_hNotify) return;
  // The notice lives on this stack and SendMessageW waits for the handler, so the pointer is valid
  // only during that call. Kind is 0 for a left or right edge, 1 for top or bottom, 2 for a
  // corner, a new area or the whole window, and 3 for a move.
  SelectionNotice notice{rect.left, rect.top, rect.right, rect.bottom, kind, m_dScale};
  ::SendMessageW(m_hNotify, res::WM_SELECTION_CHANGED, reinterpret_cast<WPARAM>(&notice), 0);
}

void CPreview::Append(const CRect& rect) {
  m_areas.push_back(rect);
  m_nCurrent = static_cast<int>(m_areas.size()) - 1;
}

// The index is clamped into the list, and an empty list gets the rectangle as its first area.
void CPreview::StoreCurrent(const CRect& rect) {
  if (m_areas.empty())
    Append(rect);
  else
    m_areas[static_cast<size_t>(std::clamp(m_nCurrent, 0, static_cast<int>(m_areas.size()) - 1))] = rect;
}

void CPreview::StopFlash() { KillTimer(kFlashTimer); }
void CPreview::StartFlash() { SetTimer(kFlashTimer, kFlashMs, nullptr); }

void CPreview::OnLButtonDown(UINT, CPoint point) {
  if (!m_bInteractive) return;
  m_last = point;
  std::optional<CRect> target;
  int handle = -1;
  // The current area is tried before m_selection; a press on a handle starts a resize, and a press
  // inside starts a move.
  if (m_nCurrent >= 0 && m_nCurrent < static_cast<int>(m_areas.size())) {
    const CRect area = Normalised(m_areas[static_cast<size_t>(m_nCurrent)]);
    handle = HitTest(area, point);
    if (handle >= 0 || area.PtInRect(point)) target = area;
  }
  if (!target && m_bSelection) {
    handle = HitTest(m_selection, point);
    if (handle >= 0 || m_selection.PtInRect(point)) target = Normalised(m_selection);
  }
  StopFlash();
  SetCapture();
  // A press outside both clears every area and starts a new one from a one-pixel rectangle, grown
  // by its bottom-right handle (6).
  if (!target) {
    m_areas.clear();
    m_nCurrent = 0;
    m_bSelection = false;
    m_selection = m_drag = m_dragShown = CRect(point.x, point.y, point.x + 1, point.y + 1);
    m_nHandle = 6;
    m_nDragMode = kNew;
    return;
  }
  m_bSelection = true;
  m_selection = m_drag = m_dragShown = *target;
  if (handle >= 0) {
    m_nHandle = handle;
    m_nDragMode = kResize;
  } else {
    m_nHandle = -1;
    m_nDragMode = kMove;
    // The grab offset keeps the rectangle at the same place under the cursor while it moves.
    m_offset = CPoint(point.x - target->left, point.y - target->top);
  }
}

void CPreview::OnMouseMove(UINT flags, CPoint point) {
  m_last = point;
  // With no drag, hovering over an area after a finished drag makes it current, the first in the
  // list winning where areas overlap. The cursor then shows which handle HitTest finds.
  if (!(flags & MK_LBUTTON) || m_nDragMode == kNone) {
    if (!m_areas.empty() && m_bFinished) {
      for (size_t i = 0; i < m_areas.size(); ++i) {
        if (!Normalised(m_areas[i]).PtInRect(point)) continue;
        m_selection = m_drag = Normalised(m_areas[i]);
        m_nCurrent = static_cast<int>(i);
        m_bSelection = true;
        break;
      }
    }
    LPCWSTR cursor = IDC_CROSS;
    if (m_bSelection) {
      switch (HitTest(m_selection, point)) {
        case 0:
        case 2:
          cursor = IDC_SIZEWE;
          break;
        case 1:
        case 3:
          cursor = IDC_SIZENS;
          break;
        case 4:
        case 6:
          cursor = IDC_SIZENWSE;
          break;
        case 5:
        case 7:
          cursor = IDC_SIZENESW;
          break;
        default:
          if (m_selection.PtInRect(point)) cursor = IDC_SIZEALL;
      }
    }
    ::SetCursor(LoadCursorW(nullptr, cursor));
    return;
  }
  const int least = MinimumSize();
  if (m_nDragMode == kResize) {
    const CRect result = ApplyHandle(m_drag, m_nHandle, point);
    ShowDrag(result);
    // The frame follows the mouse, but m_selection changes and a notice goes out only while both
    // sides are at least MinimumSize.
    if (result.Width() < least || result.Height() < least) return;
    m_selection = result;
    m_bSelection = true;
    Notify(result, m_nHandle == 0 || m_nHandle == 2 ? 0 : m_nHandle == 1 || m_nHandle == 3 ? 1 : 2);
  } else if (m_nDragMode == kNew) {
    const CRect result = ApplyHandle(m_drag, 6, point);
    ShowDrag(result);
    m_selection = result;
    // For a new area, m_selection follows even while too small; only the notice waits for the
    // minimum.
    if (result.Width() < least || result.Height() < least) return;
    Notify(result, 2);
  } else if (m_nDragMode == kMove) {
    const CRect result = MovedTo(point);
    m_selection = m_drag = result;
    ShowDrag(result);
    Notify(result, 3);
  }
}

void CPreview::OnLButtonUp(UINT, CPoint point) {
  if (!m_bInteractive) return;
  m_last = point;
  // Releasing capture ends the drag, because OnCaptureChanged commits it. A capture taken by
  // another window therefore ends the drag the same way, at the last point seen.
  ReleaseCapture();
}

void CPreview::OnCaptureChanged(CWnd*) {
  if (!m_bInteractive || m_nDragMode == kNone) return;
  const CPoint point = m_last;
  const CRect client = ClientRect();
  const int least = MinimumSize();
  StartFlash();
  if (m_nDragMode == kResize) {
    const CRect result = ApplyHandle(m_drag, m_nHandle, point);
    m_selection = result;
    // A resize left too small turns the current area into the whole window and reports it.
    if (result.Width() < least || result.Height() < least) {
      StoreCurrent(client);
      Notify(client, 2);
    } else {
      StoreCurrent(result);
    }
    m_bFinished = 1;
  } else if (m_nDragMode == kNew) {
    const CRect result = ApplyHandle(m_drag, 6, point);
    if (result.Width() < least || result.Height() < least) {
      // A new area that is too small becomes the whole window. When the list is full, the new drag
      // is dropped and the selection goes back to the current area.
      Append(client);
      Notify(client, 2);
      m_selection = client;
    } else if (static_cast<int>(m_areas.size()) < m_nMaxAreas) {
      Append(result);
      m_selection = result;
    } else {
      m_selection = m_areas[static_cast<size_t>(m_nCurrent)];
    }
    m_bSelection = true;
    m_bFinished = 1;
  } else if (m_nDragMode == kMove) {
    const CRect result = MovedTo(point);
    m_selection = result;
    // Here the limit is rounded to nearest rather than up. A moved area smaller than it is erased,
    // and the first remaining area becomes the selection.
    const int kept = static_cast<int>(std::lround(m_dScale * 0.3));
    if (result.Width() >= kept && result.Height() >= kept) {
      StoreCurrent(result);
    } else if (!m_areas.empty()) {
      m_areas.erase(m_areas.begin() + std::clamp(m_nCurrent, 0, static_cast<int>(m_areas.size()) - 1));
      m_nCurrent = 0;
      if (m_areas.empty()) {
        m_bSelection = false;
        m_selection.SetRectEmpty();
      } else {
        m_selection = m_areas.front();
      }
    }
  }
  m_nHandle = -1;
  m_nDragMode = kNone;
  Invalidate();
}

void CPreview::OnTimer(UINT_PTR id) {
  if (id != kFlashTimer) return;
  const DWORD now = GetTickCount();
  // Unsigned subtraction keeps this check right across the tick count's wrap. g_lastFlash is
  // shared by the whole process, so all previews together step the pattern at most once per
  // period.
  if (now - g_lastFlash < kFlashMs) return;
  g_lastFlash = now;
  if (m_areas.empty() || m_nCurrent < 0 || m_nCurrent >= static_cast<int>(m_areas.size())) return;
  // g_flashBrush cycles 0 to 7 over m_brushes.
  g_flashBrush = (g_flashBrush + 1) % 8;
  // The frame's stripes move on: its four edges are drawn again, not the
  // picture inside.
  const CRect area = Normalised(m_areas[static_cast<size_t>(m_nCurrent)]);
  for (const CRect& edge : {CRect(area.left, area.top, area.right, area.top + 1),
                            CRect(area.left, area.bottom - 1, area.right, area.bottom),
                            CRect(area.left, area.top, area.left + 1, area.bottom),
                            CRect(area.right - 1, area.top, area.right, area.bottom)})
    InvalidateRect(&edge, FALSE);
}

}  // namespace mirvo
