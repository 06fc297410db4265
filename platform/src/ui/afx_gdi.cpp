// The framework's GDI objects and device contexts.
#include <platform/resources.h>
#include <win/afxwin.h>

#include <platform/draw.h>
#include <platform/text.h>
#include <win/text.h>

#include <memory>
#include <unordered_map>

namespace {

// A wrapper takes a handle only while it holds none.
template <class H>
BOOL attachHandle(H& slot, H handle) {
  // A null handle is refused, and so is any handle while one is already held. Callers delete or
  // detach the old handle first.
  if (!handle || slot) return FALSE;
  slot = handle;
  return TRUE;
}

template <class H>
H detachHandle(H& slot) {
  H handle = slot;
  slot = nullptr;
  return handle;
}

}  // namespace

// --- GDI objects ------------------------------------------------------------------------

CGdiObject::~CGdiObject() {
  // Temporary wrappers do not own their handles, so they never delete them.
  if (!temporary_) DeleteObject();
}

BOOL CGdiObject::Attach(HGDIOBJ object) { return attachHandle(m_hObject, object); }
HGDIOBJ CGdiObject::Detach() { return detachHandle(m_hObject); }

BOOL CGdiObject::DeleteObject() {
  if (!m_hObject) return FALSE;
  // The handle is detached first, so the wrapper is empty even if deletion fails.
  return ::DeleteObject(Detach());
}

template <class T>
T* platform::afx::gdiWrapper(HGDIOBJ object) {
  if (!object) return nullptr;
  // Each thread keeps one wrapper per handle and hands out the same pointer on every call.
  // Wrappers are marked temporary so they never delete the handle, and they live until the thread
  // ends.
  thread_local std::unordered_map<HGDIOBJ, std::unique_ptr<T>> wrappers;
  auto& slot = wrappers[object];
  if (!slot) {
    slot = std::make_unique<T>();
    slot->m_hObject = object;
    slot->temporary_ = true;
  }
  return slot.get();
}

template CGdiObject* platform::afx::gdiWrapper<CGdiObject>(HGDIOBJ);
template CPen* platform::afx::gdiWrapper<CPen>(HGDIOBJ);
template CBrush* platform::afx::gdiWrapper<CBrush>(HGDIOBJ);
template CFont* platform::afx::gdiWrapper<CFont>(HGDIOBJ);
template CBitmap* platform::afx::gdiWrapper<CBitmap>(HGDIOBJ);

// A null bitmap returns FALSE without creating a brush.
BOOL CBrush::CreatePatternBrush(CBitmap* bitmap) { return bitmap && Attach(::CreatePatternBrush(*bitmap)); }

BOOL CFont::CreatePointFont(int tenthsOfPoint, LPCWSTR faceName) {
  constexpr int kPixelsPerInch = 96, kTenthsPerInch = 720;
  LOGFONTW font{};
  // Points are converted at 96 pixels per inch with rounding. For example, 100 tenths gives (9600
  // + 360) / 720 = 13, so the height is -13. A negative height selects the character height.
  font.lfHeight = -((tenthsOfPoint * kPixelsPerInch + kTenthsPerInch / 2) / kTenthsPerInch);
  font.lfWeight = FW_NORMAL;
  lstrcpynW(font.lfFaceName, faceName ? faceName : L"", LF_FACESIZE);
  return CreateFontIndirect(&font);
}

// Kept out of line so that the return address belongs to the true caller.
__attribute__((noinline)) BOOL CBitmap::LoadBitmap(UINT id) {
  // The caller's own module: a library's bitmaps are its own.
  HMODULE caller = platform::res::moduleOf(__builtin_return_address(0));
  return Attach(::LoadBitmapW(platform::afx::resourceHandleOf(caller), MAKEINTRESOURCEW(id)));
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height) {
  return Attach(::CreateCompatibleBitmap(dc ? dc->m_hDC : nullptr, width, height));
}

// --- Device contexts ------------------------------------------------------------------

CDC::~CDC() {
  // Only owned DCs are deleted here; borrowed and released ones belong to others.
  if (ownership_ == Ownership::Owned) DeleteDC();
}

CDC* CDC::FromHandle(HDC hdc) {
  if (!hdc) return nullptr;
  // One borrowed wrapper per DC per thread, reused on every call and never deleting the DC.
  thread_local std::unordered_map<HDC, std::unique_ptr<CDC>> wrappers;
  auto& slot = wrappers[hdc];
  if (!slot) {
    slot = std::make_unique<CDC>();
    slot->m_hDC = hdc;
    slot->ownership_ = Ownership::Borrowed;
  }
  return slot.get();
}

BOOL CDC::Attach(HDC hdc) { return attachHandle(m_hDC, hdc); }
HDC CDC::Detach() { return detachHandle(m_hDC); }

BOOL CDC::DeleteDC() {
  if (!m_hDC) return FALSE;
  return ::DeleteDC(Detach());
}

void CDC::FillSolidRect(LPCRECT rect, COLORREF color) {
  // The brush lives only for this one fill.
  HBRUSH brush = ::CreateSolidBrush(color);
  ::FillRect(m_hDC, rect, brush);
  ::DeleteObject(brush);
  ::SetBkColor(m_hDC, color);  // as the framework's, which paints with the background colour
}

void CDC::FillSolidRect(int x, int y, int width, int height, COLORREF color) {
  const RECT r{x, y, x + width, y + height};
  FillSolidRect(&r, color);
}

CSize CDC::GetTextExtent(const CString& text) const {
  SIZE size{};
  ::GetTextExtentPoint32W(m_hDC, text, text.GetLength(), &size);
  return size;
}

CPaintDC::CPaintDC(CWnd* window) : hwnd_(window->m_hWnd) {
  // BeginPaint is paired with EndPaint in the destructor. The Released mark keeps the base class
  // from deleting the DC.
  m_hDC = ::BeginPaint(hwnd_, &m_ps);
  ownership_ = Ownership::Released;
}

CPaintDC::~CPaintDC() {
  ::EndPaint(hwnd_, &m_ps);
  // m_hDC is cleared after EndPaint, so the base destructor finds no handle.
  m_hDC = nullptr;
}

CClientDC::CClientDC(CWnd* window) : hwnd_(window ? window->m_hWnd : nullptr) {
  // With no window, GetDC returns the screen's DC, which ReleaseDC returns in the destructor.
  m_hDC = ::GetDC(hwnd_);
  ownership_ = Ownership::Released;
}

CClientDC::~CClientDC() {
  ::ReleaseDC(hwnd_, m_hDC);
  m_hDC = nullptr;
}
