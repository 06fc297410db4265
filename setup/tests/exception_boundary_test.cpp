// No exception leaves an export or a thread's start: with memory run out
// inside, each export answers its failure result and empties its text buffer.
#include "Common/Guard.h"
#include "failing_allocations.h"
#include "ostrel_fixture.h"

#include <cstring>
#include <cwchar>
#include <functional>
#include <thread>
#include <vector>

namespace {

using ostreltest::OstrelTest;

using ExceptionBoundary = OstrelTest;

// Each export is called once with every allocation on this thread failing, and must return its own
// failure code rather than let std::bad_alloc escape.
TEST_F(ExceptionBoundary, EachExportAnswersItsFailureResultWhenMemoryRunsOut) {
  wchar_t text[64];
  char ansi[64];
  int state = 7;
  wchar_t connected[33] = L"untouched";
  // These two exports are looked up by name in library_ rather than called through x; the
  // assertions stop the test if either name is absent.
  auto getPrinterNames = reinterpret_cast<int (*)(wchar_t*, int)>(GetProcAddress(library_, "GetPrinterNames"));
  auto getWifiRouterInfo =
      reinterpret_cast<int (*)(wchar_t*, int, wchar_t*)>(GetProcAddress(library_, "GetWifiRouterInfo"));
  ASSERT_NE(getPrinterNames, nullptr);
  ASSERT_NE(getWifiRouterInfo, nullptr);
  const struct {
    const char* name;
    std::function<int()> call;
    int failure;
    // Only the first character is checked: '\0' when the export empties its buffer, and the '#'
    // fill otherwise.
    bool emptiesText = false;  // a text result, emptied
  } exports[] = {
      {"LaunchApplication", [&] { return x.LaunchApplication(L"C:\\a.exe", L""); }, 0},
      {"GetDeviceInfoW", [&] { return x.GetDeviceInfoW(text, 64); }, 0, true},
      {"GetDeviceInfoA", [&] { return x.GetDeviceInfoA(ansi, 64); }, 0, true},
      {"GetUSBDeviceInfo", [&] { return x.GetUSBDeviceInfo(text, 64); }, 0, true},
      {"VerifyIPAddress", [&] { return x.VerifyIPAddress(L"192.168.0.10", nullptr, text, 64); }, 51, true},
      {"CheckIPAddressLegal", [&] { return x.CheckIPAddressLegal(L"192.168.0.10"); }, 0},
      {"GetNetworkInfo", [&] { return x.GetNetworkInfo(1, L"192.168.0.10", text, 64); }, 51},
      {"SetNetworkInfo", [&] { return x.SetNetworkInfo(1, L"192.168.0.10", L"", nullptr, L"", L"", 1); }, 51},
      {"SearchIPAddress", [&] { return x.SearchIPAddress(0, nullptr, L"00-80-92-1A-2B-3C", text, 64); }, 51},
      {"SetWirelessParam",
       [&] {
         return x.SetWirelessParam(L"USB001", L"Home", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr);
       },
       60},
      {"SetWirelessEnable", [&] { return x.SetWirelessEnable(L"USB001", 1); }, 60},
      {"GetWirelessEnable", [&] { return x.GetWirelessEnable(L"USB001", &state); }, 51},
      {"GetWirelessParam", [&] { return x.GetWirelessParam(L"USB001", text, 64); }, 51},
      {"InstallScannerDriver", [&] { return x.InstallScannerDriver(L"C:\\a.inf"); }, 5},
      {"UninstallScannerDriver", [&] { return x.UninstallScannerDriver(L"C:\\a.inf"); }, 5},
      {"RegisterAirPrintDriver", [&] { return x.RegisterAirPrintDriver(L"C:\\a.inf"); }, 5},
      {"InstallPrinterDriver",
       [&] { return x.InstallPrinterDriver(L"C:\\a.inf", L"Printer", L"VX 520DN", L"", L"USB001", 0, 0); }, 5},
      {"UninstallPrinterDriver", [&] { return x.UninstallPrinterDriver(L"VX 520DN", L"USB001"); }, 10},
      {"PrintTestPage", [&] { return x.PrintTestPage(0, L"Printer"); }, 12},
      {"GetPrinterNames", [&] { return getPrinterNames(text, 64); }, 0, true},
      {"GetWifiRouterInfo", [&] { return getWifiRouterInfo(text, 64, connected); }, 0, true},
  };
  // Both buffers are refilled with '#' before every call, so a NUL left by an earlier export
  // cannot pass for this one's emptying.
  for (const auto& e : exports) {
    std::wmemset(text, L'#', 64);
    std::memset(ansi, '#', 64);
    int result = -1;
    {
      // Closing this scope runs the destructor, which clears the thread-local flag before the
      // checks, so gtest's assertions and messages can allocate again.
      FailingAllocations outOfMemory;
      result = e.call();
    }
    EXPECT_EQ(result, e.failure) << e.name;
    // GetDeviceInfoA is the only export that writes to ansi, and the others that empty text write
    // to text, so at most one buffer may change; for GetDeviceInfoA, ansi[0] must be '\0' while
    // text[0] stays '#'.
    const bool ansiResult = std::string_view(e.name) == "GetDeviceInfoA";
    EXPECT_EQ(text[0], e.emptiesText && !ansiResult ? L'\0' : L'#') << e.name;
    EXPECT_EQ(ansi[0], e.emptiesText && ansiResult ? '\0' : '#') << e.name;
  }
  // The library works on once memory is there again.
  EXPECT_EQ(x.CheckIPAddressLegal(L"192.168.0.10"), 1);
}

// A thread's start: what its body throws ends the thread with the failure
// result, never the process.
TEST(ExceptionBoundaryThread, AThreadsStartTurnsAFailureIntoItsResult) {
  int result = 0;
  // result is captured by reference and written on the worker thread; the join below orders that
  // write before the check.
  std::thread worker([&] {
    result = Guarded(
        L"Worker",
        [] {
          // The failing flag is thread_local, so it has to be set inside the worker's own body;
          // the vector's allocation then throws, and the test expects Guarded to hand back the
          // Fails(-1) value.
          FailingAllocations outOfMemory;
          return static_cast<int>(std::vector<int>(16).size());
        },
        Fails(-1));
  });
  worker.join();
  EXPECT_EQ(result, -1);
}

}  // namespace
