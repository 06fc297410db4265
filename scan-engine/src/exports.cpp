// The engine's 14 exports, bound by name by the scan dialog.
#include "discovery.h"
#include "scan_engine.h"

#include <platform/ext.h>
#include <win/afxwin.h>
#include <win/user.h>
#include <win/winsock.h>

#include <optional>

#define PELLAM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The library's application object: once loaded, it starts the sockets, reads
// the module configuration and fills the family table.
class CPellamApp : public CWinApp {
 public:
  BOOL InitInstance() override {
    CWinApp::InitInstance();
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);  // a failure shows later, at the first socket
    pellam::PProjects projects;
    projects.RemoveAll();
    for (const auto& row : pellam::BuiltInProjects()) projects.Add(row);
    engine_.emplace(
        scan::LoadModuleConfig(m_hInstance), std::move(projects),
        [](HWND window, WPARAM wParam, LPARAM lParam) { PostMessageW(window, scan::WM_SCAN_NOTIFY, wParam, lParam); });
    return TRUE;
  }
  int ExitInstance() override {
    engine_.reset();
    WSACleanup();
    return CWinApp::ExitInstance();
  }
  pellam::ScanEngine& Engine() { return *engine_; }

 private:
  std::optional<pellam::ScanEngine> engine_;
};

CPellamApp theApp;
platform::ext::LibraryApp libraryApp(theApp);

pellam::ScanEngine& Engine() { return theApp.Engine(); }

}  // namespace

PELLAM_EXPORT int SetPortName(int ignored, const wchar_t* port) { return Engine().SetPortName(ignored, port); }
PELLAM_EXPORT int OpenPort() { return Engine().OpenPort(); }
PELLAM_EXPORT void ClosePort() { Engine().ClosePort(); }
PELLAM_EXPORT int SetParameters(HWND notify, int left, int top, int width, int height, int resolution, int pixelType,
                                int source, int duplex, int backOrientation, int jpegTransfer, int format,
                                const wchar_t* outputPath) {
  return Engine().SetParameters(notify, left, top, width, height, resolution, pixelType, source, duplex,
                                backOrientation, jpegTransfer, format, outputPath);
}
PELLAM_EXPORT int StartScan() { return Engine().StartScan(); }
PELLAM_EXPORT int ScanFinish() { return Engine().ScanFinish(); }
PELLAM_EXPORT int CancelJob() { return Engine().CancelJob(); }
PELLAM_EXPORT int GetStatusFromSpecialPort(uint8_t* status80) { return Engine().GetStatusFromSpecialPort(status80); }
PELLAM_EXPORT int GetDeviceStatus(uint8_t* status12) { return Engine().GetDeviceStatus(status12); }

PELLAM_EXPORT int CheckIPAddress(const wchar_t* text) {
  if (pellam::net::IsIPv4Literal(text)) return 1;
  return pellam::net::IsIPv6Literal(text) ? 2 : 0;
}

PELLAM_EXPORT int GetUSBScannerDevice(wchar_t* buffer, int cch) {
  return pellam::CopyDeviceList(pellam::DeviceListText(pellam::DiscoverUsbScanners(Engine().projects().rows())), buffer,
                                cch);
}
PELLAM_EXPORT int GetIPv4ScannerDevice(wchar_t* buffer, int cch) {
  return pellam::CopyDeviceList(pellam::DeviceListText(pellam::BroadcastIPv4(Engine().projects().rows())), buffer, cch);
}
PELLAM_EXPORT int GetIPv6ScannerDevice(wchar_t* buffer, int cch) {
  return pellam::CopyDeviceList(pellam::DeviceListText(pellam::MulticastIPv6(Engine().projects().rows())), buffer, cch);
}
PELLAM_EXPORT int QueryScannerStatus(int* familyId, const wchar_t* address, uint8_t* status80) {
  return pellam::ProbeScanner(Engine().projects().rows(), familyId, address, status80);
}
