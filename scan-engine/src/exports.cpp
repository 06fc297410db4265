// The engine's 14 exports, bound by name by the scan dialog.
#include "contained.h"
#include "discovery.h"
#include "scan_engine.h"

#include <platform/ext.h>
#include <win/afxwin.h>
#include <win/user.h>
#include <win/winsock.h>

#include <optional>
#include <stdexcept>
#include <type_traits>

#define PELLAM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The library's application object: once loaded, it starts the sockets and
// the engine (which reads the module configuration) and fills the family table.
class CPellamApp : public CWinApp {
 public:
  BOOL InitInstance() override {
    CWinApp::InitInstance();
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);  // a failure shows later, at the first socket
    // Without its engine (the configuration could not be read) every export fails.
    return pellam::Contained([this] {
      pellam::PProjects projects;
      projects.RemoveAll();
      for (const auto& row : pellam::BuiltInProjects()) projects.Add(row);
      engine_.emplace([module = m_hInstance] { return scan::LoadModuleConfig(module); }, std::move(projects),
                      [](HWND window, WPARAM wParam, LPARAM lParam) {
                        PostMessageW(window, scan::WM_SCAN_NOTIFY, wParam, lParam);
                      });
    });
  }
  int ExitInstance() override {
    engine_.reset();
    WSACleanup();
    return CWinApp::ExitInstance();
  }
  pellam::ScanEngine* Engine() { return engine_ ? &*engine_ : nullptr; }

 private:
  std::optional<pellam::ScanEngine> engine_;
};

CPellamApp theApp;
platform::ext::LibraryApp libraryApp(theApp);

pellam::ScanEngine& Engine() {
  if (pellam::ScanEngine* engine = theApp.Engine()) return *engine;
  throw std::runtime_error("the engine did not start");
}

// Each export's work, contained: a failure answers the engine's code for a
// failure inside and tells the window of the page in progress that the page
// failed; an export that answers 1 or 0 (found or not, a list's length)
// answers `failed` instead, 0, and tells no window.
template <typename Work, typename Result = std::invoke_result_t<Work>>
Result Guarded(Work&& work, Result failed = Result{pellam::kScanFailedInside}) noexcept {
  Result result = failed;
  if (pellam::Contained([&] { result = work(); })) return result;
  pellam::ScanEngine* engine = theApp.Engine();
  if (engine && failed == pellam::kScanFailedInside) pellam::Contained([engine] { engine->FailedInside(); });
  return failed;
}

}  // namespace

PELLAM_EXPORT int SetPortName(int ignored, const wchar_t* port) {
  return Guarded([&] { return Engine().SetPortName(ignored, port); });
}
PELLAM_EXPORT int OpenPort() {
  return Guarded([] { return Engine().OpenPort(); });
}
PELLAM_EXPORT void ClosePort() {
  Guarded([] {
    Engine().ClosePort();
    return 0;
  });
}
PELLAM_EXPORT int SetParameters(HWND notify, int left, int top, int width, int height, int resolution, int pixelType,
                                int source, int duplex, int backOrientation, int jpegTransfer, int format,
                                const wchar_t* outputPath) {
  return Guarded([&] {
    return Engine().SetParameters(notify, left, top, width, height, resolution, pixelType, source, duplex,
                                  backOrientation, jpegTransfer, format, outputPath);
  });
}
PELLAM_EXPORT int StartScan() {
  return Guarded([] { return Engine().StartScan(); });
}
PELLAM_EXPORT int ScanFinish() {
  return Guarded([] { return Engine().ScanFinish(); });
}
PELLAM_EXPORT int CancelJob() {
  return Guarded([] { return Engine().CancelJob(); });
}
PELLAM_EXPORT int GetStatusFromSpecialPort(uint8_t* status80) {
  return Guarded([&] { return Engine().GetStatusFromSpecialPort(status80); }, 0);
}
PELLAM_EXPORT int GetDeviceStatus(uint8_t* status12) {
  return Guarded([&] { return Engine().GetDeviceStatus(status12); });
}

PELLAM_EXPORT int CheckIPAddress(const wchar_t* text) {
  return Guarded(
      [&] {
        if (pellam::net::IsIPv4Literal(text)) return 1;
        return pellam::net::IsIPv6Literal(text) ? 2 : 0;
      },
      0);
}

// A device list that could not be made is an empty one.
template <typename Search>
int DeviceList(Search search, wchar_t* buffer, int cch) {
  if (buffer && cch > 0) buffer[0] = L'\0';
  return Guarded(
      [&] { return pellam::CopyDeviceList(pellam::DeviceListText(search(Engine().projects().rows())), buffer, cch); },
      0);
}

PELLAM_EXPORT int GetUSBScannerDevice(wchar_t* buffer, int cch) {
  return DeviceList([](const auto& rows) { return pellam::DiscoverUsbScanners(rows); }, buffer, cch);
}
PELLAM_EXPORT int GetIPv4ScannerDevice(wchar_t* buffer, int cch) {
  return DeviceList([](const auto& rows) { return pellam::BroadcastIPv4(rows); }, buffer, cch);
}
PELLAM_EXPORT int GetIPv6ScannerDevice(wchar_t* buffer, int cch) {
  return DeviceList([](const auto& rows) { return pellam::MulticastIPv6(rows); }, buffer, cch);
}
PELLAM_EXPORT int QueryScannerStatus(int* familyId, const wchar_t* address, uint8_t* status80) {
  return Guarded([&] { return pellam::ProbeScanner(Engine().projects().rows(), familyId, address, status80); }, 0);
}
