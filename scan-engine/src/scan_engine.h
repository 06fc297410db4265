// The engine behind the 14 exports: one session with one scanner, one page
// at a time, and the job's output.
#pragma once

#include "colour_match.h"
#include "job_parameters.h"
#include "jpeg_transfer.h"
#include "output_files.h"
#include "scan_session.h"
#include "temp_files.h"

#include <scan_common/module_config.h>

#include <win/base.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <span>
#include <vector>

namespace pellam {

class ScanEngine {
 public:
  // Posts WM_SCAN_NOTIFY; the exports use PostMessageW.
  using Poster = std::function<void(HWND, WPARAM, LPARAM)>;
  // Reads the module configuration: at the start and again as each job's
  // port opens, for a host that keeps the engine loaded meanwhile (the files
  // and folders it names may have gone, and are made again).
  using ConfigReader = std::function<scan::ModuleConfig()>;

  ScanEngine(ConfigReader readConfig, PProjects projects, Poster post);
  ~ScanEngine();

  int SetPortName(int ignored, const wchar_t* port);
  int OpenPort();
  void ClosePort();
  int SetParameters(HWND notify, int left, int top, int width, int height, int resolution, int pixelType, int source,
                    int duplex, int backOrientation, int jpegTransfer, int format, const wchar_t* outputPath);
  int StartScan();
  int ScanFinish();
  int CancelJob();
  int GetStatusFromSpecialPort(uint8_t* status80);
  int GetDeviceStatus(uint8_t* status12);
  // Tells the window of the page in progress that the page failed inside
  // (kScanFailedInside): for a call whose work threw.
  void FailedInside();

  PProjects& projects() { return projects_; }

 private:
  class SessionChannel;
  class Call;
  int StartScanPage();
  // A page matched as it comes goes into `bitmap` band by band (when given).
  int ReceivePage(const PVardecm* matchAsItComes, JpegRowEncoder* encoder, FileInPlace* bitmap, bool& matched);
  int ReceiveRawPage();
  int ReceiveJpegPageSpooled(PageSink& sink);
  // The page's final pixels, as the writer takes them and as the bitmap holds them.
  struct FinishedPage {
    cv::Mat image;
    std::vector<uint8_t> packed;  // black and white: the bitmap's 1-bit rows
    std::span<const uint8_t> bitmapPixels;
  };
  int FinishPixels(FinishedPage& page, const PVardecm* lut, bool matched);
  // Whether the page in progress has been cancelled, for the session's waits.
  CancelCheck PageCancelled() const {
    return [this] { return cancel_.load(); };
  }
  // Whether CancelJob was called since: a cancel that comes while a call
  // outside a page waits ends the wait; one from before (the page just
  // cancelled) does not.
  CancelCheck CancelledFromNow() const {
    return [this, cancels = cancels_.load()] { return cancels_ != cancels; };
  }
  void Notify(WPARAM what, LPARAM value);
  void Progress(int percent);
  bool BackPageSpooledDue() const;

  ConfigReader readConfig_;
  scan::ModuleConfig config_;
  PProjects projects_;
  Poster post_;
  // The family that SetPortName chose last; kept when the table lacks id 4.
  tagProjectInfo selectedFamily_;
  PScanSession session_;

  // The page request and what follows from it.
  std::atomic<HWND> notify_{nullptr};
  PageRequest request_;
  DeviceArea area_;
  uint8_t sourceCode_ = 1;
  int pageCounter_ = 0;
  std::atomic<bool> backSpooled_{false};
  std::atomic<bool> cancel_{false};
  std::atomic<unsigned> cancels_{0};  // every cancel counted: ends a status wait it meets
  std::atomic<bool> pageRunning_{false};
  // The calls in progress that wait for the scanner (Call): the engine's end
  // cancels them and waits for them to end.
  std::mutex callsMutex_;
  std::condition_variable callsEnded_;
  int callsInProgress_ = 0;
  std::atomic<int> lastProgress_{-1};
  MappedBytes page_;  // the page's pixels: mapped for the page alone, on huge pages
  size_t pageLength_ = 0;
  std::vector<uint8_t> bitmapHeader_;
  OutputInfo output_;
  PdfDocument pdf_;
};

}  // namespace pellam
