// The framework's window classes: CCmdTarget with message maps, CWnd,
// CDialog, CWinApp, the data exchange (DDX_/DDV_) and the geometry helpers
// CPoint, CSize, CRect; the device-context wrapper CDC as far as the message
// handlers hand one out.
//
// Message maps keep the framework's shape and order: BEGIN_MESSAGE_MAP /
// ON_* / END_MESSAGE_MAP in the class's source, DECLARE_MESSAGE_MAP in its
// declaration; a message goes to the first matching entry of the most
// derived class, then of its bases; WM_COMMAND and WM_NOTIFY from a control
// are first offered to the control's own object (reflection: ON_*_REFLECT).
// A window gets its object by subclassing: its procedure becomes the
// framework's, which calls the object's WindowProc; what no entry handles
// goes to the procedure the window had before (Default()).
#pragma once

#include <platform/afx.h>
#include <platform/resources.h>
#include <win/cstring.h>
#include <win/dialogs.h>
#include <win/gdi.h>
#include <win/kernel.h>
#include <win/menus.h>
#include <win/paint.h>
#include <win/resources.h>
#include <win/user.h>

#include <cstdint>
#include <string>

#define afx_msg

// --- Geometry -----------------------------------------------------------------
class CPoint : public POINT {
 public:
  CPoint() : POINT{0, 0} {}
  CPoint(int x, int y) : POINT{x, y} {}
  CPoint(POINT p) : POINT(p) {}
  explicit CPoint(LPARAM lParam) : POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))} {}
  bool operator==(const CPoint& o) const { return x == o.x && y == o.y; }
};

class CSize : public SIZE {
 public:
  CSize() : SIZE{0, 0} {}
  CSize(int cx, int cy) : SIZE{cx, cy} {}
  CSize(SIZE s) : SIZE(s) {}
  bool operator==(const CSize& o) const { return cx == o.cx && cy == o.cy; }
};

class CRect : public RECT {
 public:
  CRect() : RECT{0, 0, 0, 0} {}
  CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
  CRect(const RECT& r) : RECT(r) {}
  CRect(POINT topLeft, SIZE size) : RECT{topLeft.x, topLeft.y, topLeft.x + size.cx, topLeft.y + size.cy} {}
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  CSize Size() const { return {Width(), Height()}; }
  CPoint TopLeft() const { return {left, top}; }
  CPoint BottomRight() const { return {right, bottom}; }
  CPoint CenterPoint() const { return {(left + right) / 2, (top + bottom) / 2}; }
  BOOL IsRectEmpty() const { return right <= left || bottom <= top; }
  BOOL PtInRect(POINT p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  void SetRect(int l, int t, int r, int b) { *this = CRect(l, t, r, b); }
  void SetRectEmpty() { SetRect(0, 0, 0, 0); }
  void OffsetRect(int dx, int dy) { left += dx, right += dx, top += dy, bottom += dy; }
  void InflateRect(int dx, int dy) { left -= dx, right += dx, top -= dy, bottom += dy; }
  void DeflateRect(int dx, int dy) { InflateRect(-dx, -dy); }
  void NormalizeRect();
  operator LPRECT() { return this; }
  operator LPCRECT() const { return this; }
  bool operator==(const CRect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
};

// --- GDI objects and device contexts -----------------------------------------------
// A GDI object owned by its C++ object (deleted with it), or, from
// FromHandle, a wrapper that owns nothing and lasts for the thread.
class CGdiObject {
 public:
  CGdiObject() = default;
  virtual ~CGdiObject();
  CGdiObject(const CGdiObject&) = delete;
  CGdiObject& operator=(const CGdiObject&) = delete;
  HGDIOBJ m_hObject = nullptr;
  operator HGDIOBJ() const { return m_hObject; }
  HGDIOBJ GetSafeHandle() const { return m_hObject; }
  BOOL Attach(HGDIOBJ object);
  HGDIOBJ Detach();
  BOOL DeleteObject();
  int GetObject(int size, LPVOID out) const { return ::GetObjectW(m_hObject, size, out); }

 protected:
  bool temporary_ = false;
  template <class T>
  friend T* platform::afx::gdiWrapper(HGDIOBJ object);
};

class CPen : public CGdiObject {
 public:
  CPen() = default;
  CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
  BOOL CreatePen(int style, int width, COLORREF color) { return Attach(::CreatePen(style, width, color)); }
  operator HPEN() const { return static_cast<HPEN>(m_hObject); }
  static CPen* FromHandle(HPEN pen) { return platform::afx::gdiWrapper<CPen>(pen); }
};

class CBitmap;
class CBrush : public CGdiObject {
 public:
  CBrush() = default;
  explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
  BOOL CreateSolidBrush(COLORREF color) { return Attach(::CreateSolidBrush(color)); }
  BOOL CreatePatternBrush(CBitmap* bitmap);
  BOOL CreateSysColorBrush(int index) { return Attach(::GetSysColorBrush(index)); }
  operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
  static CBrush* FromHandle(HBRUSH brush) { return platform::afx::gdiWrapper<CBrush>(brush); }
};

class CFont : public CGdiObject {
 public:
  BOOL CreateFontIndirect(const LOGFONTW* font) { return Attach(::CreateFontIndirectW(font)); }
  BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                  BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                  BYTE pitchAndFamily, LPCWSTR faceName) {
    return Attach(::CreateFontW(height, width, escapement, orientation, weight, italic, underline, strikeOut, charSet,
                                outPrecision, clipPrecision, quality, pitchAndFamily, faceName));
  }
  // A size in tenths of a point, at the layer's 96 pixels per inch.
  BOOL CreatePointFont(int tenthsOfPoint, LPCWSTR faceName);
  int GetLogFont(LOGFONTW* font) const { return GetObject(sizeof(LOGFONTW), font); }
  operator HFONT() const { return static_cast<HFONT>(m_hObject); }
  static CFont* FromHandle(HFONT font) { return platform::afx::gdiWrapper<CFont>(font); }
};

class CBitmap : public CGdiObject {
 public:
  // From the resources of the calling code's module (its resource handle).
  BOOL LoadBitmap(UINT id);
  BOOL CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
    return Attach(::CreateBitmap(width, height, planes, bitsPerPixel, bits));
  }
  BOOL CreateCompatibleBitmap(class CDC* dc, int width, int height);
  int GetBitmap(BITMAP* info) const { return GetObject(sizeof(BITMAP), info); }
  operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
  static CBitmap* FromHandle(HBITMAP bitmap) { return platform::afx::gdiWrapper<CBitmap>(bitmap); }
};

class CRgn : public CGdiObject {
 public:
  BOOL CreateRectRgn(int left, int top, int right, int bottom) {
    return Attach(::CreateRectRgn(left, top, right, bottom));
  }
  BOOL CreateRectRgnIndirect(LPCRECT rect) { return Attach(::CreateRectRgnIndirect(rect)); }
  int CombineRgn(CRgn* a, CRgn* b, int mode) {
    return ::CombineRgn(*this, *a, b ? static_cast<HRGN>(*b) : nullptr, mode);
  }
  BOOL PtInRegion(int x, int y) const { return ::PtInRegion(*this, x, y); }
  int GetRgnBox(LPRECT rect) const { return ::GetRgnBox(*this, rect); }
  int OffsetRgn(int dx, int dy) { return ::OffsetRgn(*this, dx, dy); }
  operator HRGN() const { return static_cast<HRGN>(m_hObject); }
};

class CWnd;

// A device context. A CDC made with CreateCompatibleDC owns its DC; the
// paint and client DCs release theirs; FromHandle wraps one for the thread.
class CDC {
 public:
  CDC() = default;
  virtual ~CDC();
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;
  HDC m_hDC = nullptr;
  operator HDC() const { return m_hDC; }
  HDC GetSafeHdc() const { return m_hDC; }
  static CDC* FromHandle(HDC hdc);
  BOOL Attach(HDC hdc);
  HDC Detach();
  BOOL CreateCompatibleDC(CDC* dc) { return Attach(::CreateCompatibleDC(dc ? dc->m_hDC : nullptr)); }
  BOOL DeleteDC();

  // Selection; the previous object comes back as the thread's wrapper.
  CPen* SelectObject(CPen* pen) { return CPen::FromHandle(static_cast<HPEN>(::SelectObject(m_hDC, *pen))); }
  CBrush* SelectObject(CBrush* brush) { return CBrush::FromHandle(static_cast<HBRUSH>(::SelectObject(m_hDC, *brush))); }
  CFont* SelectObject(CFont* font) { return CFont::FromHandle(static_cast<HFONT>(::SelectObject(m_hDC, *font))); }
  CBitmap* SelectObject(CBitmap* bitmap) {
    return CBitmap::FromHandle(static_cast<HBITMAP>(::SelectObject(m_hDC, *bitmap)));
  }
  HGDIOBJ SelectObject(HGDIOBJ object) { return ::SelectObject(m_hDC, object); }
  CGdiObject* SelectStockObject(int index) {
    return platform::afx::gdiWrapper<CGdiObject>(::SelectObject(m_hDC, ::GetStockObject(index)));
  }
  int SelectClipRgn(CRgn* region) { return ::SelectClipRgn(m_hDC, region ? static_cast<HRGN>(*region) : nullptr); }
  int IntersectClipRect(int l, int t, int r, int b) { return ::IntersectClipRect(m_hDC, l, t, r, b); }
  int IntersectClipRect(LPCRECT rect) { return IntersectClipRect(rect->left, rect->top, rect->right, rect->bottom); }
  int SaveDC() { return ::SaveDC(m_hDC); }
  BOOL RestoreDC(int saved) { return ::RestoreDC(m_hDC, saved); }

  // Attributes.
  COLORREF SetTextColor(COLORREF c) { return ::SetTextColor(m_hDC, c); }
  COLORREF SetBkColor(COLORREF c) { return ::SetBkColor(m_hDC, c); }
  int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
  UINT SetTextAlign(UINT align) { return ::SetTextAlign(m_hDC, align); }
  int SetStretchBltMode(int mode) { return ::SetStretchBltMode(m_hDC, mode); }
  CPoint SetViewportOrg(int x, int y) {
    POINT old{};
    ::SetViewportOrgEx(m_hDC, x, y, &old);
    return old;
  }
  int GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hDC, index); }

  // Drawing.
  CPoint MoveTo(int x, int y) {
    POINT old{};
    ::MoveToEx(m_hDC, x, y, &old);
    return old;
  }
  BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
  BOOL Polyline(const POINT* points, int count) { return ::Polyline(m_hDC, points, count); }
  BOOL Polygon(const POINT* points, int count) { return ::Polygon(m_hDC, points, count); }
  BOOL Rectangle(int l, int t, int r, int b) { return ::Rectangle(m_hDC, l, t, r, b); }
  BOOL Rectangle(LPCRECT rect) { return Rectangle(rect->left, rect->top, rect->right, rect->bottom); }
  BOOL Ellipse(int l, int t, int r, int b) { return ::Ellipse(m_hDC, l, t, r, b); }
  void FillRect(LPCRECT rect, CBrush* brush) { ::FillRect(m_hDC, rect, *brush); }
  void FillSolidRect(LPCRECT rect, COLORREF color);
  void FillSolidRect(int x, int y, int width, int height, COLORREF color);
  void FrameRect(LPCRECT rect, CBrush* brush) { ::FrameRect(m_hDC, rect, *brush); }
  void InvertRect(LPCRECT rect) { ::InvertRect(m_hDC, rect); }
  void DrawFocusRect(LPCRECT rect) { ::DrawFocusRect(m_hDC, rect); }
  BOOL DrawEdge(LPRECT rect, UINT edge, UINT flags) { return ::DrawEdge(m_hDC, rect, edge, flags); }
  BOOL DrawFrameControl(LPRECT rect, UINT type, UINT state) { return ::DrawFrameControl(m_hDC, rect, type, state); }
  BOOL DrawIcon(int x, int y, HICON icon) { return ::DrawIcon(m_hDC, x, y, icon); }
  COLORREF SetPixel(int x, int y, COLORREF c) { return ::SetPixel(m_hDC, x, y, c); }
  COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
  BOOL PatBlt(int x, int y, int width, int height, DWORD rop) { return ::PatBlt(m_hDC, x, y, width, height, rop); }
  BOOL BitBlt(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc, DWORD rop) {
    return ::BitBlt(m_hDC, x, y, width, height, src ? src->m_hDC : nullptr, xSrc, ySrc, rop);
  }
  BOOL StretchBlt(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc, int srcWidth, int srcHeight,
                  DWORD rop) {
    return ::StretchBlt(m_hDC, x, y, width, height, src->m_hDC, xSrc, ySrc, srcWidth, srcHeight, rop);
  }

  // Text.
  BOOL TextOut(int x, int y, const CString& text) { return ::TextOutW(m_hDC, x, y, text, text.GetLength()); }
  int DrawText(const CString& text, LPRECT rect, UINT format) {
    return ::DrawTextW(m_hDC, text, text.GetLength(), rect, format);
  }
  CSize GetTextExtent(const CString& text) const;
  BOOL GetTextMetrics(TEXTMETRICW* metrics) const { return ::GetTextMetricsW(m_hDC, metrics); }

 protected:
  enum class Ownership { Owned, Released, Borrowed };
  Ownership ownership_ = Ownership::Owned;
};

// The DC of a WM_PAINT handler (BeginPaint and EndPaint).
class CPaintDC : public CDC {
 public:
  explicit CPaintDC(CWnd* window);
  ~CPaintDC() override;
  PAINTSTRUCT m_ps{};

 private:
  HWND hwnd_;
};

// A DC of a window's client area (GetDC and ReleaseDC).
class CClientDC : public CDC {
 public:
  explicit CClientDC(CWnd* window);
  ~CClientDC() override;

 private:
  HWND hwnd_;
};

// --- Message maps ---------------------------------------------------------------
class CCmdTarget;
class CWnd;

// One entry: the message (0 ends a table), the notification code and the
// control id range for WM_COMMAND and WM_NOTIFY, the variable that holds a
// registered message's number, and the thunk that calls the handler; the
// thunk returns false when the handler declined (the _EX reflections, a
// null brush from a reflected CtlColor).
using AFX_THUNK = bool (*)(CCmdTarget* target, WPARAM wParam, LPARAM lParam, LRESULT* result);
struct AFX_MSGMAP_ENTRY {
  UINT message;
  UINT code;
  UINT id;
  UINT lastId;
  const UINT* registeredMessage;
  AFX_THUNK thunk;
};
struct AFX_MSGMAP {
  const AFX_MSGMAP* (*base)();
  const AFX_MSGMAP_ENTRY* entries;
};

// Reflected messages, as a control's own map sees them.
constexpr UINT WM_REFLECT_BASE = 0xBC00;

#define DECLARE_MESSAGE_MAP()                       \
 protected:                                         \
  static const AFX_MSGMAP* GetThisMessageMap();     \
  const AFX_MSGMAP* GetMessageMap() const override; \
                                                    \
 public:

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                      \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                                 \
    using ThisClass [[maybe_unused]] = theClass;                                    \
    using TheBaseClass = baseClass;                                                 \
    static const AFX_MSGMAP_ENTRY entries[] = {
#define END_MESSAGE_MAP()                                                    \
  { 0, 0, 0, 0, nullptr, nullptr }                                           \
  }                                                                          \
  ;                                                                          \
  static const AFX_MSGMAP map = {&TheBaseClass::GetThisMessageMap, entries}; \
  return &map;                                                               \
  }

// Run-time class information: accepted so that the classes keep their
// declarations; nothing in the layer asks a class for its run-time class.
#define DECLARE_DYNAMIC(theClass)
#define DECLARE_DYNCREATE(theClass)
#define IMPLEMENT_DYNAMIC(theClass, baseClass)
#define IMPLEMENT_DYNCREATE(theClass, baseClass)

#define AFX_ENTRY(message, code, id, lastId, body)                                         \
  {message,                                                                                \
   code,                                                                                   \
   static_cast<UINT>(id),                                                                  \
   static_cast<UINT>(lastId),                                                              \
   nullptr,                                                                                \
   [](CCmdTarget* target_, [[maybe_unused]] WPARAM wParam, [[maybe_unused]] LPARAM lParam, \
      [[maybe_unused]] LRESULT* result_) -> bool {                                         \
     [[maybe_unused]] auto* self_ = static_cast<ThisClass*>(target_);                      \
     body;                                                                                 \
   }},
#define AFX_MSG(message, call) AFX_ENTRY(message, 0, 0, 0, call; return true)

#define ON_WM_CREATE() \
  AFX_ENTRY(WM_CREATE, 0, 0, 0, *result_ = self_->OnCreate(reinterpret_cast<LPCREATESTRUCTW>(lParam)); return true)
#define ON_WM_DESTROY() AFX_MSG(WM_DESTROY, self_->OnDestroy())
#define ON_WM_CLOSE() AFX_MSG(WM_CLOSE, self_->OnClose())
#define ON_WM_TIMER() AFX_MSG(WM_TIMER, self_->OnTimer(static_cast<UINT_PTR>(wParam)))
#define ON_WM_SIZE() AFX_MSG(WM_SIZE, self_->OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)))
#define ON_WM_MOVE() \
  AFX_MSG(WM_MOVE, self_->OnMove(static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))))
#define ON_WM_SHOWWINDOW() \
  AFX_MSG(WM_SHOWWINDOW, self_->OnShowWindow(static_cast<BOOL>(wParam), static_cast<UINT>(lParam)))
#define ON_WM_PAINT() AFX_MSG(WM_PAINT, self_->OnPaint())
#define AFX_KEY_ARGS static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)
#define ON_WM_CHAR() AFX_MSG(WM_CHAR, self_->OnChar(AFX_KEY_ARGS))
#define ON_WM_KEYDOWN() AFX_MSG(WM_KEYDOWN, self_->OnKeyDown(AFX_KEY_ARGS))
#define ON_WM_KEYUP() AFX_MSG(WM_KEYUP, self_->OnKeyUp(AFX_KEY_ARGS))
#define ON_WM_SYSKEYDOWN() AFX_MSG(WM_SYSKEYDOWN, self_->OnSysKeyDown(AFX_KEY_ARGS))
#define ON_WM_KILLFOCUS() AFX_MSG(WM_KILLFOCUS, self_->OnKillFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam))))
#define ON_WM_SETFOCUS() AFX_MSG(WM_SETFOCUS, self_->OnSetFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam))))
#define AFX_MOUSE_ARGS static_cast<UINT>(wParam), CPoint(lParam)
#define ON_WM_LBUTTONDOWN() AFX_MSG(WM_LBUTTONDOWN, self_->OnLButtonDown(AFX_MOUSE_ARGS))
#define ON_WM_LBUTTONUP() AFX_MSG(WM_LBUTTONUP, self_->OnLButtonUp(AFX_MOUSE_ARGS))
#define ON_WM_LBUTTONDBLCLK() AFX_MSG(WM_LBUTTONDBLCLK, self_->OnLButtonDblClk(AFX_MOUSE_ARGS))
#define ON_WM_RBUTTONDOWN() AFX_MSG(WM_RBUTTONDOWN, self_->OnRButtonDown(AFX_MOUSE_ARGS))
#define ON_WM_MOUSEMOVE() AFX_MSG(WM_MOUSEMOVE, self_->OnMouseMove(AFX_MOUSE_ARGS))
#define ON_WM_CAPTURECHANGED() \
  AFX_MSG(WM_CAPTURECHANGED, self_->OnCaptureChanged(CWnd::FromHandle(reinterpret_cast<HWND>(lParam))))
#define ON_WM_SYSCOMMAND() AFX_MSG(WM_SYSCOMMAND, self_->OnSysCommand(static_cast<UINT>(wParam), lParam))
#define ON_WM_ACTIVATE() \
  AFX_MSG(WM_ACTIVATE,   \
          self_->OnActivate(LOWORD(wParam), CWnd::FromHandle(reinterpret_cast<HWND>(lParam)), HIWORD(wParam)))
#define ON_WM_HELPINFO() \
  AFX_ENTRY(WM_HELP, 0, 0, 0, *result_ = self_->OnHelpInfo(reinterpret_cast<HELPINFO*>(lParam)); return true)
#define ON_WM_ENABLE() AFX_MSG(WM_ENABLE, self_->OnEnable(static_cast<BOOL>(wParam)))
#define ON_WM_HSCROLL()                                                        \
  AFX_MSG(WM_HSCROLL,                                                          \
          self_->OnHScroll(LOWORD(wParam), static_cast<SHORT>(HIWORD(wParam)), \
                           reinterpret_cast<CScrollBar*>(CWnd::FromHandle(reinterpret_cast<HWND>(lParam)))))
#define ON_WM_VSCROLL()                                                        \
  AFX_MSG(WM_VSCROLL,                                                          \
          self_->OnVScroll(LOWORD(wParam), static_cast<SHORT>(HIWORD(wParam)), \
                           reinterpret_cast<CScrollBar*>(CWnd::FromHandle(reinterpret_cast<HWND>(lParam)))))
#define ON_WM_ERASEBKGND()                                                                                          \
  AFX_ENTRY(WM_ERASEBKGND, 0, 0, 0, *result_ = self_->OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(wParam))); \
            return true)
#define ON_WM_QUERYDRAGICON() \
  AFX_ENTRY(WM_QUERYDRAGICON, 0, 0, 0, *result_ = reinterpret_cast<LRESULT>(self_->OnQueryDragIcon()); return true)
#define ON_WM_GETDLGCODE() AFX_ENTRY(WM_GETDLGCODE, 0, 0, 0, *result_ = self_->OnGetDlgCode(); return true)
#define ON_WM_SETCURSOR()                                                                                              \
  AFX_ENTRY(                                                                                                           \
      WM_SETCURSOR, 0, 0, 0,                                                                                           \
      *result_ = self_->OnSetCursor(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)), LOWORD(lParam), HIWORD(lParam)); \
      return true)
// The framework's one colour message (every WM_CTLCOLOR*, with its kind).
#define ON_WM_CTLCOLOR()                                                                                             \
  AFX_ENTRY(WM_CTLCOLOR, 0, 0, 0,                                                                                    \
            *result_ = reinterpret_cast<LRESULT>(self_->OnCtlColor(CDC::FromHandle(reinterpret_cast<HDC>(wParam)),   \
                                                                   CWnd::FromHandle(reinterpret_cast<HWND>(lParam)), \
                                                                   static_cast<UINT>(*result_)));                    \
            return true)

#define ON_COMMAND(id, fn) AFX_ENTRY(WM_COMMAND, 0, id, id, self_->fn(); return true)
#define ON_COMMAND_RANGE(id, lastId, fn) \
  AFX_ENTRY(WM_COMMAND, 0, id, lastId, self_->fn(static_cast<UINT>(LOWORD(wParam))); return true)
#define ON_CONTROL(code, id, fn) AFX_ENTRY(WM_COMMAND, code, id, id, self_->fn(); return true)
#define ON_CONTROL_RANGE(code, id, lastId, fn) \
  AFX_ENTRY(WM_COMMAND, code, id, lastId, self_->fn(static_cast<UINT>(LOWORD(wParam))); return true)
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_EN_CHANGE(id, fn) ON_CONTROL(EN_CHANGE, id, fn)
#define ON_EN_UPDATE(id, fn) ON_CONTROL(EN_UPDATE, id, fn)
#define ON_EN_KILLFOCUS(id, fn) ON_CONTROL(EN_KILLFOCUS, id, fn)
#define ON_EN_SETFOCUS(id, fn) ON_CONTROL(EN_SETFOCUS, id, fn)
#define ON_EN_MAXTEXT(id, fn) ON_CONTROL(EN_MAXTEXT, id, fn)
#define ON_CBN_SELCHANGE(id, fn) ON_CONTROL(CBN_SELCHANGE, id, fn)
#define ON_CBN_EDITCHANGE(id, fn) ON_CONTROL(CBN_EDITCHANGE, id, fn)
#define ON_CBN_DROPDOWN(id, fn) ON_CONTROL(CBN_DROPDOWN, id, fn)
#define ON_CBN_CLOSEUP(id, fn) ON_CONTROL(CBN_CLOSEUP, id, fn)
#define ON_CBN_KILLFOCUS(id, fn) ON_CONTROL(CBN_KILLFOCUS, id, fn)
#define ON_CBN_SELENDOK(id, fn) ON_CONTROL(CBN_SELENDOK, id, fn)
#define ON_LBN_SELCHANGE(id, fn) ON_CONTROL(LBN_SELCHANGE, id, fn)
#define ON_LBN_DBLCLK(id, fn) ON_CONTROL(LBN_DBLCLK, id, fn)
#define ON_NOTIFY(code, id, fn)                                                                               \
  AFX_ENTRY(WM_NOTIFY, static_cast<UINT>(code), id, id, self_->fn(reinterpret_cast<NMHDR*>(lParam), result_); \
            return true)
#define ON_NOTIFY_RANGE(code, id, lastId, fn)                                                                        \
  AFX_ENTRY(WM_NOTIFY, static_cast<UINT>(code), id, lastId,                                                          \
            self_->fn(static_cast<UINT>(reinterpret_cast<NMHDR*>(lParam)->idFrom), reinterpret_cast<NMHDR*>(lParam), \
                      result_);                                                                                      \
            return true)
#define ON_MESSAGE(message, fn) AFX_ENTRY(message, 0, 0, 0, *result_ = self_->fn(wParam, lParam); return true)
#define ON_REGISTERED_MESSAGE(variable, fn)                                                                 \
  {0, 0, 0, 0, &variable, [](CCmdTarget* target_, WPARAM wParam, LPARAM lParam, LRESULT* result_) -> bool { \
     *result_ = static_cast<ThisClass*>(target_)->fn(wParam, lParam);                                       \
     return true;                                                                                           \
   }},

// Reflection: the control's own object sees its notifications first.
#define ON_CONTROL_REFLECT(code, fn) AFX_ENTRY(WM_REFLECT_BASE + WM_COMMAND, code, 0, 0, self_->fn(); return true)
#define ON_CONTROL_REFLECT_EX(code, fn) AFX_ENTRY(WM_REFLECT_BASE + WM_COMMAND, code, 0, 0, return self_->fn() != FALSE)
#define ON_NOTIFY_REFLECT(code, fn)                                     \
  AFX_ENTRY(WM_REFLECT_BASE + WM_NOTIFY, static_cast<UINT>(code), 0, 0, \
            self_->fn(reinterpret_cast<NMHDR*>(lParam), result_);       \
            return true)
#define ON_NOTIFY_REFLECT_EX(code, fn)                                  \
  AFX_ENTRY(WM_REFLECT_BASE + WM_NOTIFY, static_cast<UINT>(code), 0, 0, \
            return self_->fn(reinterpret_cast<NMHDR*>(lParam), result_) != FALSE)
#define ON_WM_CTLCOLOR_REFLECT()                                                                                  \
  AFX_ENTRY(WM_REFLECT_BASE + WM_CTLCOLOR, 0, 0, 0, {                                                             \
    HBRUSH brush_ = self_->CtlColor(CDC::FromHandle(reinterpret_cast<HDC>(wParam)), static_cast<UINT>(*result_)); \
    *result_ = reinterpret_cast<LRESULT>(brush_);                                                                 \
    return brush_ != nullptr;                                                                                     \
  })

// --- Command targets ------------------------------------------------------------
class CCmdTarget {
 public:
  virtual ~CCmdTarget() = default;
  // The wait cursor while a long operation runs (recorded, see platform/ui.h).
  void BeginWaitCursor();
  void EndWaitCursor();
  void RestoreWaitCursor();

  // Finds the handler of a WM_COMMAND (code, id) or WM_NOTIFY and calls it.
  virtual BOOL OnCmdMsg(UINT message, UINT code, UINT id, WPARAM wParam, LPARAM lParam, LRESULT* result);

 protected:
  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;
  // The first entry for a message (and code and id) in this class or a base.
  const AFX_MSGMAP_ENTRY* FindEntry(UINT message, UINT code, UINT id) const;
  // Calls the entries that match, most derived first, until one handles it.
  bool Dispatch(UINT message, UINT code, UINT id, WPARAM wParam, LPARAM lParam, LRESULT* result);
};

class CScrollBar;
class CDataExchange;

// A menu of the layer (win/menus.h); FromHandle wraps one for the thread.
class CMenu {
 public:
  HMENU m_hMenu = nullptr;
  operator HMENU() const { return m_hMenu; }
  static CMenu* FromHandle(HMENU menu);
  BOOL AppendMenu(UINT flags, UINT_PTR id = 0, LPCWSTR text = nullptr) {
    return ::AppendMenuW(m_hMenu, flags, id, text);
  }
  BOOL DeleteMenu(UINT item, UINT flags) { return ::DeleteMenu(m_hMenu, item, flags); }
  UINT EnableMenuItem(UINT item, UINT flags) { return ::EnableMenuItem(m_hMenu, item, flags); }
  UINT GetMenuState(UINT item, UINT flags) const { return ::GetMenuState(m_hMenu, item, flags); }
  int GetMenuItemCount() const { return ::GetMenuItemCount(m_hMenu); }
  UINT GetMenuItemID(int position) const { return ::GetMenuItemID(m_hMenu, position); }
};

// --- Windows ----------------------------------------------------------------------
class CWnd : public CCmdTarget {
 public:
  CWnd() = default;
  ~CWnd() override;
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  HWND m_hWnd = nullptr;
  operator HWND() const { return m_hWnd; }
  HWND GetSafeHwnd() const { return m_hWnd; }

  // The object of a window: its own (after Attach or subclassing), else a
  // wrapper kept for the thread while the window lives.
  static CWnd* FromHandle(HWND hwnd);
  static CWnd* FromHandlePermanent(HWND hwnd);
  BOOL Attach(HWND hwnd);
  HWND Detach();
  BOOL SubclassWindow(HWND hwnd);
  BOOL SubclassDlgItem(UINT id, CWnd* parent);
  HWND UnsubclassWindow();

  // Creation of a window of any class; a class whose procedure is
  // AfxWndProc delivers WM_CREATE to the object already.
  virtual BOOL CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect,
                        CWnd* parent, UINT id, LPVOID param = nullptr);
  virtual BOOL Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                      LPVOID param = nullptr);
  virtual BOOL DestroyWindow();

  // The message path.
  virtual BOOL PreTranslateMessage(MSG* msg);
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
  // A notification of this control, reflected by its parent.
  virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  virtual void PostNcDestroy();
  // The current message, to its previous procedure.
  LRESULT Default();
  // Offers the current message to the object of the control `child`.
  static BOOL ReflectLastMsg(HWND child, LRESULT* result = nullptr);
  BOOL ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

  // Data exchange with the controls (DoDataExchange).
  virtual void DoDataExchange(CDataExchange* dx);
  BOOL UpdateData(BOOL saveAndValidate = TRUE);

  // Children.
  CWnd* GetDlgItem(int id) const;
  int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
  void SetDlgItemText(int id, LPCWSTR text) { ::SetDlgItemTextW(m_hWnd, id, text); }
  int GetDlgItemText(int id, CString& text) const;
  int GetDlgItemText(int id, LPWSTR buffer, int maxCount) const {
    return static_cast<int>(::GetDlgItemTextW(m_hWnd, id, buffer, maxCount));
  }
  void SetDlgItemInt(int id, UINT value, BOOL isSigned = TRUE) { ::SetDlgItemInt(m_hWnd, id, value, isSigned); }
  UINT GetDlgItemInt(int id, BOOL* translated = nullptr, BOOL isSigned = TRUE) const {
    return ::GetDlgItemInt(m_hWnd, id, translated, isSigned);
  }
  void CheckDlgButton(int id, UINT check) { ::CheckDlgButton(m_hWnd, id, check); }
  UINT IsDlgButtonChecked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id); }
  void CheckRadioButton(int firstId, int lastId, int checkId) { ::CheckRadioButton(m_hWnd, firstId, lastId, checkId); }
  LRESULT SendDlgItemMessage(int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return ::SendDlgItemMessageW(m_hWnd, id, message, wParam, lParam);
  }
  CWnd* GetNextDlgTabItem(CWnd* control, BOOL previous = FALSE) const;

  // Text.
  void SetWindowText(LPCWSTR text) { ::SetWindowTextW(m_hWnd, text); }
  void GetWindowText(CString& text) const;
  int GetWindowText(LPWSTR buffer, int maxCount) const { return ::GetWindowTextW(m_hWnd, buffer, maxCount); }
  int GetWindowTextLength() const { return ::GetWindowTextLengthW(m_hWnd); }

  // State.
  BOOL EnableWindow(BOOL enable = TRUE) { return ::EnableWindow(m_hWnd, enable); }
  BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
  BOOL ShowWindow(int command) { return ::ShowWindow(m_hWnd, command); }
  BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
  BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
  BOOL IsZoomed() const { return ::IsZoomed(m_hWnd); }
  CWnd* SetFocus();
  static CWnd* GetFocus();
  BOOL SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
  static CWnd* GetForegroundWindow();
  DWORD GetStyle() const { return static_cast<DWORD>(::GetWindowLongW(m_hWnd, GWL_STYLE)); }
  DWORD GetExStyle() const { return static_cast<DWORD>(::GetWindowLongW(m_hWnd, GWL_EXSTYLE)); }
  BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
  BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0);
  CWnd* GetParent() const;
  CWnd* GetTopLevelParent() const;
  CWnd* SetCapture();
  static CWnd* GetCapture();
  HICON SetIcon(HICON icon, BOOL big);
  CMenu* GetSystemMenu(BOOL revert) const { return CMenu::FromHandle(::GetSystemMenu(m_hWnd, revert)); }

  // Geometry.
  void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE) {
    ::MoveWindow(m_hWnd, x, y, width, height, repaint);
  }
  void MoveWindow(LPCRECT rect, BOOL repaint = TRUE) {
    MoveWindow(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, repaint);
  }
  // insertAfter: a window, or &wndTop, &wndBottom, &wndTopMost, &wndNoTopMost.
  BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int width, int height, UINT flags);
  static const CWnd wndTop, wndBottom, wndTopMost, wndNoTopMost;
  void GetWindowRect(LPRECT rect) const { ::GetWindowRect(m_hWnd, rect); }
  void GetClientRect(LPRECT rect) const { ::GetClientRect(m_hWnd, rect); }
  void ClientToScreen(LPPOINT point) const { ::ClientToScreen(m_hWnd, point); }
  void ClientToScreen(LPRECT rect) const;
  void ScreenToClient(LPPOINT point) const { ::ScreenToClient(m_hWnd, point); }
  void ScreenToClient(LPRECT rect) const;
  void CenterWindow(CWnd* alternateOwner = nullptr);

  // Messages and timers.
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return ::PostMessageW(m_hWnd, message, wParam, lParam);
  }
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return ::SendMessageW(m_hWnd, message, wParam, lParam);
  }
  UINT_PTR SetTimer(UINT_PTR id, UINT elapseMs, TIMERPROC proc) { return ::SetTimer(m_hWnd, id, elapseMs, proc); }
  BOOL KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
  int MessageBox(LPCWSTR text, LPCWSTR caption = nullptr, UINT type = MB_OK) const;

  // A loop that handles every message of the thread (posted and sent
  // messages, timers, the dialogs' keys) until ContinueModal, asked before
  // each message, answers FALSE, or the window's own modal loop ends
  // (EndDialog), it is destroyed or WM_QUIT comes (posted again for the
  // outer loop). It may run inside the window's DoModal. It disables nothing
  // and sends no idle messages (the flags are taken and ignored). Returns
  // the result given to EndDialog, else 0.
  int RunModalLoop(DWORD flags = 0);
  virtual BOOL ContinueModal() { return TRUE; }

  // Painting.
  void Invalidate(BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, erase); }
  void InvalidateRect(LPCRECT rect, BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, rect, erase); }
  void ValidateRect(LPCRECT rect) { ::ValidateRect(m_hWnd, rect); }
  void UpdateWindow() { ::UpdateWindow(m_hWnd); }
  BOOL RedrawWindow(LPCRECT rect = nullptr, CRgn* region = nullptr,
                    UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE) {
    return ::RedrawWindow(m_hWnd, rect, region ? static_cast<HRGN>(*region) : nullptr, flags);
  }
  CDC* GetDC() { return CDC::FromHandle(::GetDC(m_hWnd)); }
  int ReleaseDC(CDC* dc) { return dc ? ::ReleaseDC(m_hWnd, dc->m_hDC) : 0; }
  void SetFont(CFont* font, BOOL redraw = TRUE) {
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font ? static_cast<HFONT>(*font) : nullptr), redraw);
  }
  CFont* GetFont() const { return CFont::FromHandle(reinterpret_cast<HFONT>(SendMessage(WM_GETFONT))); }

  // The handlers' defaults: each hands the message on (Default()).
  afx_msg int OnCreate(LPCREATESTRUCTW create);
  afx_msg void OnDestroy();
  afx_msg void OnNcDestroy();
  afx_msg void OnClose();
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnMove(int x, int y);
  afx_msg void OnShowWindow(BOOL show, UINT status);
  afx_msg void OnPaint();
  afx_msg void OnChar(UINT c, UINT repeat, UINT flags);
  afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
  afx_msg void OnKeyUp(UINT key, UINT repeat, UINT flags);
  afx_msg void OnSysKeyDown(UINT key, UINT repeat, UINT flags);
  afx_msg void OnKillFocus(CWnd* newWindow);
  afx_msg void OnSetFocus(CWnd* oldWindow);
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
  afx_msg void OnRButtonDown(UINT flags, CPoint point);
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  afx_msg void OnCaptureChanged(CWnd* window);
  afx_msg void OnSysCommand(UINT id, LPARAM lParam);
  afx_msg void OnActivate(UINT state, CWnd* other, BOOL minimized);
  afx_msg void OnEnable(BOOL enable);
  afx_msg void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
  afx_msg void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg BOOL OnHelpInfo(HELPINFO* info);
  afx_msg HCURSOR OnQueryDragIcon();
  afx_msg UINT OnGetDlgCode();
  afx_msg BOOL OnSetCursor(CWnd* window, UINT hitTest, UINT message);
  // The parent's colour handler: by default the control's reflected
  // CtlColor, else the default brush.
  afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* window, UINT kind);

 protected:
  static const AFX_MSGMAP* GetThisMessageMap();
  const AFX_MSGMAP* GetMessageMap() const override;

  WNDPROC m_pfnSuper = nullptr;  // the procedure the window had before

 private:
  friend LRESULT AfxWndProc(HWND, UINT, WPARAM, LPARAM);
  // The places in the z-order that SetWindowPos takes as windows.
  explicit CWnd(HWND place) : m_hWnd(place), temporary_(true) {}
  bool temporary_ = false;
};

class CScrollBar : public CWnd {};

// The framework's window procedure: finds the window's object and calls its
// WindowProc (a window without one goes to DefWindowProcW).
LRESULT AfxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// --- Data exchange -------------------------------------------------------------
// A failed check shows the framework's message, puts the focus on the
// control (its text selected when it is an edit) and stops the exchange.
class CDataExchange {
 public:
  CDataExchange(CWnd* dialog, BOOL saveAndValidate) : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}
  CWnd* m_pDlgWnd;
  BOOL m_bSaveAndValidate;
  HWND m_hWndLastControl = nullptr;
  BOOL m_bEditLastControl = FALSE;
  HWND PrepareCtrl(int id);
  HWND PrepareEditCtrl(int id);
  [[noreturn]] void Fail();
};

void DDX_Text(CDataExchange* dx, int id, CString& value);
void DDX_Text(CDataExchange* dx, int id, int& value);
void DDX_Text(CDataExchange* dx, int id, UINT& value);
void DDX_Text(CDataExchange* dx, int id, long& value);
// (DWORD is UINT here: one exchange serves both.)
void DDX_Text(CDataExchange* dx, int id, BYTE& value);
void DDX_Text(CDataExchange* dx, int id, short& value);
void DDX_Text(CDataExchange* dx, int id, double& value);
void DDX_Text(CDataExchange* dx, int id, float& value);
void DDX_Check(CDataExchange* dx, int id, int& value);
void DDX_CBIndex(CDataExchange* dx, int id, int& index);
// Binds the control to its object (subclassing it) the first time.
void DDX_Control(CDataExchange* dx, int id, CWnd& control);

void DDV_MaxChars(CDataExchange* dx, const CString& value, int maxChars);
void DDV_MinMaxInt(CDataExchange* dx, int value, int minValue, int maxValue);
void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT minValue, UINT maxValue);

// --- Dialogs -----------------------------------------------------------------------
class CDialog : public CWnd {
 public:
  CDialog() = default;
  explicit CDialog(UINT templateId, CWnd* parent = nullptr)
      : m_nIDHelp(templateId), m_pParentWnd(parent), templateId_(templateId) {}
  explicit CDialog(LPCWSTR templateName, CWnd* parent = nullptr);

  // Runs the dialog modally: with no parent, the thread's active window (else
  // the application's main window) owns it, and is disabled meanwhile. Returns the EndDialog result, or -1
  // when the dialog cannot be made.
  virtual INT_PTR DoModal();
  // Makes the dialog modeless (a child dialog when its template says WS_CHILD).
  virtual BOOL Create(UINT templateId, CWnd* parent = nullptr);
  BOOL Create(LPCWSTR templateName, CWnd* parent = nullptr);
  void EndDialog(int result);

  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  BOOL PreTranslateMessage(MSG* msg) override;
  // The dialog keys of a key message for `dialog` (IsDialogMessageW).
  static BOOL PreTranslateDialogKeys(HWND dialog, MSG* msg);

  void GotoDlgCtrl(CWnd* control);
  void NextDlgCtrl() const;
  void PrevDlgCtrl() const;
  void SetDefID(UINT id) { SendMessage(DM_SETDEFID, id); }
  DWORD GetDefID() const { return static_cast<DWORD>(SendMessage(DM_GETDEFID)); }
  BOOL IsModal() const { return modal_; }

  UINT m_nIDHelp = 0;
  CWnd* m_pParentWnd = nullptr;

 protected:
  static const AFX_MSGMAP* GetThisMessageMap();
  const AFX_MSGMAP* GetMessageMap() const override;
  LRESULT HandleInitDialog(WPARAM wParam, LPARAM lParam);

  // The module whose resources hold the template: the module of the most
  // derived class, else the program.
  HINSTANCE TemplateModule() const;
  // A page is made as a control-parent child, whatever its template says.
  BOOL CreateFromTemplate(HWND parent, bool modal, bool asPage = false);

  UINT templateId_ = 0;
  CString templateName_;
  bool modal_ = false;

 private:
  // A dialog is made from its template, never as a plain window: the window
  // form of Create is in scope (not hidden) but out of reach.
  using CWnd::Create;
};

// --- The application ---------------------------------------------------------------
class CWinApp : public CCmdTarget {
 public:
  explicit CWinApp(LPCWSTR appName = nullptr);
  ~CWinApp() override;

  virtual BOOL InitInstance();
  virtual int ExitInstance();
  // The message loop of a program whose InitInstance returned TRUE.
  virtual int Run();
  virtual BOOL PreTranslateMessage(MSG* msg);

  HCURSOR LoadStandardCursor(LPCWSTR name) const { return ::LoadCursorW(nullptr, name); }
  HCURSOR LoadCursor(UINT id) const { return ::LoadCursorW(m_hInstance, MAKEINTRESOURCEW(id)); }
  HICON LoadIcon(UINT id) const { return ::LoadIconW(m_hInstance, MAKEINTRESOURCEW(id)); }
  HICON LoadStandardIcon(LPCWSTR name) const { return ::LoadIconW(nullptr, name); }

  CWnd* m_pMainWnd = nullptr;
  CString m_strAppName;
  LPCWSTR m_pszAppName = nullptr;
  HINSTANCE m_hInstance = nullptr;  // the module that holds the application object
  LPWSTR m_lpCmdLine = nullptr;     // the command line after the program's name
  int m_nCmdShow = SW_SHOWNORMAL;

 private:
  std::wstring commandLine_;
  int quitCode_ = 0;
  friend int AfxWinMain(int argc, char** argv);
  friend void AfxWinInit(CWinApp& app, std::wstring commandLine);
};

// --- Threads ---------------------------------------------------------------------
// A thread with a message queue of its own. Its start runs InitInstance, then
// Run (the message loop, until WM_QUIT, then ExitInstance) when it returned
// TRUE, else ExitInstance; a C++ exception that escapes them ends the thread
// with exit code -1 instead of the process. The object deletes itself at the
// end when m_bAutoDelete is set; otherwise its owner deletes it after the
// thread ended (the handle is closed with the object).
class CWinThread : public CCmdTarget {
 public:
  CWinThread() = default;
  ~CWinThread() override;
  CWinThread(const CWinThread&) = delete;
  CWinThread& operator=(const CWinThread&) = delete;

  // CREATE_SUSPENDED leaves the thread waiting for ResumeThread.
  BOOL CreateThread(DWORD createFlags = 0, UINT stackSize = 0, LPSECURITY_ATTRIBUTES security = nullptr);
  DWORD ResumeThread();

  virtual BOOL InitInstance();
  virtual int ExitInstance();
  virtual int Run();

  HANDLE m_hThread = nullptr;
  DWORD m_nThreadID = 0;
  BOOL m_bAutoDelete = TRUE;

 private:
  static DWORD WINAPI Start(LPVOID self);
  int quitCode_ = 0;
};

// The application of the calling code's module (a library's own, else the
// program's), its main window, module and resource module.
static inline CWinApp* AfxGetApp() { return platform::afx::appOf(platform::afx::thisModule()); }
static inline HINSTANCE AfxGetInstanceHandle() { return platform::afx::thisModule(); }
static inline HINSTANCE AfxGetResourceHandle() { return platform::afx::resourceHandleOf(platform::afx::thisModule()); }
static inline CWnd* AfxGetMainWnd() {
  CWinApp* app = AfxGetApp();
  return app ? app->m_pMainWnd : nullptr;
}
// Control containment needs nothing here.
inline void AfxEnableControlContainer() {}

static inline int AfxMessageBox(LPCWSTR text, UINT type = MB_OK, UINT /*helpId*/ = 0) {
  return platform::afx::messageBoxOf(platform::afx::thisModule(), text, type);
}
// A text of the string table of the resource module.
static inline int AfxMessageBox(UINT stringId, UINT type = MB_OK, UINT /*helpId*/ = static_cast<UINT>(-1)) {
  LPCWSTR text = nullptr;
  const int length = ::LoadStringW(AfxGetResourceHandle(), stringId, reinterpret_cast<LPWSTR>(&text), 0);
  return platform::afx::messageBoxOf(platform::afx::thisModule(), CString(text, length), type);
}

// The program's start: the command line is the arguments after the program's
// name, joined by blanks (an argument with a blank in quotes). Runs the
// application's InitInstance, then Run when it returned TRUE, else
// ExitInstance; returns the exit code.
int AfxWinMain(int argc, char** argv);

// The control classes (CEdit, CComboBox, CListCtrl...) come with the window classes.
#include <win/afxcmn.h>
