// One A4 page at 300 dpi in colour through the engine (JPEG transfer from the
// simulated scanner on loopback, decoding, colour matching, the page bitmap and
// each writer), beside the floor for the same page: libjpeg-turbo decoding the
// same JPEG stream and the writer encoding the same output alone.
//
//   build/bin/scan_engine_bench                 timings
//   build/bin/scan_engine_bench --peak-memory   peak memory of one page per writer
#include "output_files.h"
#include "scan_engine.h"

#include "colour_match.h"

#include <devsim_scanner/scanner.h>

#include <platform/machine.h>
#include <win/files.h>
#include <win/iphlpapi.h>

#include <benchmark/benchmark.h>

#include <jpeglib.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstring>
#include <fstream>
#include <opencv2/core.hpp>

namespace {

constexpr int kWidth = 2480, kHeight = 3508, kDpi = 300;  // A4 at 300 dpi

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

struct Rig {
  Rig() {
    platform::Adapter adapter;
    adapter.name = "eth0";
    adapter.index = 2;
    adapter.addresses = {{"127.0.120.1", 24}};
    platform::setAdapterListForTest({adapter});
    scanner.Start("127.0.120.2");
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
    engine = std::make_unique<pellam::ScanEngine>(config, pellam::PProjects(pellam::BuiltInProjects()),
                                                  [](HWND, WPARAM, LPARAM) {});
    engine->SetPortName(-1, L"127.0.120.2");
    engine->OpenPort();
  }
  int Page(int format) {
    const std::filesystem::path out = BenchFolder() / "out";
    std::filesystem::remove(out);
    engine->SetParameters(nullptr, 0, 0, kWidth, kHeight, kDpi, 0, 1, 0, 0, 1, format, Win("out").c_str());
    const int result = engine->StartScan();
    return result != 0 ? result : engine->ScanFinish();
  }
  devsim::scanner::Scanner scanner;
  std::unique_ptr<pellam::ScanEngine> engine;
};

Rig& TheRig() {
  static Rig rig;
  return rig;
}

void BM_EnginePage(benchmark::State& state) {
  Rig& rig = TheRig();
  const int format = static_cast<int>(state.range(0));
  if (rig.Page(format) != 0) state.SkipWithError("the page failed");  // also warms the scanner's cache
  for (auto _ : state) benchmark::DoNotOptimize(rig.Page(format));
}

const std::vector<uint8_t>& PageJpeg() {
  static const auto jpeg = devsim::scanner::Scanner::EncodeJpeg(
      devsim::scanner::Scanner::PatternPage(kWidth, kHeight, true, false), kWidth, kHeight, true, 90);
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
  cv::Mat image(static_cast<int>(cinfo.output_height), static_cast<int>(cinfo.output_width), CV_8UC3);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = image.ptr<uint8_t>(static_cast<int>(cinfo.output_scanline));
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return image;
}

// The floor: decode the same stream, encode the same output, nothing else.
void BM_Floor(benchmark::State& state) {
  const int format = static_cast<int>(state.range(0));
  const auto& jpeg = PageJpeg();
  const std::filesystem::path out = BenchFolder() / "floor";
  const pellam::WriterParams jpegParams{{50, 1}, {51, kDpi}, {52, kDpi}};
  for (auto _ : state) {
    const cv::Mat page = Decode(jpeg);
    if (format == 2)
      benchmark::DoNotOptimize(pellam::TiffEncoder(out, page, {{296, 2}, {282, kDpi}, {283, kDpi}}));
    else
      benchmark::DoNotOptimize(pellam::JpegEncoder(out, page, jpegParams));
  }
}

// The engine's own steps alone, to show where the time goes.
void BM_DecodeOnly(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Decode(PageJpeg()));
}

void BM_ColourMatchOnly(benchmark::State& state) {
  cv::Mat page = Decode(PageJpeg());
  const auto table = pellam::BuildLutFile([](int r, int g, int b) {
    return std::array<uint8_t, 3>{uint8_t(b), uint8_t(g), uint8_t(r)};
  });
  for (auto _ : state) {
    pellam::PVardecm lut;
    lut.InitWeights();
    lut.LoadLut(table);
    lut.ConvertPixels(page.data, page.total());
  }
}

BENCHMARK(BM_EnginePage)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Floor)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColourMatchOnly)->Unit(benchmark::kMillisecond);

}  // namespace

// One page per writer, each in a process of its own: the memory resident at
// the page's peak above what was resident before it (the engine's buffers
// freed first; the simulated scanner already holds its encoded page).
int PeakMemory() {
  const double raw = kWidth * static_cast<double>(kHeight) * 3 / (1024 * 1024);
  std::printf("raw page %.1f MB\n", raw);
  std::fflush(stdout);
  for (int format : {1, 2, 4}) {
    if (::fork() == 0) {
      Rig& rig = TheRig();
      rig.Page(format);
      rig.engine->ClosePort();
      ::malloc_trim(0);
      rig.engine->OpenPort();
      std::ofstream("/proc/self/clear_refs") << "5";  // restarts the high-water mark
      const long before = StatusKb("VmRSS:");
      const int result = rig.Page(format);
      const double peak = (StatusKb("VmHWM:") - before) / 1024.0;
      std::printf("format %d: result %d, peak %.1f MB = %.2f x the raw page\n", format, result, peak, peak / raw);
      std::fflush(stdout);
      ::_exit(0);
    }
    ::wait(nullptr);
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--peak-memory") == 0) return PeakMemory();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
