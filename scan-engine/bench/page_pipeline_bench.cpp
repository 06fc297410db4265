// Colour pages through the engine (JPEG transfer from the simulated scanner on
// loopback, decoding, colour matching, the page bitmap and the writer), beside
// the floor for the same page: libjpeg-turbo decoding the scanner's JPEG
// stream and the writer encoding the output page alone. The common pages (A4
// and US Letter at 300 dpi, A4 at 150, 200 and 600 dpi, the turned back side
// of an A4 duplex sheet at 300 dpi) on both of the
// scanner's pages: its bars, and a photograph (gradients with noise, where
// neighbouring pixels rarely repeat). CPU time counts every thread of the
// process (the simulated scanner's too, which only sends its stored JPEG).
//
//   build/bin/scan_engine_bench                 timings
//   build/bin/scan_engine_bench --peak-memory   peak memory of each page
#include "output_files.h"
#include "scan_engine.h"

#include "colour_match.h"
#include "page_bitmap.h"

#include <devsim_scanner/scanner.h>

#include <platform/adapters.h>
#include <platform/files.h>
#include <platform/machine.h>
#include <platform/utf8.h>
#include <win/files.h>
#include <win/iphlpapi.h>

#include <benchmark/benchmark.h>

#include <jpeglib.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstring>
#include <fstream>
#include <map>
#include <opencv2/core.hpp>

namespace {

using devsim::scanner::PageContent;

struct PageCase {
  const char* name;
  int width, height, dpi;
  bool backPage = false;  // the second side of a duplex sheet, turned by half a turn
};
const PageCase kCases[] = {
    {"A4 300 dpi", 2480, 3508, 300}, {"Letter 300 dpi", 2550, 3300, 300},  // 2552 wide on the device
    {"A4 150 dpi", 1240, 1754, 150},                                       // scanned at 300 dpi, halved
    {"A4 200 dpi", 1654, 2339, 200},                                       // scanned at 300 dpi, two thirds
    {"A4 600 dpi", 4960, 7016, 600}, {"A4 300 dpi back page", 2480, 3508, 300, true},
};
// The scan dialog's preview: the glass at 38 dpi, in colour, as a TIFF file.
const PageCase kPreview{"preview 38 dpi", 323, 444, 38};
constexpr int kPreviewFormat = 0;
const char* ContentName(PageContent content) { return content == PageContent::Photo ? "photo" : "bars"; }

std::filesystem::path BenchFolder() {
  static const std::filesystem::path folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "pellam-bench-XXXXXX").string();
    std::filesystem::path dir = ::mkdtemp(pattern.data());
    platform::setMachineDir(dir / "machine");
    return dir;
  }();
  return folder;
}

std::wstring Win(const std::string& name) { return platform::windowsPath(BenchFolder() / name); }

long StatusKb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::strlen(key)));
  return 0;
}

// The process's minor page faults so far (every thread's).
long MinorFaults() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// An engine and a scanner showing one kind of page, on a subnet of their own.
struct Rig {
  explicit Rig(PageContent content) : scanner(Profile(content)) {
    const std::string subnet = "127.0." + std::to_string(content == PageContent::Photo ? 121 : 120) + ".";
    platform::Adapter adapter;
    adapter.name = "eth0";
    adapter.index = 2;
    adapter.addresses = {{subnet + "1", 24}};
    platform::setAdapterListForTest({adapter});
    scanner.Start(subnet + "2");
    const auto table = pellam::BuildLutFile([](int r, int g, int b) {
      return std::array<uint8_t, 3>{uint8_t(b), uint8_t(g), uint8_t(r)};
    });
    std::ofstream(BenchFolder() / "table.lut", std::ios::binary)
        .write(reinterpret_cast<const char*>(table.data()), static_cast<std::streamsize>(table.size()));
    std::filesystem::create_directories(BenchFolder() / "tmp");
    scan::ModuleConfig config;
    config.tempFolder = Win("tmp") + L"\\";
    config.tempBitmap = config.tempFolder + L"TYVBMP.bmp";
    config.tempJpeg = config.tempFolder + L"TYVJPEG.jpg";
    config.tempTiff = config.tempFolder + L"TYVTIFF.tif";
    config.tempPdf = config.tempFolder + L"TYVPDF.pdf";
    config.glassColourTable = config.adfColourTable = Win("table.lut");
    engine = std::make_unique<pellam::ScanEngine>(
        [config] { return config; }, pellam::PProjects(pellam::BuiltInProjects()), [](HWND, WPARAM, LPARAM) {});
    engine->SetPortName(-1, platform::fromUtf8(subnet + "2").c_str());
    engine->OpenPort();
  }
  static devsim::scanner::ScannerProfile Profile(PageContent content) {
    devsim::scanner::ScannerProfile profile;
    profile.content = content;
    profile.adfSheets = 1 << 30;  // a feeder that never runs out
    return profile;
  }
  // A back page's sheet: a job of its own, its front side scanned.
  void Front(const PageCase& page, int format) {
    engine->ClosePort();
    engine->OpenPort();
    engine->SetParameters(nullptr, 0, 0, page.width, page.height, page.dpi, 0, pellam::kAdf, 1, 0, 1, format,
                          Win("front").c_str());
    engine->StartScan();
  }
  int Page(const PageCase& page, int format, int pixelType = pellam::kColour) {
    const std::filesystem::path out = BenchFolder() / "out";
    std::filesystem::remove(out);
    engine->SetParameters(nullptr, 0, 0, page.width, page.height, page.dpi, pixelType,
                          page.backPage ? pellam::kAdf : pellam::kGlass, page.backPage, 0, 1, format,
                          Win("out").c_str());
    const int result = engine->StartScan();
    return result != 0 ? result : engine->ScanFinish();
  }
  devsim::scanner::Scanner scanner;
  std::unique_ptr<pellam::ScanEngine> engine;
};

Rig& TheRig(PageContent content) {
  static std::map<PageContent, std::unique_ptr<Rig>> rigs;
  auto& rig = rigs[content];
  if (!rig) rig = std::make_unique<Rig>(content);
  return *rig;
}

// A page that follows another in the same job (`first`: false), or the
// first page of a job, as every glass scan and preview from the scan dialog
// is (`first`: true): the dialog closes the port after each job, which frees
// the page buffer, and what the process freed is given back to the system
// first, as in a fresh process (the allocator would otherwise keep it at
// hand), so that the page's memory is new to it. Closing and opening the
// port are not timed.
void BM_EnginePage(benchmark::State& state, PageCase page, PageContent content, int format, int pixelType, bool first) {
  Rig& rig = TheRig(content);
  if (page.backPage) rig.Front(page, format);
  // Also warms the scanner's cache.
  if (rig.Page(page, format, pixelType) != 0) state.SkipWithError("the page failed");
  const long faultsBefore = MinorFaults();
  for (auto _ : state) {
    if (page.backPage || first) {
      state.PauseTiming();
      if (first) {
        rig.engine->ClosePort();
        ::malloc_trim(0);
        rig.engine->OpenPort();
      }
      if (page.backPage) rig.Front(page, format);
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(rig.Page(page, format, pixelType));
  }
  // Page faults cost much on some virtual machines: how many a page takes.
  state.counters["faults"] =
      benchmark::Counter(static_cast<double>(MinorFaults() - faultsBefore), benchmark::Counter::kAvgIterations);
}

// The device's page as the scanner sends it (the area the engine asks for).
const std::vector<uint8_t>& DeviceJpeg(const PageCase& page, PageContent content, bool colour = true) {
  static std::map<std::tuple<std::string, PageContent, bool>, std::vector<uint8_t>> jpegs;
  auto& jpeg = jpegs[{page.name, content, colour}];
  if (jpeg.empty()) {
    pellam::PageRequest request;
    request.width = page.width;
    request.height = page.height;
    request.resolution = page.dpi;
    const pellam::DeviceArea area = pellam::DeriveDeviceArea(request);
    jpeg = devsim::scanner::Scanner::EncodeJpeg(
        devsim::scanner::Scanner::PatternPage(area.width, area.height, colour, page.backPage, content), area.width,
        area.height, colour, 90);
  }
  return jpeg;
}

cv::Mat Decode(const std::vector<uint8_t>& jpeg) {
  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr errors{};
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, jpeg.data(), jpeg.size());
  jpeg_read_header(&cinfo, TRUE);
  jpeg_start_decompress(&cinfo);
  cv::Mat image(static_cast<int>(cinfo.output_height), static_cast<int>(cinfo.output_width),
                cinfo.output_components == 3 ? CV_8UC3 : CV_8UC1);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = image.ptr<uint8_t>(static_cast<int>(cinfo.output_scanline));
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return image;
}

// The floor: decode the same stream, encode a page of the output's size, nothing else.
void BM_Floor(benchmark::State& state, PageCase page, PageContent content, int format, int pixelType) {
  const auto& jpeg = DeviceJpeg(page, content, pixelType == pellam::kColour);
  const std::filesystem::path out = BenchFolder() / "floor";
  const pellam::WriterParams jpegParams{{50, 1}, {51, page.dpi}, {52, page.dpi}};
  for (auto _ : state) {
    const cv::Mat decoded = Decode(jpeg);
    const cv::Mat output =
        decoded(cv::Rect(0, 0, std::min(page.width, decoded.cols), std::min(page.height, decoded.rows)));
    if (format != 1 && format != 4)
      benchmark::DoNotOptimize(pellam::TiffEncoder(out, output, {{296, 2}, {282, page.dpi}, {283, page.dpi}}));
    else
      benchmark::DoNotOptimize(pellam::JpegEncoder(out, output, jpegParams));
  }
}

// The engine's own steps alone, to show where the time goes.
void BM_DecodeOnly(benchmark::State& state, PageContent content) {
  for (auto _ : state) benchmark::DoNotOptimize(Decode(DeviceJpeg(kCases[0], content)));
}

void BM_ColourMatchOnly(benchmark::State& state, PageContent content, pellam::PVardecm::Path path) {
  cv::Mat page = Decode(DeviceJpeg(kCases[0], content));
  const auto table = pellam::BuildLutFile([](int r, int g, int b) {
    return std::array<uint8_t, 3>{uint8_t(b), uint8_t(g), uint8_t(r)};
  });
  for (auto _ : state) {
    pellam::PVardecm lut;
    lut.InitWeights();
    lut.LoadLut(table);
    lut.MatchRun(path, page.data, page.total());
  }
}

// The grey tone over a decoded grey A4 page (on a copy made outside the timing).
void BM_GreyToneOnly(benchmark::State& state, PageContent content, pellam::GreyTonePath path) {
  const cv::Mat page = Decode(DeviceJpeg(kCases[0], content, false));
  cv::Mat toned;
  for (auto _ : state) {
    state.PauseTiming();
    page.copyTo(toned);
    state.ResumeTiming();
    pellam::ApplyGreyTone(path, toned.data, toned.total());
  }
}

// What every colour page costs before its first pixel: the weights and the
// table, in the forms the fastest path takes.
void BM_ColourTableLoad(benchmark::State& state) {
  const auto table = pellam::BuildLutFile([](int r, int g, int b) {
    return std::array<uint8_t, 3>{uint8_t(b), uint8_t(g), uint8_t(r)};
  });
  for (auto _ : state) {
    pellam::PVardecm lut;
    lut.InitWeights();
    benchmark::DoNotOptimize(lut.LoadLut(table));
  }
}

// A page's rows scaled (and turned) as the encoder takes them.
void BM_ScaleOnly(benchmark::State& state, PageCase page, PageContent content, pellam::PageScaler::Path path) {
  const cv::Mat device = Decode(DeviceJpeg(page, content));
  std::vector<uint8_t> row(static_cast<size_t>(page.width) * 3);
  for (auto _ : state) {
    pellam::PageScaler scaler(device, page.width, page.height, page.backPage);
    scaler.UsePath(path);
    for (int y = 0; y < page.height; ++y) benchmark::DoNotOptimize(scaler.Row(y, row.data()));
  }
}

const char* FormatName(int format) { return format == 1 ? "JPEG" : format == 4 ? "PDF" : "TIFF"; }

void RegisterAll() {
  auto both = [](benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
  };
  for (const PageContent content : {PageContent::Photo, PageContent::Bars}) {
    for (const auto& page : kCases) {
      // Every page as JPEG; the A4 page also as TIFF and PDF.
      for (const int format : {1, 2, 4}) {
        if (format != 1 && &page != &kCases[0]) continue;
        const std::string name = std::string(page.name) + " " + ContentName(content) + " " + FormatName(format);
        both(benchmark::RegisterBenchmark(("engine " + name).c_str(), BM_EnginePage, page, content, format,
                                          pellam::kColour, false));
        both(benchmark::RegisterBenchmark(("floor " + name).c_str(), BM_Floor, page, content, format, pellam::kColour));
      }
    }
    // The first page of a job beside a following one: colour and grey A4 and
    // Letter pages at 300 dpi as JPEG files, and the dialog's preview.
    for (const auto& [page, format] :
         {std::pair{kCases[0], 1}, std::pair{kCases[1], 1}, std::pair{kPreview, kPreviewFormat}})
      for (const int pixelType : {pellam::kColour, pellam::kGrey}) {
        if (page.dpi == kPreview.dpi && pixelType != pellam::kColour) continue;  // the preview is colour
        const std::string name = std::string(page.name) + " " + ContentName(content) +
                                 (pixelType == pellam::kGrey ? " grey " : " ") + FormatName(format);
        for (const bool first : {true, false})
          both(benchmark::RegisterBenchmark(((first ? "first page " : "following page ") + name).c_str(), BM_EnginePage,
                                            page, content, format, pixelType, first));
        if (pixelType == pellam::kGrey || page.dpi == kPreview.dpi)  // the colour pages' floors are above
          both(benchmark::RegisterBenchmark(("floor " + name).c_str(), BM_Floor, page, content, format, pixelType));
      }
    const std::string on = std::string(" A4 300 dpi ") + ContentName(content);
    benchmark::RegisterBenchmark(("decode only" + on).c_str(), BM_DecodeOnly, content)->Unit(benchmark::kMillisecond);
    std::vector<PageCase> scaled(std::begin(kCases), std::end(kCases));
    scaled.push_back(kPreview);
    for (const auto& page : scaled) {
      if (page.width == 2480 && !page.backPage) continue;  // nothing to scale or turn
      using Path = pellam::PageScaler::Path;
      for (const auto& [path, pathName] :
           {std::pair{Path::kAvx512, " (AVX-512)"}, std::pair{Path::kAvx2, " (AVX2)"},
            std::pair{Path::kSse41, " (SSE4.1)"}, std::pair{Path::kPortable, " (portable)"}})
        if (pellam::PageScaler::Supports(path))
          benchmark::RegisterBenchmark(
              ("scale only " + std::string(page.name) + " " + ContentName(content) + pathName).c_str(), BM_ScaleOnly,
              page, content, path)
              ->Unit(benchmark::kMillisecond);
    }
    for (const auto& [path, pathName] : {std::pair{pellam::GreyTonePath::kAvx512, " (AVX-512)"},
                                         std::pair{pellam::GreyTonePath::kPortable, " (portable)"}})
      if (pellam::GreyToneSupports(path))
        benchmark::RegisterBenchmark(("grey tone only" + on + pathName).c_str(), BM_GreyToneOnly, content, path)
            ->Unit(benchmark::kMillisecond);
    if (content == PageContent::Photo)
      benchmark::RegisterBenchmark("colour table load", BM_ColourTableLoad)->Unit(benchmark::kMicrosecond);
    using Path = pellam::PVardecm::Path;
    for (const auto& [path, pathName] :
         {std::pair{Path::kAvx512, " (AVX-512)"}, std::pair{Path::kAvx2, " (AVX2)"},
          std::pair{Path::kSsse3, " (SSSE3)"}, std::pair{Path::kPortable, " (portable)"}})
      if (pellam::PVardecm::Supports(path))
        benchmark::RegisterBenchmark(("colour match only" + on + pathName).c_str(), BM_ColourMatchOnly, content, path)
            ->Unit(benchmark::kMillisecond);
  }
}

// Each page in a process of its own: the memory resident at the page's peak
// above what was resident before it (the engine's buffers freed first; the
// simulated scanner already holds its encoded page).
void PeakMemory() {
  for (const PageContent content : {PageContent::Photo, PageContent::Bars}) {
    for (const auto& page : kCases) {
      for (const int format : {1, 2, 4}) {
        if (format != 1 && &page != &kCases[0]) continue;
        if (::fork() == 0) {
          Rig& rig = TheRig(content);
          if (page.backPage) rig.Front(page, format);  // so that the scanner holds the back side too
          rig.Page(page, format);
          rig.engine->ClosePort();
          ::malloc_trim(0);
          rig.engine->OpenPort();
          const long before = StatusKb("VmRSS:");
          // A back page's sheet: its front side first, whose page buffer the
          // engine keeps for the back side (counted here as for any page);
          // what else the front side freed goes back first.
          if (page.backPage) {
            rig.Front(page, format);
            ::malloc_trim(0);
          }
          std::ofstream("/proc/self/clear_refs") << "5";  // restarts the high-water mark
          const int result = rig.Page(page, format);
          const double peak = (StatusKb("VmHWM:") - before) / 1024.0;
          pellam::PageRequest request;
          request.width = page.width;
          request.height = page.height;
          request.resolution = page.dpi;
          const double raw = static_cast<double>(pellam::DeriveDeviceArea(request).PageBytes()) / (1024 * 1024);
          std::error_code noFile;
          const double file =
              static_cast<double>(std::filesystem::file_size(BenchFolder() / "out", noFile)) / (1 << 20);
          std::printf("%s %s %s: result %d, raw page %.1f MB, file %.1f MB, peak %.1f MB = %.2f x the raw page\n",
                      page.name, ContentName(content), FormatName(format), result, raw, file, peak, peak / raw);
          std::fflush(stdout);
          ::_exit(0);
        }
        ::wait(nullptr);
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  BenchFolder();  // one folder, shared by the processes of --peak-memory
  if (argc > 1 && std::strcmp(argv[1], "--peak-memory") == 0) {
    PeakMemory();
  } else {
    RegisterAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
  }
  std::filesystem::remove_all(BenchFolder());
  return 0;
}
