// The engine as the scan dialog sees it: loaded by name, bound export by
// export, reporting to a window.
#include "../test_support.h"
#include "colour_match.h"

#include <devsim/testing.h>
#include <devsim_scanner/scanner.h>

#include <scan_common/scan_codes.h>

#include <platform/adapters.h>
#include <platform/clock.h>
#include <platform/ext.h>
#include <platform/machine.h>
#include <platform/sanitizer.h>
#include <platform/utf8.h>
#include <win/files.h>
#include <win/iphlpapi.h>
#include <win/kernel.h>
#include <win/loader.h>
#include <win/process.h>
#include <win/user.h>

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <thread>

namespace {

using namespace std::chrono_literals;
using pellam::test::TempFolder;

struct Engine {
  HMODULE module = nullptr;
  int (*SetPortName)(int, const wchar_t*);
  int (*OpenPort)();
  void (*ClosePort)();
  int (*SetParameters)(HWND, int, int, int, int, int, int, int, int, int, int, int, const wchar_t*);
  int (*StartScan)();
  int (*ScanFinish)();
  int (*CancelJob)();
  int (*GetStatusFromSpecialPort)(uint8_t*);
  int (*GetDeviceStatus)(uint8_t*);
  int (*CheckIPAddress)(const wchar_t*);
  int (*GetUSBScannerDevice)(wchar_t*, int);
  int (*GetIPv4ScannerDevice)(wchar_t*, int);
  int (*GetIPv6ScannerDevice)(wchar_t*, int);
  int (*QueryScannerStatus)(int*, const wchar_t*, uint8_t*);

  template <typename F>
  void Bind(F& f, const char* name) {
    f = reinterpret_cast<F>(GetProcAddress(module, name));
    ASSERT_NE(f, nullptr) << name;
  }
  void Load(const std::wstring& path) {
    module = LoadLibraryW(path.c_str());
    ASSERT_NE(module, nullptr);
    Bind(SetPortName, "SetPortName");
    Bind(OpenPort, "OpenPort");
    Bind(ClosePort, "ClosePort");
    Bind(SetParameters, "SetParameters");
    Bind(StartScan, "StartScan");
    Bind(ScanFinish, "ScanFinish");
    Bind(CancelJob, "CancelJob");
    Bind(GetStatusFromSpecialPort, "GetStatusFromSpecialPort");
    Bind(GetDeviceStatus, "GetDeviceStatus");
    Bind(CheckIPAddress, "CheckIPAddress");
    Bind(GetUSBScannerDevice, "GetUSBScannerDevice");
    Bind(GetIPv4ScannerDevice, "GetIPv4ScannerDevice");
    Bind(GetIPv6ScannerDevice, "GetIPv6ScannerDevice");
    Bind(QueryScannerStatus, "QueryScannerStatus");
  }
};

class Exports : public ::testing::Test {
 public:
  void SetUp() override {
    // The library and its MFPCFG.INI in a folder of the test's own.
    std::filesystem::copy_file(kBuilt / "libscan-engine.so", dir / "libscan-engine.so");
    PlaceConfiguration();
    // The loader takes the real path (it does not map the layer's drive letters).
    engine.Load((dir.path() / "Pellam.dll").wstring());

    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.lpszClassName = L"PellamTestWindow";
    RegisterClassW(&windowClass);
    window = CreateWindowExW(0, L"PellamTestWindow", L"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
  }
  virtual void PlaceConfiguration() {
    std::ofstream(dir / "MFPCFG.INI") << "[MODULE_CONFIG]\nPellam=Pellam.dll\n[LUT]\nCmFileNameRef=ref.lut\n"
                                         "CmFileNameAdf=adf.lut\n";
    const auto table = pellam::BuildLutFile([](int r, int g, int b) {
      return std::array<uint8_t, 3>{uint8_t(b), uint8_t(g), uint8_t(r)};  // colours kept
    });
    for (const char* name : {"ref.lut", "adf.lut"}) pellam::test::WriteBytes(dir / name, table);
  }
  void TearDown() override {
    if (engine.module) FreeLibrary(engine.module);
    DestroyWindow(window);
    platform::clearAdapterListForTest();
    platform::clock::setSpeed(1.0);
  }
  // The machine's network is the test's own loopback network; the scanner's
  // address is on it.
  void UseAdapter() {
    platform::Adapter adapter;
    adapter.name = "eth0";
    adapter.index = 2;
    adapter.addresses = {{devsim::testing::testAddress(1), 24}};
    platform::setAdapterListForTest({adapter});
    address = platform::fromUtf8(devsim::testing::testAddress(2));
  }
  void UseScanner() {
    UseAdapter();
    ASSERT_TRUE(scanner.Start(devsim::testing::testAddress(2)));
  }
  // The WM_SCAN_NOTIFY messages waiting for the window, in order.
  std::vector<std::pair<WPARAM, LPARAM>> Notices() {
    std::vector<std::pair<WPARAM, LPARAM>> out;
    MSG msg;
    while (PeekMessageW(&msg, window, scan::WM_SCAN_NOTIFY, scan::WM_SCAN_NOTIFY, PM_REMOVE))
      out.emplace_back(msg.wParam, msg.lParam);
    return out;
  }

  // Where the build lays out the programs: the test program's own folder.
  static inline const std::filesystem::path kBuilt = std::filesystem::canonical("/proc/self/exe").parent_path();
  TempFolder dir;
  Engine engine;
  HWND window = nullptr;
  devsim::scanner::Scanner scanner;
  std::wstring address;
};

TEST_F(Exports, ColourJobThroughTheExports) {
  ASSERT_NO_FATAL_FAILURE(UseScanner());
  uint8_t port[80] = {};
  ASSERT_EQ(engine.SetPortName(-1, address.c_str()), 0);
  ASSERT_EQ(engine.GetStatusFromSpecialPort(port), 1);
  ASSERT_EQ(engine.OpenPort(), 0);
  uint8_t status[12] = {};
  ASSERT_EQ(engine.GetDeviceStatus(status), 0);
  ASSERT_EQ(engine.SetParameters(window, 0, 0, 300, 200, 100, 0, 1, 0, 0, 1, 4, dir.win("scan.pdf").c_str()), 0);
  int result = 1;
  std::thread worker([&] { result = engine.StartScan(); });
  worker.join();
  ASSERT_EQ(result, 0);
  ASSERT_EQ(engine.ScanFinish(), 0);
  ASSERT_EQ(engine.SetParameters(window, 0, 0, 300, 200, 100, 0, 1, 0, 0, 1, 1, dir.win("scan.jpg").c_str()), 0);
  ASSERT_EQ(engine.StartScan(), 0);
  ASSERT_EQ(engine.ScanFinish(), 0);
  engine.ClosePort();

  const auto notices = Notices();
  ASSERT_GE(notices.size(), 4u);
  int progress = -1, pagesDone = 0;
  for (const auto& [what, value] : notices) {
    if (what == scan::kNotifyProgress) {
      EXPECT_NE(value, progress) << "progress only on change";
      progress = static_cast<int>(value);
    } else {
      EXPECT_EQ(what, scan::kNotifyPageDone);
      ++pagesDone;
    }
  }
  EXPECT_EQ(pagesDone, 2);
  EXPECT_EQ(notices.back().first, scan::kNotifyPageDone);
  const cv::Mat page = cv::imread((dir / "scan.jpg").string());
  ASSERT_FALSE(page.empty());
  const cv::Vec3b red = page.at<cv::Vec3b>(100, 50);
  EXPECT_GT(red[2], 200);
  EXPECT_LT(red[0], 60);
  EXPECT_NE(pellam::test::RunCommand("pdfinfo " + (dir / "scan.pdf").string()).find("Pages:           1"),
            std::string::npos);
}

// A host may keep the engine loaded from one job to the next: each job takes
// its temporary files where the configuration puts them as its port opens,
// the user's temporary folder made again when it went meanwhile.
TEST_F(Exports, AJobAfterTheTemporaryFolderWentMakesItAgain) {
  ASSERT_NO_FATAL_FAILURE(UseScanner());
  wchar_t temp[MAX_PATH] = {};
  ASSERT_NE(GetTempPathW(MAX_PATH, temp), 0u);
  ASSERT_TRUE(std::filesystem::remove_all(platform::hostPath(temp)) > 0);
  ASSERT_EQ(engine.SetPortName(-1, address.c_str()), 0);
  ASSERT_EQ(engine.OpenPort(), 0);
  ASSERT_EQ(engine.SetParameters(window, 0, 0, 300, 200, 100, 0, 1, 0, 0, 1, 1, dir.win("scan.jpg").c_str()), 0);
  EXPECT_EQ(engine.StartScan(), 0);
  EXPECT_EQ(engine.ScanFinish(), 0);
  engine.ClosePort();
  EXPECT_FALSE(cv::imread((dir / "scan.jpg").string()).empty());
}

TEST_F(Exports, AddressTestsAndLists) {
  struct Case {
    const wchar_t* text;
    int kind;
  } cases[] = {
      {L"192.168.1.20", 1},
      {L"10.1", 1},
      {L"255.255.255.255", 0},
      {L"0.0.0.0", 0},
      {L"fe80::2a0:b0ff:fe12:3456%11", 2},
      {L"2001:db8:0:0:1:0:0:1", 2},
      {L"fe80::1%", 0},
      {L"fe80::1%eth0", 0},
      {L"12345::1", 0},
      {L":::", 0},
      {L"::1", 0},
      {L"::", 0},
      {L"::1:2:3:4:5:6:7", 2},
      {L"0:0:0:0:0:0:0:1", 2},
      {L"1:2:3:4:5:6:7:8:9", 2},
      {L"1:2:3:4:5:6:7:8:9:0", 0},
      {L"fe80:", 0},
      {L"fe80::", 2},
      {L"\\\\?\\usb#vid_1c4e", 0},
      {L"1::2::3", 2},
      {L"fe80::1:abcd%5", 2},
      {L"fe80:1%5", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(engine.CheckIPAddress(c.text), c.kind) << platform::toUtf8(c.text);
  EXPECT_EQ(engine.CheckIPAddress(nullptr), 0);

  platform::setAdapterListForTest({});
  wchar_t buffer[8] = {L'x'};
  EXPECT_EQ(engine.GetUSBScannerDevice(nullptr, 0), 0);
  EXPECT_EQ(engine.GetUSBScannerDevice(buffer, 8), 0);
  EXPECT_EQ(buffer[0], L'\0');
  EXPECT_EQ(engine.GetIPv4ScannerDevice(buffer, 0), 0);
  EXPECT_EQ(engine.SetPortName(-1, nullptr), scan::kScanBadArgument);
}

TEST_F(Exports, ProbeOfOneAddress) {
  ASSERT_NO_FATAL_FAILURE(UseScanner());
  int family = 0;
  uint8_t status[80] = {};
  ASSERT_EQ(engine.QueryScannerStatus(&family, address.c_str(), status), 1);
  EXPECT_EQ(family, 4);
  EXPECT_EQ(status[4], 0x20);
  family = 9;  // an unknown family is not probed
  EXPECT_EQ(engine.QueryScannerStatus(&family, address.c_str(), status), 0);
  EXPECT_EQ(family, 9);
  family = 4;
  EXPECT_EQ(engine.QueryScannerStatus(&family, address.c_str(), nullptr), 1);
  family = 0;
  EXPECT_EQ(engine.QueryScannerStatus(&family, platform::fromUtf8(devsim::testing::testAddress(9)).c_str(), status), 0);
  EXPECT_EQ(family, 0);
}

// A host that cancels a page while the scanner opens its job, then ends,
// ends at once: the reply the engine listens for behind the cancelled page
// (10 s at most, from a scanner that never answers) holds none of its ways
// to end, main returning, exit() from another thread, the engine unloaded
// first, nor does any of them crash. Nor does one that exits while its page
// still waits (the engine's end cancels the page and waits for it, rather
// than leave it running in an engine that is gone). Each host is a process
// of its own (the engine loaded by name from the build's folder, with the
// configuration shipped there), which presents the test's loopback network
// as its own.
TEST_F(Exports, AHostThatCancelsWhileTheScannerOpensItsJobEndsAtOnce) {
  ASSERT_NO_FATAL_FAILURE(UseScanner());
  scanner.SetFaults({.silentOpenJob = true});
  const auto machine = platform::machineDir();
  ASSERT_TRUE(machine);
  ASSERT_TRUE(platform::makePrivateFolders(*machine / "ipnet"));
  std::ofstream(*machine / "ipnet" / "adapters") << "ORVAN-ADAPTERS 1\n" << devsim::testing::testAddress(1) << "/24\n";
  auto openJobsAsked = [this] {
    const auto commands = scanner.Commands();
    return std::count_if(commands.begin(), commands.end(), [](const auto& c) { return c.code == 2; });
  };
  const std::wstring program = platform::windowsPath(kBuilt / "pellam-host.exe");
  for (const std::wstring how : {L"return", L"exit-thread", L"unload", L"exit-mid-page"}) {
    SCOPED_TRACE(platform::toUtf8(how));
    HANDLE cancel = CreateEventW(nullptr, TRUE, FALSE, L"PellamHostCancel");
    ASSERT_NE(cancel, nullptr);
    std::wstring line = L"pellam-host.exe " + address + L" PellamHostCancel \"" + dir.win("page.jpg") + L"\" " + how;
    STARTUPINFOW startup{};
    PROCESS_INFORMATION host{};
    const auto asked = openJobsAsked();
    ASSERT_TRUE(
        CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &host))
        << GetLastError();
    const bool opening = devsim::testing::eventually([&] { return openJobsAsked() > asked; }, 60s);
    EXPECT_TRUE(opening) << "the host's page did not ask for its job";
    SetEvent(cancel);
    const auto cancelled = std::chrono::steady_clock::now();
    const bool ended = WaitForSingleObject(host.hProcess, 30000) == WAIT_OBJECT_0;
    const auto took = std::chrono::steady_clock::now() - cancelled;
    if (!ended) {
      ::kill(static_cast<pid_t>(host.dwProcessId), SIGKILL);
      WaitForSingleObject(host.hProcess, INFINITE);
    }
    DWORD code = 1;
    EXPECT_TRUE(GetExitCodeProcess(host.hProcess, &code));
    EXPECT_EQ(code, 0u);
    // The cancel, the job's end and the host's own exit; the rest is room
    // for a loaded machine. The late reply kept it 10 s.
    EXPECT_LT(took, 3s) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    EXPECT_FALSE(std::filesystem::exists(dir / "page.jpg"));
    CloseHandle(host.hThread);
    CloseHandle(host.hProcess);
    CloseHandle(cancel);
    if (!opening) break;
  }
}

// The engine with the configuration and colour tables the build ships beside
// it, as a user has them.
class ShippedExports : public Exports {
 protected:
  void PlaceConfiguration() override {
    for (const char* name : {"MFPCFG.INI", "ColourGlass.lut", "ColourFeeder.lut"})
      std::filesystem::copy_file(kBuilt / name, dir / name);
  }
  int ColourPage(int source, int width, int height, int resolution, int format, const std::string& output) {
    if (const int code = engine.SetParameters(window, 0, 0, width, height, resolution, 0, source, 0, 0, 1, format,
                                              dir.win(output).c_str()))
      return code;
    return engine.StartScan();
  }
};

TEST_F(ShippedExports, ColourPagesFromTheGlassAndTheFeederKeepTheirColours) {
  ASSERT_NO_FATAL_FAILURE(UseScanner());
  ASSERT_EQ(engine.SetPortName(-1, address.c_str()), 0);
  ASSERT_EQ(engine.OpenPort(), 0);
  for (const auto& [source, output] : {std::pair{1, std::string("glass.jpg")}, std::pair{2, std::string("adf.jpg")}}) {
    SCOPED_TRACE(output);
    ASSERT_EQ(ColourPage(source, 300, 200, 100, 1, output), 0);
    ASSERT_EQ(engine.ScanFinish(), 0);
    const cv::Mat page = cv::imread((dir / output).string());
    ASSERT_FALSE(page.empty());
    const cv::Vec3b red = page.at<cv::Vec3b>(100, 50);
    EXPECT_GT(red[2], 200);
    EXPECT_LT(red[0], 60);
  }
  // The commonest job: an A4 page at 300 dpi into a PDF file.
  ASSERT_EQ(ColourPage(1, 2480, 3508, 300, 4, "a4.pdf"), 0);
  ASSERT_EQ(engine.ScanFinish(), 0);
  EXPECT_NE(pellam::test::RunCommand("pdfinfo " + (dir / "a4.pdf").string()).find("Pages:           1"),
            std::string::npos);
  engine.ClosePort();
}

// A shipped table that is damaged or gone fails the page cleanly: -42 and the
// notice that the page failed.
TEST_F(ShippedExports, ADamagedOrMissingTableFailsThePage) {
  ASSERT_NO_FATAL_FAILURE(UseScanner());
  ASSERT_EQ(engine.SetPortName(-1, address.c_str()), 0);
  ASSERT_EQ(engine.OpenPort(), 0);
  std::filesystem::resize_file(dir / "ColourGlass.lut", 5000);
  std::filesystem::remove(dir / "ColourFeeder.lut");
  for (const int source : {1, 2}) {
    SCOPED_TRACE(source);
    Notices();
    EXPECT_EQ(ColourPage(source, 300, 200, 100, 1, "page.jpg"), scan::kScanColourTable);
    const auto notices = Notices();
    ASSERT_FALSE(notices.empty());
    EXPECT_EQ(notices.back(), (std::pair<WPARAM, LPARAM>{scan::kNotifyPageFailed, scan::kScanColourTable}));
    EXPECT_FALSE(std::filesystem::exists(dir / "page.jpg"));
    engine.ScanFinish();
  }
  engine.ClosePort();
}

// A failure inside an export: with the process's address space all but used
// up, the threads of a colour page cannot start (the C++ library throws
// std::system_error). The export answers -42 and tells the window that the
// page failed; the process lives on. In a child process of its own, since
// the limit holds for the whole process.
// The child's work: a colour page, then the same page with little room left;
// 0 when the second failed as it should, else where it went wrong.
int PageWithLittleRoomLeft(Exports& test) {
  Engine& engine = test.engine;
  if (!test.scanner.Start(devsim::testing::testAddress(2))) return 2;
  if (engine.SetPortName(-1, test.address.c_str()) != 0 || engine.OpenPort() != 0) return 3;
  // A first page sets up what pages share; the second is the same page.
  if (engine.SetParameters(test.window, 0, 0, 300, 200, 100, 0, 1, 0, 0, 1, 1, test.dir.win("page.jpg").c_str()) != 0 ||
      engine.StartScan() != 0 || engine.ScanFinish() != 0)
    return 4;
  test.Notices();
  std::ifstream statm("/proc/self/statm");
  rlim_t pages = 0;
  statm >> pages;
  // Room for small allocations, none for a thread's 8 MB stack.
  const rlim_t limit = pages * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (rlim_t{4} << 20);
  rlimit room{};
  ::getrlimit(RLIMIT_AS, &room);
  const rlimit tight{limit, room.rlim_max};
  if (::setrlimit(RLIMIT_AS, &tight) != 0) return 5;
  const int result = engine.StartScan();
  ::setrlimit(RLIMIT_AS, &room);
  const auto notices = test.Notices();
  if (result != scan::kScanColourTable) return 6;
  const std::pair<WPARAM, LPARAM> failed{scan::kNotifyPageFailed, result};
  return !notices.empty() && notices.back() == failed ? 0 : 7;
}

TEST_F(Exports, AFailureInsideAnExportFailsThePageAndTheProcessLivesOn) {
  if (platform::sanitizer::kAny) GTEST_SKIP() << "a sanitizer reserves more address space than the limit would leave";
  // The page's matching helpers are the threads that cannot start; with the
  // processors left after the decoder's and the encoder's too few for any,
  // the page starts none and nothing fails inside.
  cpu_set_t usable;
  if (::sched_getaffinity(0, sizeof usable, &usable) == 0 && CPU_COUNT(&usable) < 5)
    GTEST_SKIP() << "the page starts threads of its own only with 5 processors or more; this process may use "
                 << CPU_COUNT(&usable);
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // the child starts afresh: this process has threads
  ASSERT_NO_FATAL_FAILURE(UseAdapter());
  // The child leaves by _exit, so it removes its own folder first.
  EXPECT_EXIT(
      {
        const int code = PageWithLittleRoomLeft(*this);
        scanner.Stop();
        std::filesystem::remove_all(dir.path());
        ::_exit(code);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
