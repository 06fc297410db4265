/*
 * Keeps the scan settings and derives the scan area in inches, centimetres and pixels. A single
 * static tagScanSettings is reached through CurrentSettings. The setters for paper size,
 * resolution, typed sizes and a mouse selection keep each side's inch, cm and pixel fields in
 * step, with pixels being inches times the resolution rounded by PixelRound. CPaperSizeList and
 * CResolutionList build their rows from constant tables with texts from LoadText and fill combo
 * boxes. FitDroppedWidth and FitHorizontalExtent widen a drop-down or list box to its widest
 * entry.
 */
#include "ScanSettings.h"

#include "Texts.h"
#include "res/resource.h"

#include <win/user.h>

#include <algorithm>
#include <cmath>

namespace mirvo {

tagScanSettings& CurrentSettings() {
  // A function-local static, created on the first call and shared by every caller.
  static tagScanSettings settings{};
  return settings;
}

const AreaLimits& LimitsOf(int source) {
  static constexpr AreaLimits kGlassLimits{0.3, 0.76, 8.5, 21.59, 11.693, 29.7};
  static constexpr AreaLimits kAdfLimits{5.5, 13.97, 8.5, 21.59, 14.0, 35.56};
  // Any source other than kGlass gets the ADF limits.
  return source == kGlass ? kGlassLimits : kAdfLimits;
}

double FullHeightInch(int source) { return LimitsOf(source).maxHeightInch; }

double RoundToDigits(double x, int digits) {
  const double scale = std::pow(10.0, digits);
  // Rounds half away from zero on the magnitude; the 0.00001 lifts values that binary error puts
  // just below a half. Example: 2.345 at 2 digits gives (2.345+0.00001+0.005)*100 = 235.001,
  // truncated to 235, so 2.35. For -1.5 at 0 digits the magnitude is 2, so -2.
  const double magnitude = std::trunc((std::fabs(x) + 0.00001 + 0.5 / scale) * scale) / scale;
  // Returns +0 rather than -0 for tiny negatives, so "%.2f" never prints -0.00.
  if (magnitude == 0) return 0.0;
  return x < 0 ? -magnitude : magnitude;
}

int32_t PixelRound(double x) {
  // Values beyond any scan area saturate instead of overflowing the conversion.
  const double rounded = RoundToDigits(x, 0);
  // The comparisons are negated so that NaN also lands here and gives INT32_MAX.
  if (!(rounded < 2147483647.0)) return INT32_MAX;
  if (!(rounded > -2147483648.0)) return INT32_MIN;
  return static_cast<int32_t>(rounded);
}

CString FormatLength(double value) {
  CString text;
  text.Format(L"%.2f", RoundToDigits(value, 2));
  return text;
}

namespace {

struct PaperRow {
  int id, nameId;
  double widthInch, heightInch, widthCm, heightCm;
  bool glass, adf;
};
// The last two flags say whether the glass and the ADF offer the size; Build loads each name from
// nameId.
constexpr PaperRow kPaperRows[] = {
    {1, 10232, 5.0, 3.0, 12.7, 7.62, true, false},
    {2, 10233, 6.0, 4.0, 15.24, 10.16, true, false},
    {3, 10234, 7.0, 5.0, 17.78, 12.7, true, false},
    {4, 10235, 8.5, 11.0, 21.59, 27.94, true, true},
    {5, 10236, 8.5, 5.5, 21.59, 13.97, true, true},
    {6, 10237, 8.2677, 11.693, 20.999958, 29.70022, true, true},
    {7, 10238, 8.268, 5.827, 21.00072, 14.80058, true, true},
    {8, 10239, 7.165, 10.118, 18.1991, 25.69972, true, true},
    {9, 10241, 7.25, 10.5, 18.415, 26.67, true, true},
    {10, 10244, 7.68, 10.51, 19.5072, 26.6954, true, true},
    {11, 10242, 3.5, 2.0, 8.89, 5.08, true, false},
    {12, 10243, 8.5, 14.0, 21.59, 35.56, false, true},
    {13, 10245, 8.5, 11.69, 21.59, 29.6926, true, false},
};

// The width an entry needs: its text and one average character.
int EntryWidth(CDC& dc, const CString& text) {
  TEXTMETRICW metrics{};
  dc.GetTextMetrics(&metrics);
  // One average character is added as margin around the text.
  return dc.GetTextExtent(text).cx + metrics.tmAveCharWidth;
}

template <class List>
int WidestEntry(List* list, int count, void (List::*text)(int, CString&) const) {
  CClientDC dc(list);
  CFont* font = list->GetFont();
  // The control's font is selected so the text is measured as it is drawn, and the old font is
  // restored afterwards.
  CFont* old = font ? dc.SelectObject(font) : nullptr;
  int widest = 0;
  for (int i = 0; i < count; ++i) {
    CString entry;
    (list->*text)(i, entry);
    widest = std::max(widest, EntryWidth(dc, entry));
  }
  if (old) dc.SelectObject(old);
  return widest;
}

}  // namespace

void CPaperSizeList::Build() {
  // Cleared first, so building again does not duplicate the rows.
  rows_.clear();
  for (const PaperRow& r : kPaperRows)
    rows_.push_back(
        {r.id, r.nameId, r.widthInch, r.heightInch, r.widthCm, r.heightCm, r.glass, r.adf, LoadText(r.nameId)});
}

void CPaperSizeList::FillComboBox(CComboBox* combo, int source) const {
  for (const tagPaperSize& row : rows_) {
    // Only sizes the source offers are listed. The item data holds the row id, which Find maps
    // back to its row.
    if (!(source == kGlass ? row.bFlatbed : row.bADF)) continue;
    const int index = combo->AddString(row.name);
    combo->SetItemData(index, static_cast<DWORD_PTR>(row.nID));
  }
  FitDroppedWidth(combo, true);
}

const tagPaperSize* CPaperSizeList::Find(int id) const {
  auto it = std::find_if(rows_.begin(), rows_.end(), [id](const tagPaperSize& row) { return row.nID == id; });
  // Points into rows_, so the pointer is invalid once Build runs again.
  return it == rows_.end() ? nullptr : &*it;
}

void CResolutionList::Build() {
  rows_.clear();
  constexpr int kDpi[] = {100, 200, 300, 600};
  // Four rows at 100 to 600 dpi with ids 10222 to 10225. The last row has dpi -1 and both flags 0,
  // so FillComboBox leaves it out.
  for (int i = 0; i < 4; ++i) rows_.push_back({10222 + i, kDpi[i], 1, 1, LoadText(10222 + i)});
  rows_.push_back({10226, -1, 0, 0, LoadText(10226)});
}

void CResolutionList::FillComboBox(CComboBox* combo) const {
  for (const tagResolution& row : rows_)
    if (row.bADF) combo->AddString(row.name);
  // The drop-down is measured over every row, the unlisted one included.
  CClientDC dc(combo);
  CFont* font = combo->GetFont();
  CFont* old = font ? dc.SelectObject(font) : nullptr;
  int widest = 0;
  for (const tagResolution& row : rows_) widest = std::max(widest, EntryWidth(dc, row.name));
  if (old) dc.SelectObject(old);
  if (widest > combo->GetDroppedWidth()) combo->SetDroppedWidth(static_cast<UINT>(widest));
}

int CResolutionList::GetResolution(int source, int index) const {
  int position = 0;
  for (const tagResolution& row : rows_) {
    if (!Offered(row, source)) continue;
    // The index counts only the rows offered for the source; with all four offered, index 2 gives
    // 300.
    if (position++ == index) return row.nDpi;
  }
  return -1;
}

int CResolutionList::FindIndex(int source, int dpi) const {
  for (size_t i = 0; i < rows_.size(); ++i)
    if (Offered(rows_[i], source) && rows_[i].nDpi == dpi) return static_cast<int>(i);
  return static_cast<int>(rows_.size());
}

void FitDroppedWidth(CComboBox* combo, bool narrowFirst) {
  // Shrinking to the client width first keeps an earlier, wider list from leaving the drop-down
  // wider than its new entries need.
  if (narrowFirst) {
    CRect client;
    combo->GetClientRect(&client);
    if (combo->GetDroppedWidth() > client.Width()) combo->SetDroppedWidth(static_cast<UINT>(client.Width()));
  }
  const int widest = WidestEntry<CComboBox>(combo, combo->GetCount(), &CComboBox::GetLBText);
  if (widest > combo->GetDroppedWidth()) combo->SetDroppedWidth(static_cast<UINT>(widest));
}

void FitHorizontalExtent(CListBox* list) {
  CRect client;
  list->GetClientRect(&client);
  // The same shrink-then-grow for the horizontal scroll extent.
  if (static_cast<int>(list->GetHorizontalExtent()) > client.Width())
    list->SetHorizontalExtent(static_cast<UINT>(client.Width()));
  const int widest = WidestEntry<CListBox>(list, list->GetCount(), &CListBox::GetText);
  if (widest > static_cast<int>(list->GetHorizontalExtent())) list->SetHorizontalExtent(static_cast<UINT>(widest));
}

void ComputePixels(tagScanSettings& s) {
  // Pixels are inches times dpi; for example, 8.5 in at 300 dpi gives 2550.
  s.nLeftPixel = PixelRound(s.dLeftInch * s.nResolution);
  s.nTopPixel = PixelRound(s.dTopInch * s.nResolution);
  s.nWidthPixel = PixelRound(s.dWidthInch * s.nResolution);
  s.nHeightPixel = PixelRound(s.dHeightInch * s.nResolution);
}

void ApplyPaperSize(tagScanSettings& s, const tagPaperSize& row, int source) {
  // ADF pages are centred at (kFullWidthInch − width) / 2; on the glass they start at 0.
  s.dLeftInch = source == kGlass ? 0.0 : (kFullWidthInch - row.dWidthInch) / 2;
  s.dLeftCm = s.dLeftInch * 2.54;
  s.dTopInch = s.dTopCm = 0;
  s.dWidthInch = row.dWidthInch;
  s.dHeightInch = row.dHeightInch;
  // The cm sizes come from the table rather than from the inch values, so they keep the table's
  // precision.
  s.dWidthCm = row.dWidthCm;
  s.dHeightCm = row.dHeightCm;
  ComputePixels(s);
}

void ApplyResolution(tagScanSettings& s, int dpi) {
  s.nResolution = dpi;
  ComputePixels(s);
}

namespace {

// One side of the area from a value typed in `unit`.
void SetLength(const tagScanSettings& s, double value, int unit, double& inch, double& cm, int32_t& pixel) {
  switch (unit) {
    case kInch:
      // Each unit sets the other two; a pixel value is divided by dpi. For example, 21.59 cm at
      // 300 dpi gives 8.5 in and 2550 px. An unknown unit changes nothing.
      inch = value, cm = value * 2.54, pixel = PixelRound(value * s.nResolution);
      break;
    case kCm:
      inch = value / 2.54, cm = value, pixel = PixelRound(value / 2.54 * s.nResolution);
      break;
    case kPixel:
      inch = value / s.nResolution, cm = value / s.nResolution * 2.54, pixel = PixelRound(value);
      break;
    default:
      break;
  }
}

}  // namespace

void SetAreaSize(tagScanSettings& s, const double* width, const double* height, int unit) {
  // Pixel input needs a positive dpi to divide by, so otherwise nothing changes.
  if (unit == kPixel && s.nResolution <= 0) return;
  if (width) SetLength(s, *width, unit, s.dWidthInch, s.dWidthCm, s.nWidthPixel);
  if (height) SetLength(s, *height, unit, s.dHeightInch, s.dHeightCm, s.nHeightPixel);
}

void ApplySelection(tagScanSettings& s, RECT rect, int kind, SIZE client, double q) {
  // Normalised, so a drag in any direction gives a positive size.
  if (rect.left > rect.right) std::swap(rect.left, rect.right);
  if (rect.top > rect.bottom) std::swap(rect.top, rect.bottom);
  // q is the preview's pixels per inch; a zero, negative or NaN q leaves the settings untouched.
  if (!(q > 0)) return;
  auto place = [&](double inch, double& inchField, double& cmField, int32_t& pixelField) {
    inchField = inch, cmField = inch * 2.54, pixelField = PixelRound(inch * s.nResolution);
  };
  // Kind 0 sets width and left, kind 1 height and top, kind 2 both, and kind 3 only moves the
  // origin. Any other kind does nothing.
  if (kind == 0 || kind == 2) {
    const int width = rect.right - rect.left;
    // A selection spanning the whole client width snaps to kFullWidthInch instead of width/q. For
    // example, 200 px at q = 50 gives 4 in.
    place(width == client.cx ? kFullWidthInch : width / q, s.dWidthInch, s.dWidthCm, s.nWidthPixel);
    place(rect.left / q, s.dLeftInch, s.dLeftCm, s.nLeftPixel);
  }
  if (kind == 1 || kind == 2) {
    const int height = rect.bottom - rect.top;
    // A full-height selection takes the source's maximum: 11.693 in on the glass and 14.0 in on
    // the ADF.
    place(height == client.cy ? FullHeightInch(s.nPaperSource) : height / q, s.dHeightInch, s.dHeightCm,
          s.nHeightPixel);
    place(rect.top / q, s.dTopInch, s.dTopCm, s.nTopPixel);
  }
  if (kind == 3) {
    place(rect.left / q, s.dLeftInch, s.dLeftCm, s.nLeftPixel);
    place(rect.top / q, s.dTopInch, s.dTopCm, s.nTopPixel);
  }
}

}  // namespace mirvo
