/*
 * Registers the two ruler window classes and paints the rulers. A ruler window's first message
 * creates its C++ object, which subclasses the window; PostNcDestroy frees it. Painting draws a
 * sunken border and prepares font, pen and brush, and then the subclass draws its ticks from the
 * RulerScale model. In the pixels unit, the vertical ruler's labels depend on the step that the
 * horizontal ruler stores while painting, passed over by CopyTickState.
 */
#include "Rulers.h"

#include "RulerScale.h"

#include <string>

namespace mirvo {

namespace {

constexpr wchar_t kHorizontal[] = L"HRuler";
constexpr wchar_t kVertical[] = L"VRuler";

// The first message of a ruler window attaches its object; the framework's
// routing takes every later one.
template <class Ruler>
LRESULT AttachRuler(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return Guarded(
      L"ruler's window procedure",
      [&] {
        // Only a handle without a permanent object gets one. SubclassWindow routes later messages
        // through the framework, and this first message is resent so the new object handles it
        // too; CRulerBase::PostNcDestroy deletes the object.
        if (!CWnd::FromHandlePermanent(hwnd)) {
          auto* ruler = new Ruler;
          ruler->SubclassWindow(hwnd);
          return ruler->SendMessage(message, wParam, lParam);
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
      },
      LRESULT{0});
}

void Register(HINSTANCE instance, const wchar_t* name, WNDPROC procedure) {
  WNDCLASSW windowClass{};
  // CS_GLOBALCLASS lets any module in the process create windows of these classes by name.
  windowClass.style = CS_GLOBALCLASS;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  windowClass.lpszClassName = name;
  RegisterClassW(&windowClass);
}

}  // namespace

void RegisterRulerClasses(HINSTANCE instance) {
  // Each class gets its own instantiation of AttachRuler, so the object created matches the class
  // name.
  Register(instance, kHorizontal, AttachRuler<CHRuler>);
  Register(instance, kVertical, AttachRuler<CVRuler>);
}

void UnregisterRulerClasses(HINSTANCE instance) {
  UnregisterClassW(kHorizontal, instance);
  UnregisterClassW(kVertical, instance);
}

BEGIN_MESSAGE_MAP(CRulerBase, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

void CRulerBase::OnPaint() {
  CPaintDC dc(this);
  // SaveDC and RestoreDC bracket the whole paint, so the mode, colours and selections made here or
  // by DrawScale do not outlast it.
  const int saved = dc.SaveDC();
  CRect client;
  GetClientRect(&client);
  CPen grey(PS_SOLID, 1, RGB(128, 128, 128)), white(PS_SOLID, 1, RGB(255, 255, 255));
  CPen* old = dc.SelectObject(&grey);
  // Grey along the left and top and white along the right and bottom give a sunken edge.
  dc.MoveTo(client.left, client.bottom - 1);
  dc.LineTo(client.left, client.top);
  dc.LineTo(client.right - 1, client.top);
  dc.SelectObject(&white);
  dc.LineTo(client.right - 1, client.bottom - 1);
  dc.LineTo(client.left, client.bottom - 1);
  dc.SetBkMode(TRANSPARENT);
  CFont font;
  font.CreateFont(11, 7, 0, 0, 100, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY,
                  DEFAULT_PITCH, L"Courier New");
  CFont* oldFont = dc.SelectObject(&font);
  CPen ticks(PS_SOLID, 1, RGB(0x40, 0x40, 0x40));
  dc.SelectObject(&ticks);
  dc.SetTextColor(RGB(0, 0, 0));
  CBrush face;
  face.CreateSysColorBrush(COLOR_BTNFACE);
  CBrush* oldBrush = dc.SelectObject(&face);
  // DrawScale draws with the dark grey pen, the Courier New font, black text and the transparent
  // background set above.
  DrawScale(dc);
  // The previous objects are selected back before the local font, pens and brush are destroyed at
  // the end of the scope.
  dc.SelectObject(oldFont);
  dc.SelectObject(old);
  dc.SelectObject(oldBrush);
  dc.RestoreDC(saved);
}

// dynamic_cast gives null for a handle with no permanent object, or for one whose object is the
// other ruler class.
CHRuler* CHRuler::Of(HWND hwnd) { return dynamic_cast<CHRuler*>(CWnd::FromHandlePermanent(hwnd)); }
CVRuler* CVRuler::Of(HWND hwnd) { return dynamic_cast<CVRuler*>(CWnd::FromHandlePermanent(hwnd)); }

void CHRuler::DrawScale(CDC& dc) {
  const int height = m_extent.Height();
  int step = 0;
  const auto marks =
      HorizontalTicks({m_nUnit, m_extent.Width(), static_cast<double>(m_nScale), m_nResolution, 0}, &step);
  // In the pixels unit the step is kept for CVRuler::CopyTickState. m_dTickSpacing repeats
  // HorizontalTicks' spacing d, the width divided by the minor tick count: 499 / 37.5 is about
  // 13.3.
  if (m_nUnit == 2 && step > 0) {
    m_nLabelStep = m_nLabelMultiplier = step;
    m_dTickSpacing = m_extent.Width() / ((m_extent.Width() + 1.0) * m_nResolution / m_nScale * 10 / step);
  }
  CRect client;
  GetClientRect(&client);
  for (const RulerTick& tick : marks) {
    // Ticks rise from four pixels above the bottom to the tick's reach.
    dc.MoveTo(tick.at, height - 4);
    dc.LineTo(tick.at, tick.reach);
    if (!tick.label) continue;
    const CString text(std::to_wstring(*tick.label));
    // Inch labels are always drawn, 8 pixels left of the tick; the others are drawn only where the
    // text would end inside the client area.
    if (m_nUnit == 0) {
      dc.TextOut(tick.at - 8, -1, text);
    } else if (client.Width() > dc.GetTextExtent(text).cx + tick.at) {
      dc.TextOut(tick.at - 6, -1, text);
    }
  }
}

void CVRuler::CopyTickState(const CHRuler& from) {
  m_nLabelStep = from.m_nLabelStep;
  m_nLabelMultiplier = from.m_nLabelMultiplier;
  m_dTickSpacing = from.m_dTickSpacing;
}

void CVRuler::DrawScale(CDC& dc) {
  const int width = m_extent.Width();
  CRect client;
  GetClientRect(&client);
  // m_nLabelStep must already have been copied from a painted horizontal ruler; while it is 0, the
  // pixels unit draws no ticks.
  const auto marks = VerticalTicks({m_nUnit, m_extent.Height(), m_dScale, m_nResolution, m_nLabelStep});
  for (const RulerTick& tick : marks) {
    // Tick positions are relative to the extent, so its top offsets them.
    const int y = tick.at + m_extent.top;
    dc.MoveTo(width - 2, y);
    dc.LineTo(tick.reach, y);
    if (!tick.label) continue;
    const std::wstring digits = std::to_wstring(*tick.label);
    if (m_nUnit == 0) {
      dc.TextOut(-1, y - 13, digits.c_str());
      continue;
    }
    // Digits one below the other, where they all fit.
    if ((y - 2) + 8 * static_cast<int>(digits.size()) + 5 >= client.Height()) continue;
    for (size_t i = 0; i < digits.size(); ++i) {
      CRect box(1, y - 2 + 8 * static_cast<int>(i), 15, y + 10 + 8 * static_cast<int>(i));
      dc.DrawText(CString(digits.substr(i, 1)), &box, DT_LEFT | DT_TOP | DT_NOCLIP | DT_SINGLELINE);
    }
  }
}

}  // namespace mirvo
