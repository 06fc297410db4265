// Output files: the page bitmap read back, scaled, turned and written as JPEG,
// TIFF or a page of the job's PDF document.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>

#include "page_scaler.h"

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
  // Adds a page holding the JPEG file's image and saves the document; false
  // when any step fails.
  bool AddPage(const std::filesystem::path& jpegFile, int imageWidth, int imageHeight, int xres, int yres,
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

// Memory mapped for one buffer alone: a page's JPEG, made on the encoder's
// thread, goes back to the system as soon as it is freed, instead of staying
// resident with that thread's allocator (up to a whole JPEG per page).
template <typename T>
struct MappedAllocator {
  using value_type = T;
  MappedAllocator() = default;
  template <typename U>
  MappedAllocator(const MappedAllocator<U>&) noexcept {}
  T* allocate(size_t count);
  void deallocate(T* at, size_t count) noexcept;
  bool operator==(const MappedAllocator&) const = default;
};
using MappedBytes = std::vector<uint8_t, MappedAllocator<uint8_t>>;

// A JPEG file as pieces of one buffer, written one after the other: a page
// encoded in strips keeps each strip where it was made instead of gathering
// the file again in a second buffer. Empty when the encoding failed.
struct EncodedJpeg {
  struct Piece {
    size_t offset = 0, size = 0;
    bool operator==(const Piece&) const = default;
  };
  MappedBytes bytes;
  std::vector<Piece> pieces;  // in file order

  bool empty() const { return pieces.empty(); }
  std::vector<std::span<const uint8_t>> Parts() const;
};

// The page made ready for its file, scaled to the requested size and turned
// when asked: for JPEG and PDF encoded (an empty jpeg when that failed), for
// TIFF as an image.
struct PreparedPage {
  cv::Mat image;
  EncodedJpeg jpeg;
  int width = 0, height = 0;
};

// Prepares the page (as its bitmap holds it: blue, green, red, or one channel
// with black 0 and white 255): 0, or kScanBitmapUnreadable for an empty page.
// It writes no file, so it may run before the page is known to be delivered.
int PreparePageOutput(cv::Mat page, const OutputInfo& info, int resolution, bool turn, PreparedPage& prepared);
// Writes the prepared page in the requested format and moves it into place:
// 0, kScanDiskFull or kScanMoveFailed (also when the writer or a PDF page
// failed). The JPEG of a PDF page is freed once written: the document reads
// the file.
int StorePageOutput(PreparedPage& prepared, const OutputInfo& info, int resolution, PdfDocument& pdf);
// Whether the page can be encoded for its file while it still arrives: a
// JPEG or PDF page (scaled or turned as it is encoded).
bool EncodedWhileArriving(const OutputInfo& info);

// Encodes a page for its JPEG or PDF file on a thread of its own while its rows
// are still being finished, top to bottom (a turned page in strips, its
// bottom strip first, each once the rows it needs are final); the same bytes
// as PreparePageOutput.
class JpegRowEncoder {
 public:
  // `image`: the device's page, which the file takes at width x height.
  JpegRowEncoder(cv::Mat image, int width, int height, bool turn, int resolution);
  JpegRowEncoder(const JpegRowEncoder&) = delete;
  JpegRowEncoder& operator=(const JpegRowEncoder&) = delete;
  ~JpegRowEncoder();

  // Rows [0, rows) of the device's page are final.
  void RowsReady(int rows);
  // No further row will come (the page is not delivered).
  void Abandon();
  // Waits for the encoding; an empty jpeg when a row was missing or it
  // failed. 0, or kScanFailedInside when the encoder's work threw.
  int Finish(PreparedPage& prepared);

 private:
  PageScaler scaler_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int rowsReady_ = 0;
  bool abandoned_ = false;
  bool encoded_ = false;
  bool failed_ = false;
  EncodedJpeg jpeg_;
  std::thread thread_;  // last: it starts once the rest is in place
};

// Both steps in one.
int WritePageOutput(cv::Mat page, const OutputInfo& info, int resolution, bool turn, PdfDocument& pdf);

}  // namespace pellam
