#include "output_files.h"

#include "contained.h"
#include "job_parameters.h"
#include "jpeg_errors.h"
#include "page_scaler.h"
#include "temp_files.h"

#include <scan_common/scan_codes.h>

#include <platform/ext.h>
#include <win/files.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <span>
#include <string>

#include <hpdf.h>
#include <jerror.h>
#include <tiffio.h>

namespace pellam {

namespace {

int Param(const WriterParams& params, int key, int fallback) {
  for (const auto& [k, v] : params)
    if (k == key) return v;
  return fallback;
}

// The rows of an image to encode: row(y) gives row y, or null when it will
// never be ready.
struct RowSource {
  int width = 0, height = 0, channels = 0;
  std::function<const uint8_t*(int y)> row;
};

// The settings of every JPEG the engine writes, for an image of the given
// size: libjpeg's defaults (its standard Huffman tables, no optimised coding)
// with the quality and density asked for.
void Configure(jpeg_compress_struct& cinfo, int width, int height, int channels, const WriterParams& params) {
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = channels;
  cinfo.in_color_space = channels == 1 ? JCS_GRAYSCALE : channels == 3 ? JCS_EXT_BGR : JCS_EXT_BGRX;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, std::clamp(Param(params, 1, 95), 0, 100), TRUE);
  cinfo.density_unit = static_cast<UINT8>(Param(params, 50, 0));
  cinfo.X_density = static_cast<UINT16>(Param(params, 51, 1));
  cinfo.Y_density = static_cast<UINT16>(Param(params, 52, 1));
}

// libjpeg-turbo takes blue-green-red rows as they are (a fourth byte ignored).
// `restartInterval`: the MCUs between restart markers, 0 for none. False
// when a row never became ready.
bool Compress(jpeg_compress_struct& cinfo, const RowSource& rows, const WriterParams& params,
              unsigned restartInterval = 0) {
  Configure(cinfo, rows.width, rows.height, rows.channels, params);
  cinfo.restart_interval = restartInterval;
  jpeg_start_compress(&cinfo, TRUE);
  for (int y = 0; y < rows.height; ++y) {
    JSAMPROW line = const_cast<uint8_t*>(rows.row(y));
    if (!line) return false;
    jpeg_write_scanlines(&cinfo, &line, 1);
  }
  jpeg_finish_compress(&cinfo);
  return true;
}

// Room for the JPEG of a photograph (about a twelfth of its pixels' bytes),
// so that growing, which briefly holds the bytes twice, is rare.
size_t RoomForJpeg(size_t width, size_t height, size_t channels) { return width * height * channels / 12; }

// libjpeg's destination appending to a vector that the caller owns: however
// the compression ends, its bytes belong to the vector alone.
template <typename Bytes>
class VectorDestination : public jpeg_destination_mgr {
 public:
  explicit VectorDestination(Bytes& out) : jpeg_destination_mgr{}, out_(out) {
    init_destination = Init;
    empty_output_buffer = Empty;
    term_destination = Term;
  }

 private:
  static VectorDestination& Of(j_compress_ptr cinfo) { return *static_cast<VectorDestination*>(cinfo->dest); }
  // Room for the image's JPEG is reserved at the outset and handed to
  // libjpeg a window at a time, so that memory is taken only as the bytes come.
  static constexpr size_t kWindow = size_t{64} << 10;
  static void Init(j_compress_ptr cinfo) {
    VectorDestination& d = Of(cinfo);
    const size_t start = d.out_.size();
    d.Reserve(cinfo, start + std::max(RoomForJpeg(cinfo->image_width, cinfo->image_height,
                                                  static_cast<size_t>(cinfo->input_components)),
                                      kWindow));
    d.GrowTo(cinfo, start + kWindow, start);
  }
  // The whole window is full when libjpeg asks for more.
  static boolean Empty(j_compress_ptr cinfo) {
    VectorDestination& d = Of(cinfo);
    const size_t used = d.out_.size();
    d.Reserve(cinfo, used + kWindow);
    d.GrowTo(cinfo, used + kWindow, used);
    return TRUE;
  }
  static void Term(j_compress_ptr cinfo) {
    VectorDestination& d = Of(cinfo);
    d.out_.resize(d.out_.size() - d.free_in_buffer);
  }
  // Beyond what is reserved the vector grows by half again at least. An
  // allocation failure leaves through libjpeg's error exit, once the
  // exception is gone.
  void Reserve(j_compress_ptr cinfo, size_t size) {
    if (size <= out_.capacity()) return;
    bool reserved = true;
    try {
      out_.reserve(std::max(size, out_.capacity() + out_.capacity() / 2));
    } catch (...) {
      reserved = false;
    }
    if (!reserved) ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
  }
  void GrowTo(j_compress_ptr cinfo, size_t size, size_t used) {
    Reserve(cinfo, size);
    out_.resize(size);  // within what is reserved
    next_output_byte = out_.data() + used;
    free_in_buffer = out_.size() - used;
  }

  Bytes& out_;
};

WriterParams JpegParams(int resolution) { return {{50, 1}, {51, resolution}, {52, resolution}}; }

bool Encodable(const cv::Mat& image) {
  return image.depth() == CV_8U && (image.channels() == 1 || image.channels() == 3 || image.channels() == 4) &&
         !image.empty();
}

template <typename Bytes>
bool EncodeRows(Bytes& out, const RowSource& rows, const WriterParams& params) {
  out.clear();
  jpeg_compress_struct cinfo{};
  JumpingJpegErrors errors;
  VectorDestination destination(out);
  cinfo.err = InstallJumpingErrors(errors);
  const bool whole = CallJpeg(errors, [&] {
    jpeg_create_compress(&cinfo);
    cinfo.dest = &destination;
    return Compress(cinfo, rows, params);
  });
  jpeg_destroy_compress(&cinfo);
  if (!whole) out.clear();
  return whole;
}

// A turned page is encoded in horizontal strips of the file's image, each as
// an image of its own as soon as the source rows it needs are final, and the
// strips are joined by restart markers. Every strip but the last is a whole
// number of MCU rows high and fills one restart interval, so that the joined
// file decodes to the very pixels of the page encoded at once: prediction
// restarts at each marker, and chroma downsampling and edge padding never
// reach across an MCU row.
struct StripPlan {
  int rows = 0;  // of every strip but the last, which takes the rest
  int count = 0;
  unsigned restartInterval = 0;  // the MCUs of a strip
};

// Strips of about this many rows: a few MCU rows, so that little is left to
// encode once the page is in.
constexpr int kStripRows = 128;
// A restart interval is a 16-bit count of MCUs.
constexpr int kLongestRestartInterval = 65535;

// From the sampling libjpeg chose for the page (after Configure).
StripPlan PlanStrips(const jpeg_compress_struct& cinfo) {
  int maxH = 1, maxV = 1;
  for (int c = 0; c < cinfo.num_components; ++c) {
    maxH = std::max(maxH, cinfo.comp_info[c].h_samp_factor);
    maxV = std::max(maxV, cinfo.comp_info[c].v_samp_factor);
  }
  // The page's components make one scan: interleaved, an MCU covers the
  // largest sampling's blocks; alone, a component's MCU is one block.
  const bool interleaved = cinfo.num_components > 1;
  const int mcuWidth = interleaved ? DCTSIZE * maxH : DCTSIZE;
  const int mcuHeight = interleaved ? DCTSIZE * maxV : DCTSIZE;
  const int width = static_cast<int>(cinfo.image_width), height = static_cast<int>(cinfo.image_height);
  const int mcusPerRow = std::max(1, (width + mcuWidth - 1) / mcuWidth);
  // Fewer MCU rows per strip on a very wide page (libjpeg refuses one too
  // wide for even a single MCU row).
  const int mcuRows = std::max(1, std::min(kStripRows / mcuHeight, kLongestRestartInterval / mcusPerRow));
  StripPlan plan;
  plan.rows = mcuRows * mcuHeight;
  plan.count = std::max(1, (height + plan.rows - 1) / plan.rows);
  plan.restartInterval = static_cast<unsigned>(mcusPerRow * mcuRows);
  return plan;
}

// Gives a strip's frame header the page's height and returns where the
// strip's entropy-coded data starts (after its SOS segment), or 0 when its
// headers are not whole.
size_t FrameForPage(std::span<uint8_t> strip, int pageHeight) {
  constexpr uint8_t kBaselineFrame = 0xC0, kExtendedFrame = 0xC1, kStartOfScan = 0xDA;
  bool framed = false;
  size_t at = 2;  // after SOI
  while (at + 4 <= strip.size() && strip[at] == 0xFF) {
    const uint8_t marker = strip[at + 1];
    const size_t end = at + 2 + (size_t{strip[at + 2]} << 8 | strip[at + 3]);
    if (end > strip.size()) return 0;
    if ((marker == kBaselineFrame || marker == kExtendedFrame) && end >= at + 7) {
      strip[at + 5] = static_cast<uint8_t>(pageHeight >> 8);
      strip[at + 6] = static_cast<uint8_t>(pageHeight);
      framed = true;
    }
    if (marker == kStartOfScan) return framed ? end : 0;
    at = end;
  }
  return 0;
}

// The strips are made into one buffer, bottom strip first (a turned page's
// bottom needs the first source rows); the pieces give the file's order: the
// headers of the first strip made (a restart interval among them), then each
// strip's data ending in the restart marker that leads to the next strip or,
// for the last, in the end of the image.
bool EncodeTurnedInStrips(EncodedJpeg& out, const RowSource& page, const WriterParams& params) {
  out = {};
  jpeg_compress_struct cinfo{};
  JumpingJpegErrors errors;
  VectorDestination destination(out.bytes);
  cinfo.err = InstallJumpingErrors(errors);
  StripPlan plan;
  bool whole = CallJpeg(errors, [&] {
    jpeg_create_compress(&cinfo);
    cinfo.dest = &destination;
    Configure(cinfo, page.width, page.height, page.channels, params);
    plan = PlanStrips(cinfo);
    return true;
  });
  if (whole) {
    try {
      out.pieces.resize(static_cast<size_t>(plan.count) + 1);
      out.bytes.reserve(RoomForJpeg(static_cast<size_t>(page.width), static_cast<size_t>(page.height),
                                    static_cast<size_t>(page.channels)));
    } catch (const std::bad_alloc&) {
      whole = false;
    }
  }
  int first = 0;  // the strip's first row on the page
  RowSource strip{page.width, 0, page.channels, [&page, &first](int y) { return page.row(first + y); }};
  whole = whole && CallJpeg(errors, [&] {
            for (int k = plan.count - 1; k >= 0; --k) {
              first = k * plan.rows;
              strip.height = std::min(plan.rows, page.height - first);
              const size_t start = out.bytes.size();
              if (!Compress(cinfo, strip, params, plan.restartInterval)) return false;
              const size_t end = out.bytes.size();
              const size_t data = start + FrameForPage({out.bytes.data() + start, end - start}, page.height);
              if (data == start || end < data + 2 || out.bytes[end - 2] != 0xFF || out.bytes[end - 1] != JPEG_EOI)
                return false;
              if (k == plan.count - 1) out.pieces[0] = {start, data - start};
              if (k < plan.count - 1) out.bytes[end - 1] = static_cast<uint8_t>(JPEG_RST0 + k % 8);
              out.pieces[static_cast<size_t>(k) + 1] = {data, end - data};
            }
            return true;
          });
  jpeg_destroy_compress(&cinfo);
  if (!whole) out = {};
  return whole;
}

// The page as its file takes it, row by row.
RowSource ScaledRows(PageScaler& scaler, std::vector<uint8_t>& scratch, std::function<bool(int rows)> ready = {}) {
  scratch.resize(static_cast<size_t>(scaler.width()) * scaler.channels());
  return {scaler.width(), scaler.height(), scaler.channels(), [&scaler, &scratch, ready](int y) -> const uint8_t* {
            if (ready && !ready(scaler.SourceRowsFor(y))) return nullptr;
            return scaler.Row(y, scratch.data());
          }};
}

// The page as its file takes it, encoded: a turned page in strips, any other
// as one image. `ready` (when given) waits until the source rows are final.
bool EncodePage(EncodedJpeg& out, PageScaler& scaler, const WriterParams& params,
                std::function<bool(int rows)> ready = {}) {
  std::vector<uint8_t> scratch;
  const RowSource rows = ScaledRows(scaler, scratch, std::move(ready));
  if (scaler.turned()) return EncodeTurnedInStrips(out, rows, params);
  out = {};
  if (!EncodeRows(out.bytes, rows, params)) return false;
  out.pieces.assign(1, {0, out.bytes.size()});
  return true;
}

}  // namespace

// A buffer of a huge page or more is backed by huge pages where the system
// allows it: the first page of a job otherwise took over 6,000 page faults
// for its fresh 25 MB page buffer, which some virtual machines serve slowly.
constexpr size_t kHugePageBytes = size_t{2} << 20;

template <typename T>
T* MappedAllocator<T>::allocate(size_t count) {
  if (count > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
  void* at = ::mmap(nullptr, std::max<size_t>(1, count * sizeof(T)), PROT_READ | PROT_WRITE,
                    MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (at == MAP_FAILED) throw std::bad_alloc();
  if (count * sizeof(T) >= kHugePageBytes) ::madvise(at, count * sizeof(T), MADV_HUGEPAGE);
  return static_cast<T*>(at);
}

template <typename T>
void MappedAllocator<T>::deallocate(T* at, size_t count) noexcept {
  ::munmap(at, std::max<size_t>(1, count * sizeof(T)));
}

template struct MappedAllocator<uint8_t>;

std::vector<std::span<const uint8_t>> EncodedJpeg::Parts() const {
  std::vector<std::span<const uint8_t>> parts;
  parts.reserve(pieces.size());
  for (const Piece& piece : pieces) parts.emplace_back(bytes.data() + piece.offset, piece.size);
  return parts;
}

bool JpegEncodeToMemory(std::vector<uint8_t>& out, const cv::Mat& image, const WriterParams& params) {
  if (!Encodable(image)) {
    out.clear();
    return false;
  }
  return EncodeRows(out, {image.cols, image.rows, image.channels(), [&image](int y) { return image.ptr<uint8_t>(y); }},
                    params);
}

JpegRowEncoder::JpegRowEncoder(cv::Mat image, int width, int height, bool turn, int resolution)
    : scaler_(std::move(image), width, height, turn), thread_([this, resolution] {
        failed_ = !Contained([this, resolution] {
          encoded_ = EncodePage(jpeg_, scaler_, JpegParams(resolution), [this](int rows) {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return rows <= rowsReady_ || abandoned_; });
            return rows <= rowsReady_;
          });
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

int JpegRowEncoder::Finish(PreparedPage& prepared) {
  Abandon();  // every row is ready by now; one that is not never will be
  thread_.join();
  prepared.image = cv::Mat();
  prepared.width = scaler_.width();
  prepared.height = scaler_.height();
  prepared.jpeg = encoded_ && !failed_ ? std::move(jpeg_) : EncodedJpeg{};
  return failed_ ? kScanFailedInside : scan::kScanOk;
}

bool JpegEncoder(const std::filesystem::path& path, const cv::Mat& image, const WriterParams& params) {
  std::vector<uint8_t> jpeg;
  return JpegEncodeToMemory(jpeg, image, params) && WriteFileData(path, jpeg.data(), jpeg.size());
}

bool TiffEncoder(const std::filesystem::path& path, const cv::Mat& image, const WriterParams& params) {
  const int channels = image.channels();
  const int bits = image.depth() == CV_8U ? 8 : image.depth() == CV_16U ? 16 : 0;
  if (bits == 0 || (channels != 1 && channels != 3 && channels != 4) || image.empty()) return false;
  const int fd = platform::ext::openNoFollow(path, O_RDWR | O_CREAT | O_TRUNC);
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
  DeleteFileW(tempPdfPath.c_str());
  doc_ = HPDF_New(nullptr, nullptr);
  saved_ = false;
  if (doc_) HPDF_SetCompressionMode(static_cast<HPDF_Doc>(doc_), HPDF_COMP_NONE);
}

bool PdfDocument::AddPage(const std::filesystem::path& jpegFile, int imageWidth, int imageHeight, int xres, int yres,
                          const OutputInfo& info) {
  if (!doc_) return false;
  auto doc = static_cast<HPDF_Doc>(doc_);
  HPDF_Page page = HPDF_AddPage(doc);
  bool ok = page && HPDF_Page_Concat(page, 72.0f / xres, 0, 0, 72.0f / yres, 0, 0) == HPDF_OK &&
            HPDF_Page_SetWidth(page, static_cast<HPDF_REAL>(info.width) * 72.0f / xres) == HPDF_OK &&
            HPDF_Page_SetHeight(page, static_cast<HPDF_REAL>(info.height) * 72.0f / yres) == HPDF_OK;
  // From the file, which libharu copies once into the document (from memory
  // it makes two copies, beside the caller's); opened here without following
  // links and read through the descriptor's own name.
  const int fd = ok ? platform::ext::openNoFollow(jpegFile, O_RDONLY) : -1;
  HPDF_Image image =
      fd >= 0 ? HPDF_LoadJpegImageFromFile(doc, ("/proc/self/fd/" + std::to_string(fd)).c_str()) : nullptr;
  if (fd >= 0) ::close(fd);
  ok = image && HPDF_Page_DrawImage(page, image, 0, 0, static_cast<HPDF_REAL>(imageWidth),
                                    static_cast<HPDF_REAL>(imageHeight)) == HPDF_OK;
  // The document is saved whole to its temporary file after every page,
  // straight into the file (opened without following links), not first into
  // a stream in memory.
  if (ok)
    ok = WriteFileThrough(platform::ext::hostPath(info.tempPdfPath),
                          [doc](const std::string& name) { return HPDF_SaveToFile(doc, name.c_str()) == HPDF_OK; });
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

bool EncodedWhileArriving(const OutputInfo& info) { return EncodedAsJpeg(info); }

int PreparePageOutput(cv::Mat page, const OutputInfo& info, int resolution, bool turn, PreparedPage& prepared) {
  prepared = {};
  if (page.empty()) return scan::kScanBitmapUnreadable;
  const bool scaled = page.cols != info.width || page.rows != info.height;
  if (scaled && (info.width <= 0 || info.height <= 0)) return scan::kScanBitmapUnreadable;
  PageScaler scaler(page, info.width, info.height, turn);
  prepared.width = info.width;
  prepared.height = info.height;
  if (EncodedAsJpeg(info)) {
    // Stays empty when the encoding fails.
    if (Encodable(page)) EncodePage(prepared.jpeg, scaler, JpegParams(resolution));
    return scan::kScanOk;
  }
  if (!scaled && !turn) {
    prepared.image = page;
    return scan::kScanOk;
  }
  prepared.image.create(info.height, info.width, page.type());
  std::vector<uint8_t> scratch;
  const RowSource rows = ScaledRows(scaler, scratch);
  const size_t rowBytes = static_cast<size_t>(info.width) * page.channels();
  for (int y = 0; y < info.height; ++y) std::memcpy(prepared.image.ptr<uint8_t>(y), rows.row(y), rowBytes);
  return scan::kScanOk;
}

int StorePageOutput(PreparedPage& prepared, const OutputInfo& info, int resolution, PdfDocument& pdf) {
  const std::filesystem::path temporary = platform::ext::hostPath(info.tempImagePath);
  // A writer that fails must not leave an older page's file to be moved.
  DeleteFileW(info.tempImagePath.c_str());
  if (EncodedAsJpeg(info)) {
    if (prepared.jpeg.empty() || !WriteFileParts(temporary, prepared.jpeg.Parts())) return scan::kScanMoveFailed;
    if (info.format == kFormatPdf) {
      prepared.jpeg = {};
      return pdf.AddPage(temporary, prepared.width, prepared.height, resolution, resolution, info)
                 ? scan::kScanOk
                 : scan::kScanMoveFailed;
    }
  } else if (!TiffEncoder(temporary, prepared.image, {{296, 2}, {282, resolution}, {283, resolution}})) {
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
