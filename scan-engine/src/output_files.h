// Output files: the page bitmap read back, scaled, turned and written as JPEG,
// TIFF or a page of the job's PDF document.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>

namespace pellam {

using WriterParams = std::vector<std::pair<int, int>>;

// Images of 1, 3 or 4 channels (blue, green, red order).
bool JpegEncoder(const std::filesystem::path& path, const cv::Mat& image, const WriterParams& params);
// The same JPEG into memory.
bool JpegEncodeToMemory(std::vector<uint8_t>& out, const cv::Mat& image, const WriterParams& params);
// 8- or 16-bit samples, 1, 3 or 4 channels.
bool TiffEncoder(const std::filesystem::path& path, const cv::Mat& image, const WriterParams& params);

struct OutputInfo {
  int width = 0;
  int height = 0;
  int format = 0;  // 1 JPEG, 4 PDF, others TIFF
  std::wstring outputPath;
  std::wstring tempPdfPath;
  std::wstring tempImagePath;
};

// The PDF document of one job, kept in its temporary file page by page.
class PdfDocument {
 public:
  PdfDocument() = default;
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;
  ~PdfDocument() { Release(); }

  bool IsOpen() const { return doc_ != nullptr; }
  // Opens the job's document; a temporary PDF left by an earlier job is
  // removed so that it can never be delivered as this one.
  void Ensure(const std::wstring& tempPdfPath);
  // Adds a page holding the JPEG and saves the document; false when any step fails.
  bool AddPage(const std::vector<uint8_t>& jpeg, int imageWidth, int imageHeight, int xres, int yres,
               const OutputInfo& info);
  // Releases the document; moves the temporary PDF into place when asked
  // and this job saved one. 0, kScanDiskFull or kScanMoveFailed.
  int Finish(bool move, const OutputInfo& info);
  void Release();

 private:
  void* doc_ = nullptr;
  bool saved_ = false;
};

// Back sides of duplex pages are turned by the family's rule.
bool ShouldTurnPage(bool duplex, int pageCounter, uint32_t familyFlags, int backOrientation);

// The page made ready for its file: scaled to the requested size, turned when
// asked and, for JPEG and PDF, already encoded (an empty jpeg when that failed).
struct PreparedPage {
  cv::Mat image;
  std::vector<uint8_t> jpeg;
};

// Prepares the page (as its bitmap holds it: blue, green, red, or one channel
// with black 0 and white 255): 0, or kScanBitmapUnreadable for an empty page.
// It writes no file, so it may run before the page is known to be delivered.
int PreparePageOutput(cv::Mat page, const OutputInfo& info, int resolution, bool turn, PreparedPage& prepared);
// Writes the prepared page in the requested format and moves it into place:
// 0, kScanDiskFull or kScanMoveFailed (also when the writer or a PDF page failed).
int StorePageOutput(const PreparedPage& prepared, const OutputInfo& info, int resolution, PdfDocument& pdf);
// Both steps in one.
int WritePageOutput(cv::Mat page, const OutputInfo& info, int resolution, bool turn, PdfDocument& pdf);

}  // namespace pellam
