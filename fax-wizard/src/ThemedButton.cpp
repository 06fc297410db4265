/*
 * Draws push buttons by hand: CButtonVE makes a subclassed button owner-drawn through BM_SETSTYLE
 * and paints it in DrawItem, using the visual-styles functions when a theme is active and
 * DrawFrameControl otherwise. Each paint goes through CDCBitmap, a memory DC that is copied to the
 * screen when it is destroyed. A 50 ms timer, started at the first paint, drives the fades between
 * theme states and the glow of the default button: DrawItem snapshots the face of the state being
 * left, and each tick lowers the alpha at which DrawTransition blends that snapshot over the new
 * face. CButtonVE_Image places a bitmap or icon beside, above or below the caption, with an
 * optional soft shadow.
 */
#include "ThemedButton.h"

#include "Wizard.h"

#include <win/loader.h>
#include <win/version.h>

#include <algorithm>

namespace {

// One tick every 50 ms, so a fade of 20 steps lasts a second and the 40-phase glow repeats every
// two seconds.
constexpr UINT_PTR kTransitionTimer = 200;
constexpr UINT kTransitionPeriodMs = 50;
constexpr int kPushButtonPart = 1;
constexpr int kPulsePhases = 40;
constexpr LRESULT kDlgCodeButton = 0x2000, kDlgCodeDefault = 0x0010, kDlgCodeNotDefault = 0x0020;

// The visual-styles functions, looked up by name at each use.
template <typename Function>
Function Theme(const char* name) {
  // Returns null when g_hUxTheme is null or lacks the export; each caller checks for null before
  // calling.
  return g_hUxTheme ? reinterpret_cast<Function>(::GetProcAddress(g_hUxTheme, name)) : nullptr;
}
using IsAppThemedFn = BOOL (*)();
using IsThemeActiveFn = BOOL (*)();
using OpenThemeDataFn = HANDLE (*)(HWND, LPCWSTR);
using CloseThemeDataFn = LONG (*)(HANDLE);
using DrawThemeBackgroundFn = LONG (*)(HANDLE, HDC, int, int, const RECT*, const RECT*);
using DrawThemeTextFn = LONG (*)(HANDLE, HDC, int, int, LPCWSTR, int, DWORD, DWORD, const RECT*);
using GetThemeBackgroundContentRectFn = LONG (*)(HANDLE, HDC, int, int, const RECT*, RECT*);
using IsThemeBackgroundPartiallyTransparentFn = BOOL (*)(HANDLE, int, int);
using DrawThemeParentBackgroundFn = LONG (*)(HWND, HDC, const RECT*);

// The theme of a push button, or null for the classic look.
HANDLE OpenButtonTheme(HWND button) {
  const auto isAppThemed = Theme<IsAppThemedFn>("IsAppThemed");
  const auto isThemeActive = Theme<IsThemeActiveFn>("IsThemeActive");
  const auto openThemeData = Theme<OpenThemeDataFn>("OpenThemeData");
  // Any missing function, an unthemed application or an inactive theme gives the classic look.
  if (!isAppThemed || !isThemeActive || !openThemeData || !isAppThemed() || !isThemeActive()) return nullptr;
  return openThemeData(button, L"Button");
}

void CloseTheme(HANDLE theme) {
  if (const auto close = Theme<CloseThemeDataFn>("CloseThemeData"); theme && close) close(theme);
}

// The caption's alignment (DrawText flags) from the button's style.
UINT CaptionFlags(DWORD style) {
  // BS_CENTER is BS_LEFT and BS_RIGHT together, so the masked value is one of four, and neither
  // bit or both bits centre; example: BS_LEFT | BS_TOP without BS_MULTILINE gives DT_LEFT | DT_TOP
  // | DT_SINGLELINE.
  UINT flags = 0;
  if ((style & BS_CENTER) == BS_LEFT) {
    flags |= DT_LEFT;
  } else if ((style & BS_CENTER) == BS_RIGHT) {
    flags |= DT_RIGHT;
  } else {
    flags |= DT_CENTER;
  }
  if ((style & BS_VCENTER) == BS_TOP) {
    flags |= DT_TOP;
  } else if ((style & BS_VCENTER) == BS_BOTTOM) {
    flags |= DT_BOTTOM;
  } else {
    flags |= DT_VCENTER;
  }
  if (!(style & BS_MULTILINE)) flags |= DT_SINGLELINE;
  return flags;
}

// A caption without its mnemonic marks ("&&" stands for "&").
CString WithoutMarks(const CString& caption) {
  // Example: "Sa&ve && Go" gives "Save & Go", and a lone "&" at the end is dropped.
  CString plain;
  for (int i = 0; i < caption.GetLength(); ++i) {
    if (caption[i] == L'&') {
      if (++i >= caption.GetLength()) break;
    }
    plain += caption[i];
  }
  return plain;
}

void Blend(CDC& dest, const CRect& to, CDC& source, const CRect& from, int alpha) {
  // The whole source is blended at one constant alpha, clamped to 0-255, and stretched when the
  // two rectangles differ in size.
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(std::clamp(alpha, 0, 255)), 0};
  AlphaBlend(dest, to.left, to.top, to.Width(), to.Height(), source, from.left, from.top, from.Width(), from.Height(),
             blend);
}

}  // namespace

// --- CDCBitmap -----------------------------------------------------------------------

CDCBitmap::CDCBitmap(CDC& target, const CRect& area) : target_(target), area_(area) {
  // The viewport origin is shifted by the area's corner so that callers draw in the target's
  // coordinates; the destructor resets it before copying back, so that the copy reads from the
  // bitmap's own origin.
  CreateCompatibleDC(&target);
  bitmap_.CreateCompatibleBitmap(&target, area.Width(), area.Height());
  previous_ = SelectObject(bitmap_);
  SetViewportOrgEx(*this, -area.left, -area.top, nullptr);
}

CDCBitmap::~CDCBitmap() {
  SetViewportOrgEx(*this, 0, 0, nullptr);
  target_.BitBlt(area_.left, area_.top, area_.Width(), area_.Height(), this, 0, 0, SRCCOPY);
  SelectObject(previous_);
}

// --- CButtonVE -------------------------------------------------------------------------

CButtonVE::CButtonVE() : m_clrFace(GetSysColor(COLOR_BTNFACE)) {}

CButtonVE::~CButtonVE() = default;

BEGIN_MESSAGE_MAP(CButtonVE, CButton)
ON_WM_DESTROY()
ON_WM_ERASEBKGND()
ON_WM_GETDLGCODE()
ON_WM_KILLFOCUS()
ON_WM_LBUTTONDBLCLK()
ON_WM_LBUTTONUP()
ON_WM_TIMER()
ON_MESSAGE(WM_SYSCOLORCHANGE, OnSysColorChange)
ON_MESSAGE(BM_SETSTYLE, OnSetStyle)
ON_MESSAGE(BM_SETCHECK, OnSetCheck)
ON_MESSAGE(BM_GETCHECK, OnGetCheck)
ON_MESSAGE(WM_UPDATEUISTATE, OnUIStateChanged)
END_MESSAGE_MAP()

BOOL CButtonVE::SubclassDlgItem(UINT id, CWnd* parent) {
  // Sending the current style through BM_SETSTYLE makes the button owner-drawn and sets m_bDefault
  // from a BS_DEFPUSHBUTTON type; the low word holds the button's own style bits.
  if (!CButton::SubclassDlgItem(id, parent)) return FALSE;
  SendMessage(BM_SETSTYLE, GetStyle() & 0xFFFF, FALSE);
  return TRUE;
}

bool CButtonVE::IsModernOS() {
  // Worked out once and cached: -1 until the first call, then 1 for an NT platform with a major
  // version above 5, else 0.
  if (m_nModernOS < 0) {
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
    m_nModernOS =
        GetVersionExW(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT && version.dwMajorVersion > 5;
  }
  return m_nModernOS == 1;
}

// Hot only when no other window holds the mouse capture, the cursor lies inside the button, and
// the enabled window under it is the button or has the button as its child at that point.
bool CButtonVE::HotTest() const {
  const HWND capture = ::GetCapture();
  if (capture && capture != m_hWnd) return false;
  POINT cursor{};
  CRect window;
  GetCursorPos(&cursor);
  GetWindowRect(&window);
  if (!window.PtInRect(cursor)) return false;
  const HWND under = WindowFromPoint(cursor);
  if (!under || !::IsWindowEnabled(under)) return false;
  if (under == m_hWnd) return true;
  POINT inside = cursor;
  ::ScreenToClient(under, &inside);
  return ChildWindowFromPointEx(under, inside, CWP_ALL) == m_hWnd;
}

// Example: going from hot to normal fades over 20 ticks (one second), while normal to hot takes 2
// (100 ms).
int CButtonVE::FadeSteps(int newState, int previousState) {
  switch (newState) {
    case kNormal:
      return previousState == kHot ? 20 : 4;
    case kHot:
      return previousState == kPressed ? 4 : 2;
    case kDefaulted:
      return previousState == kHot ? 20 : 2;
    case kDisabled:
      return 4;
    default:  // pressed
      return 2;
  }
}

void CButtonVE::DrawItem(LPDRAWITEMSTRUCT item) {
  // The timer is started at the first paint and kept until OnDestroy.
  if (!m_bTimerSet) m_bTimerSet = SetTimer(kTransitionTimer, kTransitionPeriodMs, nullptr) != 0;
  CRect client;
  GetClientRect(&client);
  CDC* screen = CDC::FromHandle(item->hDC);
  CDCBitmap dc(*screen, client);
  if (CFont* font = GetFont()) dc.SelectObject(font);

  // The parent's WM_CTLCOLORBTN brush fills the classic face, so that the button's ground matches
  // the parent.
  m_hParentBrush = reinterpret_cast<HBRUSH>(GetParent()->SendMessage(
      WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), reinterpret_cast<LPARAM>(m_hWnd)));
  uiState_ = SendMessage(WM_QUERYUISTATE);
  const UINT state = GetState();
  const DWORD style = GetStyle();
  const bool enabled = IsWindowEnabled();
  const bool pushLike = (style & BS_PUSHLIKE) != 0;
  m_bHot = enabled && HotTest();
  const bool focused = ::GetFocus() == m_hWnd;
  const bool pushed = enabled && (state & BST_PUSHED) != 0;
  const bool pressed = enabled && (pushed || (pushLike && m_bChecked));

  CRect content;
  HANDLE theme = OpenButtonTheme(m_hWnd);
  themed_ = theme != nullptr;
  if (themed_) {
    // The states rank in this order: disabled, pressed, hot, default, normal.
    const int themeState = !enabled     ? kDisabled
                           : pressed    ? kPressed
                           : m_bHot     ? kHot
                           : m_bDefault ? kDefaulted
                                        : kNormal;
    // The first themed paint (m_nThemeState -1) and a repaint in an unchanged state start no fade.
    if (IsModernOS() && m_nThemeState != -1 && themeState != m_nThemeState) {
      // The picture of the state left, which the new one fades in over.
      CDC memory;
      memory.CreateCompatibleDC(screen);
      BITMAPINFO info{};
      // A top-down 32-bit DIB (negative height) the size of the client area.
      info.bmiHeader = {sizeof(BITMAPINFOHEADER), client.Width(), -client.Height(), 1, 32, BI_RGB, 0, 0, 0, 0, 0};
      void* bits = nullptr;
      auto face = std::make_unique<CBitmap>();
      face->Attach(CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
      HGDIOBJ old = memory.SelectObject(*face);
      if (CFont* font = GetFont()) memory.SelectObject(font);
      CRect oldContent;
      // DrawFace also blends any fade still running into the snapshot, so a change made mid-fade
      // fades out from what was on screen.
      DrawFace(memory, theme, m_nThemeState, client, oldContent);
      memory.SelectObject(old);
      m_pOldFace = std::move(face);
      m_nFadeSteps = FadeSteps(themeState, m_nThemeState);
      // Example: 4 steps give an alpha step of 62, so the old face is blended at 248, 186, 124 and
      // 62 as OnTimer counts the steps down, and it is dropped at 0.
      m_nFadeAlphaStep = 250 / m_nFadeSteps;
    }
    m_nThemeState = themeState;
    DrawFace(dc, theme, themeState, client, content);
  } else {
    UINT frame = DFCS_BUTTONPUSH;
    if (!enabled) frame |= DFCS_INACTIVE;
    if (pressed) frame |= DFCS_PUSHED;
    if (pushLike && !pressed && m_bChecked) frame |= DFCS_CHECKED;
    DrawClassicFace(dc, client, frame, focused, pushed, content);
    // The classic pushed face moves its content one pixel right and down.
    if (pushed) content.OffsetRect(1, 1);
  }
  content.DeflateRect(m_sizeMargin.cx, m_sizeMargin.cy);
  DrawContent(dc, content, CaptionFlags(style));
  if (!(uiState_ & UISF_HIDEFOCUS) && focused) {
    CRect around = client;
    around.DeflateRect(4, 4);
    // A themed button frames the theme's content rectangle; a classic one frames the client area
    // less 4 pixels.
    dc.DrawFocusRect(themed_ ? &content : &around);
  }
  CloseTheme(theme);
}

void CButtonVE::DrawFace(CDC& dc, HANDLE theme, int state, const CRect& rect, CRect& content) {
  DrawThemedFace(dc, theme, state, rect, content);
  DrawTransition(dc, theme, rect, content);
}

void CButtonVE::DrawThemedFace(CDC& dc, HANDLE theme, int state, const CRect& rect, CRect& content) {
  const auto partlyTransparent =
      Theme<IsThemeBackgroundPartiallyTransparentFn>("IsThemeBackgroundPartiallyTransparent");
  const auto parentBackground = Theme<DrawThemeParentBackgroundFn>("DrawThemeParentBackground");
  const auto background = Theme<DrawThemeBackgroundFn>("DrawThemeBackground");
  const auto contentRect = Theme<GetThemeBackgroundContentRectFn>("GetThemeBackgroundContentRect");
  // The parent's background is drawn first, and only where the theme reports the part as partly
  // transparent.
  if (partlyTransparent && parentBackground && partlyTransparent(theme, kPushButtonPart, state))
    parentBackground(m_hWnd, dc, &rect);
  if (background) background(theme, dc, kPushButtonPart, state, &rect, nullptr);
  content = rect;
  if (contentRect) contentRect(theme, dc, kPushButtonPart, state, &rect, &content);
}

void CButtonVE::DrawTransition(CDC& dc, HANDLE theme, const CRect& rect, const CRect& content) {
  if (!IsModernOS()) return;
  // A running fade takes precedence over the glow and resets it, so the glow restarts at phase 0
  // once the fade ends.
  if (m_nFadeSteps > 0 && m_pOldFace) {
    CDC old;
    old.CreateCompatibleDC(&dc);
    HGDIOBJ previous = old.SelectObject(*m_pOldFace);
    Blend(dc, rect, old, CRect(0, 0, rect.Width(), rect.Height()), m_nFadeAlphaStep * m_nFadeSteps);
    old.SelectObject(previous);
    m_nPulse = 0;
    return;
  }
  if (m_nThemeState != kDefaulted || m_nPulse == 0) return;
  // The default button's glow: the hot look blended in and out over 40 phases.
  const int w = static_cast<int>(m_nPulse < kPulsePhases / 2 ? m_nPulse * 12.5 : 500 - m_nPulse * 12.5);
  CDC copy;
  copy.CreateCompatibleDC(&dc);
  CBitmap picture;
  picture.CreateCompatibleBitmap(&dc, rect.Width(), rect.Height());
  HGDIOBJ previous = copy.SelectObject(picture);
  // A copy of the face so far: a region one pixel larger than the content is first stretched back
  // into the content at half weight, then the copy is repainted in the hot state and a region one
  // pixel smaller is stretched in at full weight.
  copy.BitBlt(0, 0, rect.Width(), rect.Height(), &dc, rect.left, rect.top, SRCCOPY);
  CRect grown = content;
  grown.InflateRect(1, 1);
  Blend(dc, content, copy, grown, w / 2);
  if (const auto background = Theme<DrawThemeBackgroundFn>("DrawThemeBackground")) {
    const CRect whole(0, 0, rect.Width(), rect.Height());
    background(theme, copy, kPushButtonPart, kHot, &whole, nullptr);
  }
  CRect shrunk = content;
  shrunk.DeflateRect(1, 1);
  Blend(dc, content, copy, shrunk, w);
  copy.SelectObject(previous);
}

void CButtonVE::DrawClassicFace(CDC& dc, const CRect& rect, UINT frameState, bool focused, bool pushed,
                                CRect& content) {
  if (m_hParentBrush) {
    ::FillRect(dc, &rect, m_hParentBrush);
  } else {
    dc.FillSolidRect(&rect, m_clrFace);
  }
  CRect frame = rect;
  // A focused, unpushed classic button draws its frame one pixel in, with a text-coloured border
  // around it.
  if (focused && !pushed) frame.DeflateRect(1, 1);
  dc.DrawFrameControl(&frame, DFC_BUTTON, frameState);
  if (focused) {
    CBrush text(GetSysColor(COLOR_BTNTEXT));
    dc.FrameRect(&rect, &text);
  }
  content = rect;
  content.DeflateRect(4, 4);
}

CSize CButtonVE::MeasureText(CDC& dc, const CString& caption, UINT flags) {
  const CString plain = WithoutMarks(caption);
  // Single-line text, or text without a line feed, is measured as one line; otherwise DT_CALCRECT
  // grows the empty rectangle to hold every line.
  if ((flags & DT_SINGLELINE) || plain.Find(L'\n') < 0) return dc.GetTextExtent(plain);
  CRect laid(0, 0, 0, 0);
  dc.DrawText(plain, &laid, DT_CALCRECT | DT_NOPREFIX);
  return laid.Size();
}

void CButtonVE::DrawCaption(CDC& dc, CRect rect, const CString& caption, UINT flags) {
  dc.SetBkMode(TRANSPARENT);
  CString text = caption;
  // "\r\n" is replaced first so that a Windows line break becomes one space, not two.
  if (flags & DT_SINGLELINE) {
    text.Replace(L"\r\n", L" ");
    text.Replace(L'\n', L' ');
    text.Replace(L'\r', L' ');
  }
  CRect measured = rect;
  dc.DrawText(text, &measured, DT_CALCRECT | (flags & (DT_SINGLELINE | DT_WORDBREAK)));
  // Vertical placement is done by moving the top, since DrawText honours DT_VCENTER and DT_BOTTOM
  // only for single lines; example: a 20-pixel rectangle holding 14-pixel text moves down by 3.
  if (flags & DT_VCENTER) {
    rect.top += (rect.Height() - measured.Height()) / 2;
  } else if (flags & DT_BOTTOM) {
    rect.top = rect.bottom - measured.Height();
  }
  UINT drawFlags = flags & ~(DT_VCENTER | DT_BOTTOM);
  if (uiState_ & UISF_HIDEACCEL) drawFlags |= DT_HIDEPREFIX;
  if (themed_) {
    if (const auto drawText = Theme<DrawThemeTextFn>("DrawThemeText")) {
      // The themed text uses the state drawn last, m_nThemeState, and a theme handle of its own.
      HANDLE theme = OpenButtonTheme(m_hWnd);
      drawText(theme, dc, kPushButtonPart, m_nThemeState, text, text.GetLength(), drawFlags, 0, &rect);
      CloseTheme(theme);
      return;
    }
  }
  if (IsWindowEnabled()) {
    dc.SetTextColor(GetSysColor(COLOR_BTNTEXT));
    dc.DrawText(text, &rect, drawFlags);
    return;
  }
  // A disabled classic caption is embossed: the highlight one pixel down and right, then the
  // shadow on top.
  CRect raised = rect;
  raised.OffsetRect(1, 1);
  dc.SetTextColor(GetSysColor(COLOR_3DHIGHLIGHT));
  dc.DrawText(text, &raised, drawFlags);
  dc.SetTextColor(GetSysColor(COLOR_3DSHADOW));
  dc.DrawText(text, &rect, drawFlags);
}

void CButtonVE::DrawContent(CDC& dc, CRect content, UINT flags) {
  CString caption;
  GetWindowText(caption);
  DrawCaption(dc, content, caption, flags);
}

void CButtonVE::OnDestroy() {
  if (m_bTimerSet) KillTimer(kTransitionTimer);
  m_bTimerSet = FALSE;
  m_pOldFace.reset();
  CButton::OnDestroy();
}

UINT CButtonVE::OnGetDlgCode() {
  // An enabled button reports whether it is the default push button, which the dialog manager uses
  // to route Enter.
  if (!IsWindowEnabled()) return kDlgCodeButton;
  return static_cast<UINT>(kDlgCodeButton | (m_bDefault ? kDlgCodeDefault : kDlgCodeNotDefault));
}

void CButtonVE::OnKillFocus(CWnd* newWindow) {
  Invalidate(FALSE);
  CButton::OnKillFocus(newWindow);
}

void CButtonVE::OnLButtonDblClk(UINT flags, CPoint point) {
  // A double click is handled as another press, so quick successive clicks each push the button.
  SendMessage(WM_LBUTTONDOWN, flags, MAKELPARAM(point.x, point.y));
  Default();
}

void CButtonVE::OnLButtonUp(UINT flags, CPoint point) {
  // A push-like button toggles its own check on release while pushed; any other button has its
  // check cleared.
  if (GetState() & BST_PUSHED) m_bChecked = (GetStyle() & BS_PUSHLIKE) ? !m_bChecked : FALSE;
  CButton::OnLButtonUp(flags, point);
}

// Each tick moves a fade one step on, or the default button's glow one
// phase, and repaints; a change of the hot look repaints too.
void CButtonVE::OnTimer(UINT_PTR id) {
  if (id != kTransitionTimer) return CButton::OnTimer(id);
  // A change between hot and not hot since the last paint, that is, the cursor entering or
  // leaving, also repaints.
  bool repaint = IsWindowEnabled() && HotTest() != static_cast<bool>(m_bHot);
  if (m_nFadeSteps > 0) {
    // The snapshot is freed at the last step, and a glow phase advances only while no fade runs.
    if (--m_nFadeSteps == 0) m_pOldFace.reset();
    repaint = true;
  } else if (themed_ && m_nThemeState == kDefaulted && IsModernOS()) {
    m_nPulse = (m_nPulse + 1) % kPulsePhases;
    repaint = true;
  }
  if (repaint) Invalidate(FALSE);
}

LRESULT CButtonVE::OnSysColorChange(WPARAM, LPARAM) {
  // The snapshot was drawn in the old colours, so it is dropped along with the cached face colour.
  const LRESULT result = Default();
  m_pOldFace.reset();
  m_clrFace = GetSysColor(COLOR_BTNFACE);
  RedrawWindow();
  return result;
}

LRESULT CButtonVE::OnSetStyle(WPARAM style, LPARAM redraw) {
  // The low four bits are the button type. Example: BS_DEFPUSHBUTTON sets m_bDefault and reaches
  // the control as the same style with type BS_OWNERDRAW, so the control keeps sending
  // WM_DRAWITEM.
  const BOOL isDefault = (style & 0x0F) == BS_DEFPUSHBUTTON;
  if (isDefault != m_bDefault) {
    m_bDefault = isDefault;
    Invalidate(FALSE);
  }
  return DefWindowProc(BM_SETSTYLE, (style & ~static_cast<WPARAM>(0x0F)) | BS_OWNERDRAW, redraw);
}

LRESULT CButtonVE::OnSetCheck(WPARAM check, LPARAM) {
  // The control's own BM_SETCHECK handling is not called.
  m_bChecked = static_cast<BOOL>(check);
  Invalidate(FALSE);
  return 0;
}

LRESULT CButtonVE::OnUIStateChanged(WPARAM, LPARAM) {
  Invalidate(FALSE);
  return Default();
}

// --- CButtonVE_Image ---------------------------------------------------------------------

CButtonVE_Image::~CButtonVE_Image() {
  // The hot and disabled pictures are freed here; the bitmap given to SetPicture is not.
  for (HBITMAP bitmap : {m_hHotBitmap, m_hDisabledBitmap}) {
    if (bitmap) DeleteObject(bitmap);
  }
  for (HICON icon : {m_hHotIcon, m_hDisabledIcon}) {
    if (icon) DestroyIcon(icon);
  }
}

void CButtonVE_Image::SetPicture(HBITMAP bitmap, int position, BOOL shadow) {
  ModifyStyle(BS_ICON, BS_BITMAP);
  SetBitmap(bitmap);
  m_nImagePos = position;
  m_bShadow = shadow;
  Invalidate(FALSE);
}

// The kernel's weights sum to 80, so each factor is a weighted mean of its 5x5 neighbourhood: 255
// far from the picture and 128 under solid areas. A 16x16 picture gives a 24x24 grid and 20x20
// factors, and factor (x, y) is centred on picture pixel (x - 2, y - 2).
std::vector<uint8_t> ShadowFactors(const std::vector<bool>& mask, int w, int h) {
  static constexpr int kKernel[5][5] = {
      {1, 2, 3, 2, 1}, {2, 4, 6, 4, 2}, {3, 6, 8, 6, 3}, {2, 4, 6, 4, 2}, {1, 2, 3, 2, 1}};
  const int gw = w + 8, gh = h + 8;
  // White, with the picture's opaque pixels in grey 0x80 four pixels in.
  std::vector<int> grey(static_cast<size_t>(gw * gh), 255);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (mask[static_cast<size_t>(y * w + x)]) grey[static_cast<size_t>((y + 4) * gw + x + 4)] = 0x80;
    }
  }
  std::vector<uint8_t> factors;
  factors.reserve(static_cast<size_t>((w + 4) * (h + 4)));
  for (int y = 2; y < gh - 2; ++y) {
    for (int x = 2; x < gw - 2; ++x) {
      int sum = 0;
      for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx)
          sum += kKernel[dy + 2][dx + 2] * grey[static_cast<size_t>((y + dy) * gw + x + dx)];
      }
      factors.push_back(static_cast<uint8_t>(sum / 80));
    }
  }
  return factors;
}

void CButtonVE_Image::DrawContent(CDC& dc, CRect content, UINT flags) {
  const DWORD style = GetStyle();
  const bool enabled = IsWindowEnabled();
  HBITMAP bitmap = nullptr;
  HICON icon = nullptr;
  if (style & BS_BITMAP) {
    bitmap = reinterpret_cast<HBITMAP>(SendMessage(BM_GETIMAGE, IMAGE_BITMAP));
    // A hot or disabled variant, when set, replaces the button's own picture; the hot variant
    // applies only while the button is enabled.
    if (!enabled && m_hDisabledBitmap) bitmap = m_hDisabledBitmap;
    if (enabled && m_bHot && m_hHotBitmap) bitmap = m_hHotBitmap;
  } else if (style & BS_ICON) {
    icon = reinterpret_cast<HICON>(SendMessage(BM_GETIMAGE, IMAGE_ICON));
    if (!enabled && m_hDisabledIcon) icon = m_hDisabledIcon;
    if (enabled && m_bHot && m_hHotIcon) icon = m_hHotIcon;
  }
  const bool ownDisabledPicture = !enabled && (m_hDisabledBitmap || m_hDisabledIcon);
  CSize picture(0, 0);
  if (bitmap) {
    BITMAP info{};
    GetObjectW(bitmap, sizeof info, &info);
    picture = {info.bmWidth, info.bmHeight};
  } else if (icon) {
    ICONINFO info{};
    if (GetIconInfo(icon, &info)) {
      BITMAP bits{};
      if (info.hbmColor) {
        GetObjectW(info.hbmColor, sizeof bits, &bits);
        picture = {bits.bmWidth, bits.bmHeight};
      } else if (info.hbmMask) {
        GetObjectW(info.hbmMask, sizeof bits, &bits);
        // A monochrome icon's mask holds two images stacked, so its height is halved.
        picture = {bits.bmWidth, bits.bmHeight / 2};
      }
      // GetIconInfo hands back copies of both bitmaps, which the caller deletes.
      if (info.hbmColor) DeleteObject(info.hbmColor);
      if (info.hbmMask) DeleteObject(info.hbmMask);
    }
  }
  CString caption;
  GetWindowText(caption);
  // No picture, or one of zero size, leaves only the caption.
  if (picture.cx == 0 || picture.cy == 0) return DrawCaption(dc, content, caption, flags);

  // Picture and caption placed together by the caption's alignment.
  const CSize text = caption.IsEmpty() ? CSize(0, 0) : MeasureText(dc, caption, flags);
  const bool beside = m_nImagePos == kImageLeft || m_nImagePos == kImageRight;
  const int gap = caption.IsEmpty() ? 0 : (beside ? m_nSpacingX : m_nSpacingY);
  // Example: a 16x16 picture left of a 40x13 caption, with m_nSpacingX 4, makes a 60x16 pair;
  // centred in 100-pixel content it starts 20 pixels in, and the caption runs from 40 to 80 pixels
  // in.
  const CSize pair = beside ? CSize(picture.cx + gap + text.cx, std::max(picture.cy, text.cy))
                            : CSize(std::max(picture.cx, text.cx), picture.cy + gap + text.cy);
  const int pairX = (flags & DT_RIGHT)    ? content.right - pair.cx
                    : (flags & DT_CENTER) ? content.left + (content.Width() - pair.cx) / 2
                                          : content.left;
  const int pairY = (flags & DT_BOTTOM)    ? content.bottom - pair.cy
                    : (flags & DT_VCENTER) ? content.top + (content.Height() - pair.cy) / 2
                                           : content.top;
  CPoint at;
  CRect captionRect = content;
  if (beside) {
    at.x = m_nImagePos == kImageLeft ? pairX : pairX + text.cx + gap;
    at.y = pairY + (pair.cy - picture.cy) / 2;
    captionRect.left = m_nImagePos == kImageLeft ? at.x + picture.cx + gap : pairX;
    captionRect.right = captionRect.left + text.cx;
  } else {
    at.y = m_nImagePos == kImageAbove ? pairY : pairY + text.cy + gap;
    at.x = pairX + (pair.cx - picture.cx) / 2;
    captionRect.top = m_nImagePos == kImageAbove ? at.y + picture.cy + gap : pairY;
    captionRect.bottom = captionRect.top + text.cy;
  }
  if (!caption.IsEmpty()) {
    const UINT horizontal = beside ? DT_LEFT : DT_CENTER;
    DrawCaption(dc, captionRect, caption, (flags & ~(DT_RIGHT | DT_CENTER | DT_BOTTOM)) | horizontal | DT_VCENTER);
  }

  // The picture on a ground of the transparent colour.
  CDC memory;
  memory.CreateCompatibleDC(&dc);
  CBitmap canvas;
  canvas.CreateCompatibleBitmap(&dc, picture.cx, picture.cy);
  HGDIOBJ old = memory.SelectObject(canvas);
  // Without a set transparent colour (-1), the ground is the face colour, and the top-left pixel
  // of the drawn picture is taken as transparent.
  memory.FillSolidRect(0, 0, picture.cx, picture.cy,
                       m_clrTransparent == static_cast<COLORREF>(-1) ? m_clrFace : m_clrTransparent);
  if (bitmap) {
    CDC source;
    source.CreateCompatibleDC(&dc);
    HGDIOBJ oldSource = source.SelectObject(bitmap);
    memory.BitBlt(0, 0, picture.cx, picture.cy, &source, 0, 0, SRCCOPY);
    source.SelectObject(oldSource);
  } else {
    DrawIconEx(memory, 0, 0, icon, picture.cx, picture.cy, 0, nullptr, DI_NORMAL);
  }
  const COLORREF transparent = m_clrTransparent == static_cast<COLORREF>(-1) ? memory.GetPixel(0, 0) : m_clrTransparent;
  // Every pixel that differs from the transparent colour counts as opaque.
  std::vector<bool> opaque(static_cast<size_t>(picture.cx * picture.cy));
  for (int y = 0; y < picture.cy; ++y) {
    for (int x = 0; x < picture.cx; ++x)
      opaque[static_cast<size_t>(y * picture.cx + x)] = memory.GetPixel(x, y) != transparent;
  }
  auto paintMask = [&](int dx, int dy, COLORREF colour) {
    for (int y = 0; y < picture.cy; ++y) {
      for (int x = 0; x < picture.cx; ++x) {
        if (opaque[static_cast<size_t>(y * picture.cx + x)]) dc.SetPixel(at.x + dx + x, at.y + dy + y, colour);
      }
    }
  };
  // A disabled button without its own disabled picture shows an embossed silhouette of the opaque
  // pixels.
  if (!enabled && !ownDisabledPicture) {
    paintMask(1, 1, GetSysColor(COLOR_3DHIGHLIGHT));
    paintMask(0, 0, GetSysColor(COLOR_3DSHADOW));
  } else {
    if (m_bShadow) {
      const std::vector<uint8_t> factors = ShadowFactors(opaque, picture.cx, picture.cy);
      const int sw = picture.cx + 4;
      for (int y = 0; y < picture.cy + 4; ++y) {
        for (int x = 0; x < sw; ++x) {
          const int t = factors[static_cast<size_t>(y * sw + x)];
          if (t == 255) continue;
          // The factors start one pixel above and to the left of the picture, so the shadow of
          // pixel (x, y) lands at (x + 1, y + 1); a factor of 128 halves each channel of what lies
          // beneath.
          const COLORREF c = dc.GetPixel(at.x - 1 + x, at.y - 1 + y);
          dc.SetPixel(at.x - 1 + x, at.y - 1 + y,
                      RGB(GetRValue(c) * t / 255, GetGValue(c) * t / 255, GetBValue(c) * t / 255));
        }
      }
    }
    for (int y = 0; y < picture.cy; ++y) {
      for (int x = 0; x < picture.cx; ++x) {
        // The picture's opaque pixels are copied over the shadow last.
        if (opaque[static_cast<size_t>(y * picture.cx + x)]) dc.SetPixel(at.x + x, at.y + y, memory.GetPixel(x, y));
      }
    }
  }
  memory.SelectObject(old);
}
