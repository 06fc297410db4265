#include "scan_engine.h"

#include "contained.h"
#include "page_bitmap.h"
#include "temp_files.h"

#include <platform/ext.h>
#include <win/files.h>

#include <algorithm>
#include <cstring>
#include <future>
#include <new>
#include <optional>

namespace pellam {

// The session's data channel as the JPEG receivers read it.
class ScanEngine::SessionChannel : public ChunkChannel {
 public:
  explicit SessionChannel(ScanEngine& engine) : engine_(engine) {}
  int Read(uint8_t* buffer, size_t size, size_t& got) override {
    const int code = engine_.session_.ReadData(buffer, size, &got, engine_.PageCancelled());
    return code == 0 && got < size ? kCutByCancel : code;
  }
  bool Cancelled() const override { return engine_.cancel_; }
  void Drain(ChunkTail& tail) override {
    engine_.session_.Drain([&tail](std::span<const uint8_t> bytes) { return tail.Passed(bytes); });
  }

 private:
  ScanEngine& engine_;
};

namespace {

// The spool file read back as a channel: a short read is a damaged spool.
class SpoolChannel : public ChunkChannel {
 public:
  SpoolChannel(std::vector<uint8_t> bytes, ChunkChannel& live) : bytes_(std::move(bytes)), live_(live) {}
  int Read(uint8_t* buffer, size_t size, size_t& got) override {
    got = 0;
    if (bytes_.size() - at_ < size) return scan::kScanChannel;
    std::memcpy(buffer, bytes_.data() + at_, size);
    at_ += size;
    got = size;
    return 0;
  }
  bool Cancelled() const override { return live_.Cancelled(); }
  // The scanner sends nothing for a spooled side: there is nothing to drain.
  void Drain(ChunkTail&) override {}

 private:
  std::vector<uint8_t> bytes_;
  size_t at_ = 0;
  ChunkChannel& live_;
};

}  // namespace

ScanEngine::ScanEngine(ConfigReader readConfig, PProjects projects, Poster post)
    : readConfig_(std::move(readConfig)),
      config_(readConfig_()),
      projects_(std::move(projects)),
      post_(std::move(post)) {}

// A call that waits for the scanner, counted while it lasts.
class ScanEngine::Call {
 public:
  explicit Call(ScanEngine& engine) : engine_(engine) {
    std::lock_guard lock(engine_.callsMutex_);
    ++engine_.callsInProgress_;
  }
  ~Call() {
    // Told under the lock: the engine's end, which waits for it, goes on
    // only once this call no longer touches the engine.
    std::lock_guard lock(engine_.callsMutex_);
    if (--engine_.callsInProgress_ == 0) engine_.callsEnded_.notify_all();
  }
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;

 private:
  ScanEngine& engine_;
};

ScanEngine::~ScanEngine() {
  // A host that ends (it exits, or unloads the library) while another of its
  // threads is in a call that waits for the scanner, a page most often: the
  // call is cancelled, as by the user, and waited for, so that it never runs
  // on in an engine that is gone. It ends within the cancel's bounds.
  std::unique_lock lock(callsMutex_);
  if (callsInProgress_ > 0) {
    lock.unlock();
    CancelJob();
    lock.lock();
    callsEnded_.wait(lock, [this] { return callsInProgress_ == 0; });
  }
  pdf_.Release();
}

void ScanEngine::Notify(WPARAM what, LPARAM value) {
  if (HWND window = notify_.load()) post_(window, what, value);
}

void ScanEngine::FailedInside() { Notify(scan::kNotifyPageFailed, kScanFailedInside); }

void ScanEngine::Progress(int percent) {
  if (!notify_.load()) return;
  if (lastProgress_.exchange(percent) != percent) Notify(scan::kNotifyProgress, percent);
}

int ScanEngine::SetPortName(int, const wchar_t* port) {
  Call call(*this);
  projects_.FindProject(kScannerFamilyId, selectedFamily_);
  return session_.SelectPort(port, selectedFamily_, CancelledFromNow()) ? scan::kScanOk : scan::kScanBadArgument;
}

int ScanEngine::OpenPort() {
  Call call(*this);
  config_ = readConfig_();
  return session_.OpenChannel(CancelledFromNow()) ? scan::kScanOk : scan::kScanChannel;
}

void ScanEngine::ClosePort() {
  session_.CloseChannel();
  MappedBytes().swap(page_);
  std::vector<uint8_t>().swap(bitmapHeader_);
  pageLength_ = 0;
  pageCounter_ = 0;
  backSpooled_ = false;
}

int ScanEngine::SetParameters(HWND notify, int left, int top, int width, int height, int resolution, int pixelType,
                              int source, int duplex, int backOrientation, int jpegTransfer, int format,
                              const wchar_t* outputPath) {
  cancel_ = false;
  notify_ = notify;
  PageRequest r{left,   top,         width,           height,       resolution, pixelType,
                source, duplex != 0, backOrientation, jpegTransfer, format};
  if (const int code = ValidateRequest(r); code != 0) return code;
  request_ = r;
  area_ = DeriveDeviceArea(r);
  sourceCode_ = NextSourceCode(sourceCode_, r, session_.family().flags);
  const std::wstring path = outputPath ? outputPath : L"";
  if (path.size() > PScanPort::kMaxName) return scan::kScanBadArgument;
  output_.width = width;
  output_.height = height;
  output_.format = format;
  output_.outputPath = path;
  output_.tempPdfPath = config_.tempPdf;
  output_.tempImagePath = (format == kFormatJpeg || format == kFormatPdf) ? config_.tempJpeg : config_.tempTiff;
  return scan::kScanOk;
}

bool ScanEngine::BackPageSpooledDue() const { return request_.source == kAdf && request_.duplex && backSpooled_; }

int ScanEngine::StartScan() {
  Call call(*this);
  // While it runs, a cancel is taken even before the page's job has opened.
  struct Running {
    std::atomic<bool>& flag;
    explicit Running(std::atomic<bool>& f) : flag(f) { flag = true; }
    ~Running() { flag = false; }
  } running(pageRunning_);
  return StartScanPage();
}

int ScanEngine::StartScanPage() {
  const bool spooledDue = BackPageSpooledDue();
  // The page bitmap is left only when it holds this page whole: a page that
  // failed or was cancelled leaves none, neither its own part nor an earlier
  // page's.
  const auto bitmapPath = platform::ext::hostPath(config_.tempBitmap);
  auto fail = [&](int code) {
    DeleteFileW(config_.tempBitmap.c_str());
    Notify(scan::kNotifyPageFailed, code);
    return code;
  };
  auto dropCancelled = [&] {
    DeleteFileW(config_.tempBitmap.c_str());
    Notify(scan::kNotifyPageDone, 0);
    return scan::kScanOk;
  };
  bitmapHeader_ = BuildBmpHeader(request_.pixelType, area_.width, area_.height, request_.resolution);
  if (!spooledDue) {
    if (int code = session_.OpenJob(sourceCode_, PageCancelled()); code != 0)
      return code == scan::kScanCancelled ? dropCancelled() : fail(code);
    // A cancel that came before the job had opened went to no scanner: the
    // page is not started at all.
    if (cancel_) return dropCancelled();
    if (int code = session_.SendParameters(BuildParamBlock(sourceCode_, area_, request_.jpegTransfer)); code != 0)
      return fail(code);
  }
  ++pageCounter_;
  if (!spooledDue) {
    if (int code = session_.StartPage(); code != 0) return fail(code);
  }
  try {
    const size_t bytes = area_.PageBytes();
    if (page_.size() < bytes) {
      MappedBytes().swap(page_);
      page_.resize(bytes);
    }
  } catch (const std::bad_alloc&) {
    return fail(scan::kScanNoMemory);
  }
  pageLength_ = 0;
  // The colour table is loaded before the page comes, so that a JPEG page is
  // matched band by band while it is decoded.
  PVardecm lut;
  bool lutLoaded = false;
  if (request_.pixelType == kColour) {
    lut.InitWeights();
    lutLoaded = lut.LoadLut(request_.source == kGlass ? config_.glassColourTable : config_.adfColourTable);
  }
  const bool matchedAsItComes = lutLoaded && request_.jpegTransfer != 0;
  // Such a page bound for a JPEG or PDF file is also encoded for it (scaled
  // and turned as asked) as its rows are matched.
  const bool turn = ShouldTurnPage(request_.duplex, pageCounter_, session_.family().flags, request_.backOrientation);
  std::optional<JpegRowEncoder> encoder;
  if (matchedAsItComes && EncodedWhileArriving(output_))
    encoder.emplace(cv::Mat(area_.height, area_.width, CV_8UC3, page_.data()), output_.width, output_.height, turn,
                    request_.resolution);
  // Its bitmap is written band by band too, into a file that holds nothing
  // of an earlier page from the start.
  std::optional<FileInPlace> bitmapFile;
  if (matchedAsItComes) {
    bitmapFile.emplace(bitmapPath);
    bitmapFile->Write(0, bitmapHeader_);
    bitmapFile->Cut(bitmapHeader_.size());
  }
  bool matched = false;
  if (int code = ReceivePage(lutLoaded ? &lut : nullptr, encoder ? &*encoder : nullptr,
                             bitmapFile ? &*bitmapFile : nullptr, matched);
      code != 0)
    return fail(code);

  FinishedPage finished;
  // A missing colour table or packing buffer fails the page like any other
  // failure, so that a caller waiting for the page's notice gets it.
  if (int code = FinishPixels(finished, lutLoaded ? &lut : nullptr, matched); code != 0) return fail(code);
  // The bitmap is written (or, when its bands are already there, cut to size)
  // while the page is prepared for its file: both only read the pixels, and
  // nothing reaches the output before the bitmap is written.
  auto bitmapWritten = std::async(std::launch::async | std::launch::deferred, [&] {
    if (bitmapFile) return bitmapFile->Finish(bitmapHeader_.size() + finished.bitmapPixels.size());
    return WriteFileParts(bitmapPath, {bitmapHeader_, finished.bitmapPixels});
  });
  session_.EndPage();
  const bool cancelled = cancel_;
  // A page with rows missing (the scanner's image ended early) is not
  // delivered as if it were whole; nor is one whose bitmap could not be written.
  const bool whole = pageLength_ >= area_.PageBytes();
  PreparedPage prepared;
  int prepareResult = scan::kScanOk;
  if (!cancelled && whole) {
    if (encoder)
      prepareResult = encoder->Finish(prepared);
    else
      prepareResult = PreparePageOutput(finished.image, output_, request_.resolution, turn, prepared);
  }
  const bool bitmapOk = bitmapWritten.get();
  if (cancelled) return dropCancelled();
  if (!bitmapOk || !whole) DeleteFileW(config_.tempBitmap.c_str());
  int result = scan::kScanBitmapUnreadable;
  if (bitmapOk && whole) {
    if (request_.format == kFormatPdf) pdf_.Ensure(output_.tempPdfPath);
    result = prepareResult != 0 ? prepareResult : StorePageOutput(prepared, output_, request_.resolution, pdf_);
  }
  Notify(scan::kNotifyPageDone, 0);
  return result;
}

int ScanEngine::ReceivePage(const PVardecm* matchAsItComes, JpegRowEncoder* encoder, FileInPlace* bitmap,
                            bool& matched) {
  if (request_.jpegTransfer == 0) return ReceiveRawPage();
  PageSink sink;
  sink.width = static_cast<uint32_t>(area_.width);
  sink.height = static_cast<uint32_t>(area_.height);
  sink.data = page_.data();
  sink.capacity = area_.PageBytes();
  sink.rowBytes = area_.BytesPerLine();
  sink.progress = [this](int percent) { Progress(percent); };
  std::optional<BandMatcher> matcher;
  if (matchAsItComes) {
    std::function<void(size_t)> rowsMatched;
    if (encoder)
      rowsMatched = [encoder, rowBytes = sink.rowBytes](size_t length) {
        encoder->RowsReady(static_cast<int>(length / rowBytes));
      };
    std::function<void(size_t, size_t)> bandMatched;
    if (bitmap)
      bandMatched = [bitmap, pixels = page_.data(), at = bitmapHeader_.size()](size_t from, size_t to) {
        bitmap->Write(at + from, {pixels + from, to - from});
      };
    // The decoder keeps one processor busy, the encoder another.
    matcher.emplace(*matchAsItComes, page_.data(), encoder ? 2 : 1, std::move(rowsMatched), std::move(bandMatched));
    sink.stored = [&matcher](size_t length) { matcher->Stored(length); };
  }
  int result;
  SessionChannel channel(*this);
  if (session_.family().openJobVariant == 1) {
    result = ReceiveJpegPage(channel, kChunkHeaderShort, sink);
  } else if (session_.family().flags & kFamilyDuplexSpooled) {
    result = ReceiveJpegPageSpooled(sink);
  } else {
    result = ReceiveJpegPage(channel, kChunkHeaderLong, sink);
  }
  pageLength_ = sink.length;
  if (matcher) {
    matcher->Finish(pageLength_);
    matched = true;
    if (matcher->Failed()) return kScanFailedInside;
  }
  return result;
}

int ScanEngine::ReceiveRawPage() {
  const size_t line = area_.BytesPerLine();
  const size_t total = area_.PageBytes();
  for (size_t received = 0; received < total;) {
    size_t got = 0;
    if (int code = session_.ReadData(page_.data() + received, line, &got, PageCancelled()); code != 0) return code;
    if (cancel_) {
      // The page is over once its last row has gone by.
      size_t left = total - received - got;
      session_.Drain([&left](std::span<const uint8_t> bytes) {
        left -= std::min(left, bytes.size());
        return left == 0;
      });
      return scan::kScanOk;
    }
    received += got;
    pageLength_ = received;
    Progress(static_cast<int>(100.0 * static_cast<double>(received) / static_cast<double>(total)));
  }
  return scan::kScanOk;
}

// Families that send both sides of a duplex page in one transfer: the front
// side is decoded at once, the back side spooled for the next page.
int ScanEngine::ReceiveJpegPageSpooled(PageSink& sink) {
  const std::wstring spoolName = scan::PathIn(config_.tempFolder, L"_JpegPage.jpg");
  const auto spool = platform::ext::hostPath(spoolName);
  const bool adfDuplex = request_.duplex && (sourceCode_ == 3 || sourceCode_ == 4);
  ChunkQueue queue;
  JpegPageDecoder decoder(queue, sink);
  SessionChannel live(*this);
  int result;
  if (pageCounter_ % 2 == 1 || sourceCode_ == 1 || sourceCode_ == 2) {
    if (pageCounter_ % 2 == 1 && request_.duplex) DeleteFileW(spoolName.c_str());
    bool spoolFailed = false;
    const int sides = adfDuplex ? 2 : 1;
    result =
        ReceiveChunks(live, kChunkHeaderShort, sides, sides * MaxJpegPageBytes(sink.capacity),
                      [&](const JpegChunkHeader& h, const std::vector<uint8_t>& header, std::vector<uint8_t>&& data) {
                        if (h.side == 0) {
                          queue.Push(std::move(data));
                        } else if (h.side == 1 && sourceCode_ == 4) {
                          spoolFailed |= !WriteFileData(spool, header.data(), header.size(), true) ||
                                         !WriteFileData(spool, data.data(), data.size(), true);
                          backSpooled_ = true;
                        }
                      });
    if (result == 0 && spoolFailed) result = scan::kScanChannel;
  } else {
    auto bytes = ReadWholeFile(spool);
    if (!bytes) {
      result = scan::kScanChannel;
    } else {
      SpoolChannel file(std::move(*bytes), live);
      result = ReceiveChunks(file, kChunkHeaderShort, 1, MaxJpegPageBytes(sink.capacity),
                             [&](const JpegChunkHeader&, const std::vector<uint8_t>&, std::vector<uint8_t>&& data) {
                               queue.Push(std::move(data));
                             });
    }
    DeleteFileW(spoolName.c_str());
    backSpooled_ = false;
  }
  return decoder.End(result, live.Cancelled());
}

// Turns the received page into its final pixels: the page as the bitmap holds
// it (blue, green, red; or one channel) and the bitmap's own pixel rows.
int ScanEngine::FinishPixels(FinishedPage& page, const PVardecm* lut, bool matched) {
  const int rows = static_cast<int>(pageLength_ / std::max<size_t>(1, area_.BytesPerLine()));
  page.bitmapPixels = {page_.data(), pageLength_};
  if (request_.pixelType == kColour) {
    if (!lut) return scan::kScanColourTable;
    if (!matched && !lut->MatchPixels(page_.data(), pageLength_ / 3)) return kScanFailedInside;
    page.image = cv::Mat(rows, area_.width, CV_8UC3, page_.data());
  } else {
    if (request_.pixelType == kGrey) {
      ApplyGreyTone(page_.data(), pageLength_);
    } else {
      try {
        PackBlackAndWhite(page_.data(), area_.width, rows, page.packed);
      } catch (const std::bad_alloc&) {
        return scan::kScanNoMemory;
      }
      ThresholdBlackAndWhite(page_.data(), pageLength_);
      page.bitmapPixels = page.packed;
    }
    page.image = cv::Mat(rows, area_.width, CV_8UC1, page_.data());
  }
  return scan::kScanOk;
}

int ScanEngine::ScanFinish() {
  Call call(*this);
  // A job whose last page was not PDF moves nothing, but its document goes.
  const int moved = pdf_.Finish(!cancel_ && output_.format == kFormatPdf, output_);
  const int ended = session_.EndJob();
  return moved != 0 ? moved : ended;
}

int ScanEngine::CancelJob() {
  cancel_ = true;
  ++cancels_;
  const int sent = session_.SendCancel();
  // A page whose job is still opening has no job to send the cancel to, but
  // it sees the flag at its next receive and ends: the cancel is taken.
  return sent == scan::kScanNoJob && pageRunning_ ? scan::kScanOk : sent;
}

int ScanEngine::GetStatusFromSpecialPort(uint8_t* status80) {
  Call call(*this);
  if (session_.port().kind() == PScanPort::kUnnamed) return 0;
  return session_.GetPortStatus(status80, CancelledFromNow());
}

int ScanEngine::GetDeviceStatus(uint8_t* status12) {
  Call call(*this);
  uint8_t status[12] = {};
  const int result = session_.QueryStatus(status, CancelledFromNow());
  // A status the cancel left unanswered is one that did not come.
  if (result == scan::kScanCancelled) return scan::kScanTimeout;
  if (result != 0) return result;
  if (BackPageSpooledDue()) status[scan::scanner_status::kAdfPaper] = 1;
  if (status12) std::memcpy(status12, status, sizeof status);
  return result;
}

}  // namespace pellam
