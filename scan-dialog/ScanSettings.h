// The current scan settings (one record for the whole library), the paper
// and resolution tables, and the rules that keep the scan area in inches,
// centimetres and pixels in step.
#pragma once

#include <win/afxcmn.h>

#include <cstdint>
#include <string>

namespace mirvo {

enum PaperSource : int32_t { kGlass = 1, kAdf = 2 };
enum PixelType : int32_t { kColour = 0, kGrey = 1, kBlackWhite = 2 };
enum Unit : int32_t { kInch = 0, kCm = 1, kPixel = 2 };
enum ImageType : int32_t { kPreviewBitmap = 0, kJpeg = 1, kTiff = 3, kPdf = 4 };
constexpr int32_t kUserDefinedSize = 13;

struct tagScanSettings {
  int32_t nPaperSource;
  int32_t nConfigIndex;
  int32_t nPixelType;
  int32_t nResolution;
  int32_t nPaperSize;
  int32_t nUnit;
  int32_t bDuplex;
  int32_t nDuplexOrientation;
  int32_t bHasFlatbed;
  int32_t bHasADF;
  int32_t bHasDuplex;
  wchar_t szScanTo[512];
  wchar_t szFilePrefix[260];
  int32_t nImageType;
  double dLeftInch, dTopInch, dWidthInch, dHeightInch;
  double dLeftCm, dTopCm, dWidthCm, dHeightCm;
  int32_t nLeftPixel, nTopPixel, nWidthPixel, nHeightPixel;
};

// The library's one current record, zero-filled when the library loads.
tagScanSettings& CurrentSettings();

// Limits of the scan area by source.
struct AreaLimits {
  double minInch, minCm;
  double maxWidthInch, maxWidthCm;
  double maxHeightInch, maxHeightCm;
};
const AreaLimits& LimitsOf(int source);
constexpr double kFullWidthInch = 8.5;
double FullHeightInch(int source);

// trunc((|x| + 0.00001 + 0.5 * 10^-digits) * 10^digits) / 10^digits with x's
// sign; zero is always +0.
double RoundToDigits(double x, int digits);
// The pixel rounding: a whole number of pixels.
int32_t PixelRound(double x);
// The text an edit shows for a length: "%.2f" of the display rounding.
CString FormatLength(double value);

struct tagPaperSize {
  int32_t nID;
  int32_t nNameID;
  double dWidthInch, dHeightInch, dWidthCm, dHeightCm;
  int32_t bFlatbed, bADF;
  CString name;
};

class CPaperSizeList {
 public:
  void Build();
  // The rows offered for the source, with the row id as item data.
  void FillComboBox(CComboBox* combo, int source) const;
  const tagPaperSize* Find(int id) const;
  const std::vector<tagPaperSize>& rows() const { return rows_; }

 private:
  std::vector<tagPaperSize> rows_;
};

struct tagResolution {
  int32_t nNameID;
  int32_t nDpi;
  int32_t bFlatbed, bADF;
  CString name;
};

class CResolutionList {
 public:
  void Build();
  void FillComboBox(CComboBox* combo) const;
  int GetResolution(int source, int index) const;
  int FindIndex(int source, int dpi) const;

 private:
  bool Offered(const tagResolution& row, int source) const { return source == kGlass ? row.bFlatbed : row.bADF; }
  std::vector<tagResolution> rows_;
};

// Widens a combo box's drop-down to its widest entry (text and one average
// character) when that exceeds the drop-down's width; `narrowFirst` first
// narrows a drop-down wider than the control to its client width.
void FitDroppedWidth(CComboBox* combo, bool narrowFirst);
void FitHorizontalExtent(CListBox* list);

// The area rules; they change only the area fields (and the resolution).
void ApplyPaperSize(tagScanSettings& s, const tagPaperSize& row, int source);
void ApplyResolution(tagScanSettings& s, int dpi);
// A width and/or height typed in `unit`; another unit changes nothing.
void SetAreaSize(tagScanSettings& s, const double* width, const double* height, int unit);
// A selection dragged in the preview: edges ordered, kind 0 horizontal, 1
// vertical, 2 both, 3 moved; `client` the preview's client size; q its pixels
// per inch.
void ApplySelection(tagScanSettings& s, RECT rect, int kind, SIZE client, double q);
// The pixel set computed from the inch set at the record's resolution.
void ComputePixels(tagScanSettings& s);

}  // namespace mirvo
