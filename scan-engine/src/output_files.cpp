#include "output_files.h"

#include "job_parameters.h"
#include "jpeg_errors.h"
#include "temp_files.h"

#include <scan_common/scan_codes.h>

#include <win/files.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>

#include <hpdf.h>
#include <jerror.h>
#include <tiffio.h>

#include <opencv2/imgproc.hpp>

namespace pellam {

namespace {

int Param(const WriterParams& params, int key, int fallback) {
  for (const auto& [k, v] : params)
    if (k == key) return v;
  return fallback;
}

// libjpeg-turbo takes blue-green-red rows as they are (a fourth byte ignored).
// False when a row never became ready.
bool Compress(jpeg_compress_struct& cinfo, const cv::Mat& image, const WriterParams& params, const RowWait& ready) {
  const int channels = image.channels();
  cinfo.image_width = static_cast<JDIMENSION>(image.cols);
  cinfo.image_height = static_cast<JDIMENSION>(image.rows);
  cinfo.input_components = channels;
  cinfo.in_color_space = channels == 1 ? JCS_GRAYSCALE : channels == 3 ? JCS_EXT_BGR : JCS_EXT_BGRX;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, std::clamp(Param(params, 1, 95), 0, 100), TRUE);
  cinfo.density_unit = static_cast<UINT8>(Param(params, 50, 0));
  cinfo.X_density = static_cast<UINT16>(Param(params, 51, 1));
  cinfo.Y_density = static_cast<UINT16>(Param(params, 52, 1));
  jpeg_start_compress(&cinfo, TRUE);
  for (int y = 0; y < image.rows; ++y) {
    if (ready && !ready(y)) return false;
    JSAMPROW line = const_cast<uint8_t*>(image.ptr<uint8_t>(y));
    jpeg_write_scanlines(&cinfo, &line, 1);
  }
  jpeg_finish_compress(&cinfo);
  return true;
}

// libjpeg's destination writing into a vector that the caller owns: however
// the compression ends, its bytes belong to the vector alone.
class VectorDestination : public jpeg_destination_mgr {
 public:
  VectorDestination(std::vector<uint8_t>& out, size_t firstSize)
      : jpeg_destination_mgr{}, out_(out), firstSize_(std::max<size_t>(firstSize, 4096)) {
    init_destination = Init;
    empty_output_buffer = Empty;
    term_destination = Term;
  }

 private:
  static VectorDestination& Of(j_compress_ptr cinfo) { return *static_cast<VectorDestination*>(cinfo->dest); }
  static void Init(j_compress_ptr cinfo) {
    VectorDestination& d = Of(cinfo);
    d.GrowTo(cinfo, d.firstSize_, 0);
  }
  // The whole buffer is full when libjpeg asks for more.
  static boolean Empty(j_compress_ptr cinfo) {
    VectorDestination& d = Of(cinfo);
    const size_t used = d.out_.size();
    d.GrowTo(cinfo, used * 2, used);
    return TRUE;
  }
  static void Term(j_compress_ptr cinfo) {
    VectorDestination& d = Of(cinfo);
    d.out_.resize(d.out_.size() - d.free_in_buffer);
  }
  // An allocation failure leaves through libjpeg's error exit, once the
  // exception is gone.
  void GrowTo(j_compress_ptr cinfo, size_t size, size_t used) {
    bool grown = true;
    try {
      out_.resize(size);
    } catch (...) {
      grown = false;
    }
    if (!grown) ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
    next_output_byte = out_.data() + used;
    free_in_buffer = out_.size() - used;
  }

  std::vector<uint8_t>& out_;
  size_t firstSize_;
};

WriterParams JpegParams(int resolution) { return {{50, 1}, {51, resolution}, {52, resolution}}; }

bool Encodable(const cv::Mat& image) {
  return image.depth() == CV_8U && (image.channels() == 1 || image.channels() == 3 || image.channels() == 4) &&
         !image.empty();
}

}  // namespace

bool JpegEncodeToMemory(std::vector<uint8_t>& out, const cv::Mat& image, const WriterParams& params,
                        const RowWait& ready) {
  out.clear();
  if (!Encodable(image)) return false;
  jpeg_compress_struct cinfo{};
  JumpingJpegErrors errors;
  VectorDestination destination(out, image.total() * image.elemSize() / 8);
  cinfo.err = InstallJumpingErrors(errors);
  const bool whole = CallJpeg(errors, [&] {
    jpeg_create_compress(&cinfo);
    cinfo.dest = &destination;
    return Compress(cinfo, image, params, ready);
  });
  jpeg_destroy_compress(&cinfo);
  if (!whole) out.clear();
  return whole;
}

JpegRowEncoder::JpegRowEncoder(cv::Mat image, int resolution)
    : image_(std::move(image)), thread_([this, resolution] {
        encoded_ = JpegEncodeToMemory(jpeg_, image_, JpegParams(resolution), [this](int row) {
          std::unique_lock lock(mutex_);
          changed_.wait(lock, [&] { return row < rowsReady_ || abandoned_; });
          return row < rowsReady_;
        });
      }) {}

JpegRowEncoder::~JpegRowEncoder() {
  if (!thread_.joinable()) return;
  Abandon();
  thread_.join();
}

void JpegRowEncoder::RowsReady(int rows) {
  {
    std::lock_guard lock(mutex_);
    rowsReady_ = std::max(rowsReady_, rows);
  }
  changed_.notify_one();
}

void JpegRowEncoder::Abandon() {
  {
    std::lock_guard lock(mutex_);
    abandoned_ = true;
  }
  changed_.notify_one();
}

void JpegRowEncoder::Finish(PreparedPage& prepared) {
  Abandon();  // every row is ready by now; one that is not never will be
  thread_.join();
  prepared.image = image_;
  prepared.jpeg = encoded_ ? std::move(jpeg_) : std::vector<uint8_t>{};
}

bool JpegEncoder(const std::filesystem::path& path, const cv::Mat& image, const WriterParams& params) {
  std::vector<uint8_t> jpeg;
  return JpegEncodeToMemory(jpeg, image, params) && WriteFileData(path, jpeg.data(), jpeg.size());
}

bool TiffEncoder(const std::filesystem::path& path, const cv::Mat& image, const WriterParams& params) {
  const int channels = image.channels();
  const int bits = image.depth() == CV_8U ? 8 : image.depth() == CV_16U ? 16 : 0;
  if (bits == 0 || (channels != 1 && channels != 3 && channels != 4) || image.empty()) return false;
  const int fd = platform::openNoFollow(path, O_RDWR | O_CREAT | O_TRUNC);
  if (fd < 0) return false;
  TIFF* tif = TIFFFdOpen(fd, path.c_str(), "w");
  if (!tif) {
    ::close(fd);
    return false;
  }
  const int outChannels = channels == 1 ? 1 : 3;
  const size_t sampleBytes = static_cast<size_t>(bits / 8);
  const int rowsPerStrip =
      std::clamp(Param(params, 278, static_cast<int>(8192 / (static_cast<size_t>(image.cols) * bits * channels / 8))),
                 1, image.rows);
  bool ok = TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, image.cols) && TIFFSetField(tif, TIFFTAG_IMAGELENGTH, image.rows) &&
            TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits) &&
            TIFFSetField(tif, TIFFTAG_COMPRESSION, Param(params, 259, COMPRESSION_LZW)) &&
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, channels == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB) &&
            TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, outChannels) &&
            TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip) &&
            TIFFSetField(tif, TIFFTAG_PREDICTOR, Param(params, 317, PREDICTOR_HORIZONTAL)) &&
            TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, Param(params, 296, RESUNIT_NONE)) &&
            TIFFSetField(tif, TIFFTAG_XRESOLUTION, static_cast<float>(Param(params, 282, 0))) &&
            TIFFSetField(tif, TIFFTAG_YRESOLUTION, static_cast<float>(Param(params, 283, 0)));
  std::vector<uint8_t> row(static_cast<size_t>(image.cols) * outChannels * sampleBytes);
  for (int y = 0; ok && y < image.rows; ++y) {
    const uint8_t* in = image.ptr<uint8_t>(y);
    if (channels == 1) {
      std::copy(in, in + row.size(), row.begin());
    } else {
      for (int x = 0; x < image.cols; ++x)
        for (int c = 0; c < 3; ++c)
          std::copy_n(in + (static_cast<size_t>(x) * channels + (2 - c)) * sampleBytes, sampleBytes,
                      row.begin() + static_cast<ptrdiff_t>((static_cast<size_t>(x) * 3 + c) * sampleBytes));
    }
    ok = TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0) == 1;
  }
  TIFFClose(tif);  // closes the descriptor too
  return ok;
}

void PdfDocument::Ensure(const std::wstring& tempPdfPath) {
  if (doc_) return;
  RemoveFile(platform::hostPath(tempPdfPath));
  doc_ = HPDF_New(nullptr, nullptr);
  saved_ = false;
  if (doc_) HPDF_SetCompressionMode(static_cast<HPDF_Doc>(doc_), HPDF_COMP_NONE);
}

bool PdfDocument::AddPage(const std::vector<uint8_t>& jpeg, int imageWidth, int imageHeight, int xres, int yres,
                          const OutputInfo& info) {
  if (!doc_) return false;
  auto doc = static_cast<HPDF_Doc>(doc_);
  HPDF_Page page = HPDF_AddPage(doc);
  bool ok = page && HPDF_Page_Concat(page, 72.0f / xres, 0, 0, 72.0f / yres, 0, 0) == HPDF_OK &&
            HPDF_Page_SetWidth(page, static_cast<HPDF_REAL>(info.width) * 72.0f / xres) == HPDF_OK &&
            HPDF_Page_SetHeight(page, static_cast<HPDF_REAL>(info.height) * 72.0f / yres) == HPDF_OK;
  HPDF_Image image = ok ? HPDF_LoadJpegImageFromMem(doc, jpeg.data(), static_cast<HPDF_UINT>(jpeg.size())) : nullptr;
  ok = image && HPDF_Page_DrawImage(page, image, 0, 0, static_cast<HPDF_REAL>(imageWidth),
                                    static_cast<HPDF_REAL>(imageHeight)) == HPDF_OK;
  // The document is saved whole to its temporary file after every page,
  // through a stream so that the file is opened without following links.
  if (ok) ok = HPDF_SaveToStream(doc) == HPDF_OK;
  if (ok) {
    std::vector<uint8_t> bytes(HPDF_GetStreamSize(doc));
    HPDF_UINT32 size = static_cast<HPDF_UINT32>(bytes.size());
    HPDF_ResetStream(doc);
    HPDF_ReadFromStream(doc, bytes.data(), &size);
    ok = size == bytes.size() && WriteFileData(platform::hostPath(info.tempPdfPath), bytes.data(), bytes.size());
  }
  if (ok) {
    saved_ = true;
  } else {
    HPDF_ResetError(doc);
  }
  return ok;
}

int PdfDocument::Finish(bool move, const OutputInfo& info) {
  if (!doc_) return scan::kScanOk;
  const bool saved = saved_;
  Release();
  if (!move) return scan::kScanOk;
  return saved ? MoveIntoPlace(info.tempPdfPath, info.outputPath) : scan::kScanMoveFailed;
}

void PdfDocument::Release() {
  if (doc_) HPDF_Free(static_cast<HPDF_Doc>(doc_));
  doc_ = nullptr;
  saved_ = false;
}

bool ShouldTurnPage(bool duplex, int pageCounter, uint32_t familyFlags, int backOrientation) {
  if (!duplex || pageCounter % 2 != 0) return false;
  if (familyFlags & kFamilyDuplexPerSide) return backOrientation == 0 || backOrientation == 3;
  if (familyFlags & kFamilyDuplexSpooled) return backOrientation == 1 || backOrientation == 3;
  return false;
}

namespace {

bool EncodedAsJpeg(const OutputInfo& info) { return info.format == kFormatPdf || info.format == kFormatJpeg; }

}  // namespace

bool EncodedWhileArriving(const OutputInfo& info, int width, int height, bool turn) {
  return EncodedAsJpeg(info) && info.width == width && info.height == height && !turn;
}

int PreparePageOutput(cv::Mat page, const OutputInfo& info, int resolution, bool turn, PreparedPage& prepared) {
  if (page.empty()) return scan::kScanBitmapUnreadable;
  if (page.cols != info.width || page.rows != info.height) {
    if (info.width <= 0 || info.height <= 0) return scan::kScanBitmapUnreadable;
    cv::Mat scaled;
    cv::resize(page, scaled, cv::Size(info.width, info.height), 0, 0, cv::INTER_AREA);
    page = scaled;
  }
  if (turn) {
    cv::Mat turned;  // the page itself stays as the bitmap holds it
    cv::flip(page, turned, -1);
    page = turned;
  }
  prepared.image = page;
  prepared.jpeg.clear();  // and so it stays when the encoding fails
  if (EncodedAsJpeg(info)) JpegEncodeToMemory(prepared.jpeg, page, JpegParams(resolution));
  return scan::kScanOk;
}

int StorePageOutput(const PreparedPage& prepared, const OutputInfo& info, int resolution, PdfDocument& pdf) {
  const std::filesystem::path temporary = platform::hostPath(info.tempImagePath);
  // A writer that fails must not leave an older page's file to be moved.
  RemoveFile(temporary);
  const cv::Mat& page = prepared.image;
  if (EncodedAsJpeg(info)) {
    if (prepared.jpeg.empty() || !WriteFileData(temporary, prepared.jpeg.data(), prepared.jpeg.size()))
      return scan::kScanMoveFailed;
    if (info.format == kFormatPdf)
      return pdf.AddPage(prepared.jpeg, page.cols, page.rows, resolution, resolution, info) ? scan::kScanOk
                                                                                            : scan::kScanMoveFailed;
  } else if (!TiffEncoder(temporary, page, {{296, 2}, {282, resolution}, {283, resolution}})) {
    return scan::kScanMoveFailed;
  }
  return MoveIntoPlace(info.tempImagePath, info.outputPath);
}

int WritePageOutput(cv::Mat page, const OutputInfo& info, int resolution, bool turn, PdfDocument& pdf) {
  PreparedPage prepared;
  if (const int code = PreparePageOutput(std::move(page), info, resolution, turn, prepared); code != 0) return code;
  return StorePageOutput(prepared, info, resolution, pdf);
}

}  // namespace pellam
