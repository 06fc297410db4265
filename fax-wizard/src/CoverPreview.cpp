/*
 * Draws a preview of the cover sheet from fixed per-template tables, and sizes the preview dialog
 * to a whole-number enlargement of its original size. Each template has an item table (fonts,
 * single-line texts and wrapped boxes), whose slot numbers match the slots of DrawSheet's texts
 * array, and a rule table of pens, lines and white rectangles. OnInitDialog gets m_nScale from
 * ScaleFor, enlarges the dialog and the sheet control, then places the buttons. The sheet
 * control's OnPaint calls back into DrawSheet with that scale, which multiplies every table
 * coordinate by it.
 */
#include "CoverPreview.h"

#include "Wizard.h"

#include "../res/resource.h"

#include <win/kernel.h>
#include <win/resources.h>

#include <algorithm>
#include <array>
#include <cstdio>

namespace {

// One item of a sheet in one template: a font, a line of text at a point or
// text wrapped in a box. Coordinates are sheet units.
struct Item {
  // None marks a slot that DrawSheet skips; slot 0 of every layout is None.
  enum Kind { None, Font, Text, Box } kind = None;
  int a = 0, b = 0, c = 0, d = 0;  // font: height, width, weight, italic; text: x, y; box: left, top, right, bottom
};
// DrawSheet scales height and width, and passes weight and italic unchanged to CreateFontW, so
// italic 1 turns italic on.
constexpr Item F(int h, int w, int weight, int italic = 0) { return {Item::Font, h, w, weight, italic}; }
constexpr Item T(int x, int y) { return {Item::Text, x, y, 0, 0}; }
constexpr Item B(int l, int t, int r, int b) { return {Item::Box, l, t, r, b}; }

using Layout = std::array<Item, 27>;
// Picked by ClampTemplate's result. Slot i draws texts[i] of DrawSheet, so the two lists must keep
// the same order. For example, slot 2 is T(5, 19) in template 0 and draws "FAX" in the font of
// slot 1. A font item applies to every later slot until the next font item.
constexpr std::array<Layout, 3> kLayouts = {{
    {{{},
      F(15, 8, 700),
      T(5, 19),
      F(8, 4, 700),
      T(7, 34),
      T(7, 80),
      T(7, 152),
      F(3, 2, 400),
      T(15, 41),
      T(15, 54),
      T(15, 67),
      T(15, 87),
      T(15, 100),
      T(15, 113),
      T(15, 126),
      T(15, 139),
      B(45, 41, 150, 53),
      B(45, 54, 150, 66),
      B(45, 67, 150, 79),
      B(45, 87, 150, 99),
      B(45, 100, 150, 112),
      B(45, 113, 150, 125),
      B(45, 126, 150, 138),
      B(45, 139, 150, 151),
      B(15, 160, 150, 168),
      B(14, 172, 147, 204),
      T(110, 28)}},
    {{{},
      F(15, 8, 700, 1),
      T(5, 18),
      F(8, 4, 700, 1),
      T(7, 35),
      T(7, 78),
      T(7, 141),
      F(3, 2, 400, 1),
      T(9, 45),
      T(9, 55),
      T(9, 65),
      T(9, 88),
      T(9, 98),
      T(9, 108),
      T(9, 118),
      T(9, 128),
      B(40, 45, 151, 54),
      B(40, 55, 151, 64),
      B(40, 65, 151, 74),
      B(40, 88, 151, 97),
      B(40, 98, 151, 107),
      B(40, 108, 151, 117),
      B(40, 118, 151, 127),
      B(40, 128, 151, 137),
      B(9, 151, 151, 157),
      B(9, 167, 151, 199),
      T(110, 27)}},
    {{{},
      F(15, 8, 700),
      T(5, 20),
      F(8, 4, 700),
      T(7, 39),
      T(87, 39),
      T(7, 130),
      F(3, 2, 400),
      T(8, 50),
      T(8, 75),
      T(8, 100),
      T(82, 50),
      T(82, 75),
      T(82, 100),
      T(82, 124),
      T(82, 145),
      B(8, 54, 73, 74),
      B(8, 79, 73, 99),
      B(8, 103, 73, 123),
      B(82, 54, 148, 74),
      B(82, 79, 148, 99),
      B(82, 103, 148, 123),
      B(82, 128, 148, 144),
      B(82, 149, 148, 171),
      B(8, 140, 73, 160),
      B(8, 172, 148, 204),
      T(110, 29)}},
}};

// The rules of a sheet: a pen, a line or a white rectangle.
struct Rule {
  // Rules are applied in table order, and each Pen item stays selected for the rules that follow
  // it.
  enum Kind { Pen, Line, Rect } kind;
  int a, b, c, d;  // pen: width, colour; line and rectangle: corners
};
// The colour is cast straight to COLORREF in DrawSheet, and the width is multiplied by the scale.
constexpr Rule P(int width, int colour) { return {Rule::Pen, width, colour, 0, 0}; }
constexpr Rule L(int x1, int y1, int x2, int y2) { return {Rule::Line, x1, y1, x2, y2}; }
// The rectangle is filled with the white brush that DrawSheet selects before the rules, so it
// covers what was drawn under it and is outlined with the current pen.
constexpr Rule R(int x1, int y1, int x2, int y2) { return {Rule::Rect, x1, y1, x2, y2}; }

// Uses vectors rather than fixed arrays because the templates have different numbers of rules.
// Moving a P item changes the pen of every rule after it.
const std::array<std::vector<Rule>, 3> kRules = {{
    {P(1, 0), L(5, 33, 150, 33), L(60, 39, 150, 39), L(60, 85, 150, 85), L(60, 157, 150, 157), R(12, 171, 149, 207),
     P(3, 0x7F7F7F), L(5, 210, 150, 210)},
    {P(1, 0), L(42, 22, 155, 22), L(41, 24, 70, 24), L(40, 26, 60, 26), L(5, 32, 155, 32), L(5, 210, 155, 210),
     R(5, 43, 155, 76), R(5, 86, 155, 139), R(5, 149, 155, 159), R(5, 165, 155, 199), P(2, 0), L(5, 34, 155, 34),
     L(5, 205, 155, 205)},
    {P(1, 0), R(5, 34, 150, 36), L(6, 38, 149, 38), R(5, 47, 75, 125), R(80, 47, 150, 168), R(5, 138, 75, 168),
     R(5, 170, 150, 206), R(5, 210, 150, 210), L(5, 210, 150, 210)},
}};

// Draws text character by character from the box's top left, wrapping at its
// right edge and clipped to it; CR LF starts a new line, CR and anything
// else ends the text.
void DrawBoxText(CDC& dc, const std::wstring& text, const CRect& box) {
  // SaveDC and RestoreDC undo the clip region, so the box's clipping never reaches later items.
  const int saved = dc.SaveDC();
  dc.IntersectClipRect(&box);
  int x = box.left, y = box.top;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'\r') {
      if (i + 1 < text.size() && text[i + 1] == L'\n') {
        x = box.left;
        // A CR LF line break advances by the height of a space in the current font.
        y += dc.GetTextExtent(CString(L" ")).cy;
        ++i;
        continue;
      }
      // A lone CR, including one at the very end, stops the drawing of the rest of the text.
      break;
    }
    const CString one(text[i]);
    const CSize size = dc.GetTextExtent(one);
    // The x > box.left test always draws the first character of a line, clipped, so a character
    // wider than the box cannot wrap forever. Example at scale 1: in box 45..150 with x at 148 and
    // a character 4 wide, 152 > 150, so drawing moves to x 45, one character height down.
    if (x + size.cx > box.right && x > box.left) {
      x = box.left;
      y += size.cy;
    }
    dc.TextOut(x, y, one);
    x += size.cx;
  }
  dc.RestoreDC(saved);
}

}  // namespace

BEGIN_MESSAGE_MAP(CSheetFrame, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

void CSheetFrame::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  // The frame outline uses the whole client size, and the content uses the preview's scale. Before
  // m_pPreview is set, painting only validates the area.
  if (m_pPreview) m_pPreview->DrawSheet(dc, m_pPreview->m_nScale, client.Size());
}

CCOVERPREVIEW::CCOVERPREVIEW(CWnd* parent) : CGuarded(IDD_COVER_PREVIEW, parent) {}

int CCOVERPREVIEW::ScaleFor(CSize screen, CSize window) {
  // A zero or negative window size gives 1 instead of dividing by zero. Example: a 1920 x 1080
  // screen and a 600 x 400 window give min(3, 2) = 2.
  if (window.cx <= 0 || window.cy <= 0) return 1;
  // A dialog larger than the screen is still shown at its own size.
  return std::max(1, static_cast<int>(std::min(screen.cx / window.cx, screen.cy / window.cy)));
}

BOOL CCOVERPREVIEW::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(GetUIText(IDS_PREVIEW_CAPTION));
  // Subclassing sends the control's paint messages to CSheetFrame::OnPaint. The back pointer is
  // set right after, before any paint message is handled.
  m_Sheet.SubclassDlgItem(IDC_SHEET, this);
  m_Sheet.m_pPreview = this;
  const CSize screen(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  CRect window, sheet;
  GetWindowRect(&window);
  m_Sheet.GetWindowRect(&sheet);
  // The scale comes from the dialog's size as loaded, before any resizing.
  m_nScale = ScaleFor(screen, window.Size());
  // The dialog is centred by its scaled half-size, and its new size is the scaled sheet plus 20
  // pixels in width and 50 in height.
  SetWindowPos(&CWnd::wndTop, screen.cx / 2 - m_nScale * (window.Width() / 2),
               screen.cy / 2 - m_nScale * (window.Height() / 2), m_nScale * sheet.Width() + 20,
               m_nScale * sheet.Height() + 50, SWP_FRAMECHANGED);
  // The sheet control gets exactly the scaled sheet size, so DrawSheet's scaled coordinates fall
  // inside it.
  m_Sheet.SetWindowPos(nullptr, 5, 0, m_nScale * sheet.Width(), m_nScale * sheet.Height(), SWP_NOZORDER);
  // This call must come after both resizes, because PlaceButtons reads the new sheet and client
  // rectangles.
  PlaceButtons();
  return TRUE;
}

// OK and Cancel, with their texts, below the enlarged sheet at its right; the
// window grows when the room under the sheet is too low for them.
void CCOVERPREVIEW::PlaceButtons() {
  constexpr int kGap = 4;
  CWnd* ok = GetDlgItem(IDOK);
  CWnd* cancel = GetDlgItem(IDCANCEL);
  ok->SetWindowText(GetUIText(IDS_OK));
  cancel->SetWindowText(GetUIText(IDS_CANCEL));
  CRect sheet, button, client, window;
  m_Sheet.GetWindowRect(&sheet);
  // The sheet is moved into client coordinates so it can be compared with the client rectangle.
  ScreenToClient(&sheet);
  // Cancel's size is used for both buttons.
  cancel->GetWindowRect(&button);
  GetClientRect(&client);
  const int top = sheet.bottom + kGap;
  // Example: with the sheet bottom at 420, a button 23 high and the client bottom at 430, top is
  // 424 and missing is 424 + 23 + 4 - 430 = 21, so the window grows by 21.
  if (const int missing = top + button.Height() + kGap - client.bottom; missing > 0) {
    GetWindowRect(&window);
    SetWindowPos(nullptr, 0, 0, window.Width(), window.Height() + missing, SWP_NOMOVE | SWP_NOZORDER);
  }
  // Cancel's right edge lines up with the sheet's right edge, and OK sits one gap to its left.
  const int cancelLeft = sheet.right - button.Width();
  cancel->SetWindowPos(nullptr, cancelLeft, top, button.Width(), button.Height(), SWP_NOZORDER);
  ok->SetWindowPos(nullptr, cancelLeft - kGap - button.Width(), top, button.Width(), button.Height(), SWP_NOZORDER);
}

void CCOVERPREVIEW::DrawSheet(CDC& dc, int scale, CSize size) const {
  const int saved = dc.SaveDC();
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextAlign(TA_LEFT | TA_TOP);
  CPen outline(PS_SOLID, 1, RGB(0, 0, 0));
  dc.SelectObject(&outline);
  dc.SelectObject(GetStockObject(NULL_BRUSH));
  // The outline starts at y 6 whatever the scale, and spans the whole drawing surface.
  dc.Rectangle(0, 6, size.cx, size.cy);

  // The logo: the picture's area (0, 0)-(617, 130) on 62 x 13 units.
  if (!m_Cover.m_strBitmapFile.empty()) {
    // LR_MONOCHROME loads the picture as black and white. A file that does not load leaves the
    // logo out without any message.
    if (HBITMAP logo = static_cast<HBITMAP>(LoadImageW(nullptr, m_Cover.m_strBitmapFile.c_str(), IMAGE_BITMAP, 0, 0,
                                                       LR_LOADFROMFILE | LR_MONOCHROME))) {
      CDC memory;
      memory.CreateCompatibleDC(&dc);
      HGDIOBJ old = memory.SelectObject(logo);
      dc.StretchBlt(12 * scale, 6 * scale, 62 * scale, 13 * scale, &memory, 0, 0, 617, 130, SRCCOPY);
      // The previous bitmap goes back into the memory DC before DeleteObject, so the logo is no
      // longer selected when it is deleted.
      memory.SelectObject(old);
      DeleteObject(logo);
    }
  }

  // The stored template number is clamped before it picks the rule and item tables.
  const int layout = ClampTemplate(m_Cover.m_nTemplate);
  CBrush white(RGB(255, 255, 255));
  // The white brush replaces the NULL_BRUSH used for the outline, so rule rectangles are filled.
  dc.SelectObject(&white);
  // The pens and fonts are held in vectors until the function returns, so each one stays alive
  // while it is selected. RestoreDC runs before these vectors are destroyed.
  std::vector<std::unique_ptr<CPen>> pens;
  for (const Rule& rule : kRules[static_cast<size_t>(layout)]) {
    switch (rule.kind) {
      case Rule::Pen:
        pens.push_back(std::make_unique<CPen>(PS_SOLID, rule.a * scale, static_cast<COLORREF>(rule.b)));
        dc.SelectObject(pens.back().get());
        break;
      case Rule::Line:
        dc.MoveTo(rule.a * scale, rule.b * scale);
        dc.LineTo(rule.c * scale, rule.d * scale);
        break;
      case Rule::Rect:
        dc.Rectangle(rule.a * scale, rule.b * scale, rule.c * scale, rule.d * scale);
        break;
    }
  }

  SYSTEMTIME now{};
  GetLocalTime(&now);
  wchar_t date[32];
  // The date shows month, day and year, each padded to at least two digits, after a literal
  // "[Date]" prefix.
  swprintf(date, 32, L"[Date]%02d-%02d-%02d", now.wMonth, now.wDay, now.wYear);
  const std::wstring honorific = m_strHonorific.GetString();
  // The 27 entries follow the layout slots. Slots 0, 1, 3 and 7 are empty because they hold
  // nothing or a font. Slots 4 to 15 hold titles and labels, 16 to 25 the boxed values (including
  // the CR LF comment), and 26 the date.
  const std::wstring texts[27] = {L"",
                                  L"",
                                  L"FAX",
                                  L"",
                                  m_Cover.m_strToTitle,
                                  m_Cover.m_strFromTitle,
                                  m_Cover.m_strSubjectTitle,
                                  L"",
                                  m_Cover.m_strToCompanyLabel,
                                  m_Cover.m_strToDepartmentLabel,
                                  m_Cover.m_strToNameLabel,
                                  m_Cover.m_strFromCompanyLabel,
                                  m_Cover.m_strFromDepartmentLabel,
                                  m_Cover.m_strFromNameLabel,
                                  m_Cover.m_strFromPhoneLabel,
                                  m_Cover.m_strFromFaxLabel,
                                  m_Cover.ToCompanyWithHonorific(honorific),
                                  m_Cover.m_strToDepartment,
                                  m_Cover.ToNameWithHonorific(honorific),
                                  m_Cover.m_strFromCompany,
                                  m_Cover.m_strFromDepartment,
                                  m_Cover.m_strFromName,
                                  m_Cover.m_strFromPhone,
                                  m_Cover.m_strFromFax,
                                  m_Cover.m_strSubject,
                                  m_Cover.m_strComment,
                                  date};
  std::vector<std::unique_ptr<CFont>> fonts;
  for (size_t i = 0; i < 27; ++i) {
    const Item& item = kLayouts[static_cast<size_t>(layout)][i];
    switch (item.kind) {
      case Item::None:
        break;
      case Item::Font:
        fonts.push_back(std::make_unique<CFont>());
        // Attach gives the CFont ownership of the handle. OUT_TT_ONLY_PRECIS limits the choice to
        // TrueType fonts, which keep their shape at any scale.
        fonts.back()->Attach(CreateFontW(item.a * scale, item.b * scale, 0, 0, item.c, static_cast<DWORD>(item.d), 0, 0,
                                         255, OUT_TT_ONLY_PRECIS, 0, PROOF_QUALITY, 0, nullptr));
        dc.SelectObject(fonts.back().get());
        break;
      case Item::Text:
        // Empty texts are skipped, so an unset label leaves its place blank.
        if (!texts[i].empty()) dc.TextOut(item.a * scale, item.b * scale, texts[i].c_str());
        break;
      case Item::Box:
        // Boxes are drawn even for empty text; DrawBoxText then draws nothing inside them.
        DrawBoxText(dc, texts[i], CRect(item.a * scale, item.b * scale, item.c * scale, item.d * scale));
        break;
    }
  }
  // Restores the original pen, brush and font, so none of the objects destroyed at return is still
  // selected.
  dc.RestoreDC(saved);
}
