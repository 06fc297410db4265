// Ostrel's exports, called by name by the product installer. Each export but
// CheckIPAddressLegal is a trace scope of its own name; a text result is
// copied into the caller's buffer inside that scope.
#include "Common/CommonFunc.h"
#include "Common/Network/WiFiHandle.h"
#include "DeviceHandle.h"
#include "DeviceSetting.h"
#include "Printer.h"

#include <platform/ext.h>
#include <win/afxwin.h>
#include <win/shell.h>
#include <win/winsock.h>

#define OSTREL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The library's application object: once loaded, it starts the sockets and
// the trace log with its banner and date line.
class COstrelApp : public CWinApp {
 public:
  BOOL InitInstance() override {
    CWinApp::InitInstance();
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);  // a failure shows later, at the first socket
    TraceMode = 2;
    GetLogFilePath();
    WriteTraceBanner();
    WriteTraceDateLine();
    return TRUE;
  }
  int ExitInstance() override {
    WSACleanup();
    return CWinApp::ExitInstance();
  }
};

COstrelApp theApp;
platform::ext::LibraryApp libraryApp(theApp);

CString TextOf(const wchar_t* text) { return text != nullptr ? CString(text) : CString(); }

}  // namespace

OSTREL_EXPORT int LaunchApplication(const wchar_t* file, const wchar_t* parameters) {
  TraceScope scope(L"LaunchApplication");
  return static_cast<int>(
      reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", file, parameters, nullptr, SW_SHOWNORMAL)));
}

OSTREL_EXPORT int GetDeviceInfoW(wchar_t* buffer, int cch) {
  TraceScope scope(L"GetDeviceInfoW");
  CString text;
  PDeviceHandle::SearchNetworkDevices(text);
  return CopyTextResult(text, buffer, cch);
}

OSTREL_EXPORT int GetDeviceInfoA(char* buffer, int cb) {
  TraceScope scope(L"GetDeviceInfoA");
  CString text;
  PDeviceHandle::SearchNetworkDevices(text);
  return CopyAnsiTextResult(text, buffer, cb);
}

OSTREL_EXPORT int GetUSBDeviceInfo(wchar_t* buffer, int cch) {
  TraceScope scope(L"GetUSBDeviceInfo");
  CString text;
  PDeviceHandle::SearchPrinterFromUSB(text);
  return CopyTextResult(text, buffer, cch);
}

OSTREL_EXPORT int VerifyIPAddress(const wchar_t* address, const wchar_t* /*reserved*/, wchar_t* modelBuffer, int cch) {
  TraceScope scope(L"VerifyIPAddress");
  CString model;
  const int result = PDeviceHandle::VerifyIPAddress(TextOf(address), model);
  CopyTextResult(model, modelBuffer, cch);
  return result;
}

OSTREL_EXPORT int CheckIPAddressLegal(const wchar_t* text) {
  const CString address = TextOf(text);
  const bool ipv4 = IsIPv4AddressText(address), ipv6 = IsIPv6AddressText(address);
  return ipv4 ? 1 : ipv6 ? 2 : 0;
}

OSTREL_EXPORT int GetNetworkInfo(int network, const wchar_t* portOrAddress, wchar_t* buffer, int cch) {
  TraceScope scope(L"GetNetworkInfo");
  CString text;
  const int result = PDeviceSetting::GetNetworkInfo(network != 0, TextOf(portOrAddress), text);
  if (result == 0) CopyTextResult(text, buffer, cch);
  return result;
}

OSTREL_EXPORT int SetNetworkInfo(int network, const wchar_t* portOrAddress, const wchar_t* ipAddress,
                                 const wchar_t* /*reserved*/, const wchar_t* subnetMask, const wchar_t* gateway,
                                 int dhcp) {
  TraceScope scope(L"SetNetworkInfo");
  return PDeviceSetting::SetNetworkInfo(network != 0, TextOf(portOrAddress), TextOf(ipAddress), TextOf(subnetMask),
                                        TextOf(gateway), dhcp != 0);
}

OSTREL_EXPORT int SearchIPAddress(int wireless, const wchar_t* deviceAddress, const wchar_t* macAddress,
                                  wchar_t* buffer, int cch) {
  TraceScope scope(L"SearchIPAddress");
  CString address;
  const int result =
      PDeviceSetting::SearchIPAddressForMacAddress(wireless != 0, TextOf(deviceAddress), TextOf(macAddress), address);
  if (result == 0) CopyTextResult(address, buffer, cch);
  return result;
}

OSTREL_EXPORT int SetWirelessParam(const wchar_t* port, const wchar_t* ssid, const wchar_t* communicationMode,
                                   const wchar_t* authentication, const wchar_t* encryption,
                                   const wchar_t* wpaPassphrase, const wchar_t* wepKeyLength, const wchar_t* wepKeyId,
                                   const wchar_t* wepFormat, const wchar_t* wepKey) {
  TraceScope scope(L"SetWirelessParam");
  return PDeviceSetting::SetWirelessParam(TextOf(port), {ssid, communicationMode, authentication, encryption,
                                                         wpaPassphrase, wepKeyLength, wepKeyId, wepFormat, wepKey});
}

OSTREL_EXPORT int SetWirelessEnable(const wchar_t* port, int enable) {
  TraceScope scope(L"SetWirelessEnable");
  return PDeviceSetting::SetWirelessEnable(TextOf(port), enable != 0);
}

OSTREL_EXPORT int GetWirelessEnable(const wchar_t* port, int* state) {
  TraceScope scope(L"GetWirelessEnable");
  return PDeviceSetting::GetWirelessEnable(TextOf(port), state);
}

OSTREL_EXPORT int GetWirelessParam(const wchar_t* port, wchar_t* buffer, int cch) {
  TraceScope scope(L"GetWirelessParam");
  CString mac;
  const int result = PDeviceSetting::GetWirelessParam(TextOf(port), mac);
  if (result == 0) CopyTextResult(mac, buffer, cch);
  return result;
}

OSTREL_EXPORT int GetPrinterNames(wchar_t* buffer, int cch) {
  TraceScope scope(L"GetPrinterNames");
  CString text;
  const int result = PPrinter::GetPrinterNames(text);
  CopyTextResult(text, buffer, cch);
  return result;
}

OSTREL_EXPORT int GetWifiRouterInfo(wchar_t* buffer, int cch, wchar_t* connectedSsid) {
  TraceScope scope(L"GetWifiRouterInfo");
  CString text;
  SearchWifiRouterInfo(connectedSsid, text);
  return CopyTextResult(text, buffer, cch);
}

OSTREL_EXPORT int InstallScannerDriver(const wchar_t* infPath) {
  TraceScope scope(L"InstallScannerDriver");
  return PDeviceHandle::DoInstallUninstallScannerDriver(TextOf(infPath), 0);
}

OSTREL_EXPORT int UninstallScannerDriver(const wchar_t* infPath) {
  TraceScope scope(L"UninstallScannerDriver");
  return PDeviceHandle::DoInstallUninstallScannerDriver(TextOf(infPath), 1);
}

OSTREL_EXPORT int RegisterAirPrintDriver(const wchar_t* infPath) {
  return PDeviceHandle::DoUpdatePrinterAirPrintDriver(TextOf(infPath));
}

OSTREL_EXPORT int InstallPrinterDriver(const wchar_t* infPath, const wchar_t* printerName, const wchar_t* model,
                                       const wchar_t* shareName, const wchar_t* port, int shareFlag, int defaultFlag) {
  TraceScope scope(L"InstallPrinterDriver");
  return PPrinter::InstallPrinterDriver(TextOf(infPath), TextOf(printerName), TextOf(model), TextOf(shareName),
                                        TextOf(port), shareFlag, defaultFlag);
}

OSTREL_EXPORT int UninstallPrinterDriver(const wchar_t* model, const wchar_t* port) {
  TraceScope scope(L"UninstallPrinterDriver");
  return PPrinter::UninstallPrinterDriver(TextOf(model), TextOf(port));
}

OSTREL_EXPORT int PrintTestPage(int mode, const wchar_t* printerName) {
  return PPrinter::PrintTestPage(mode, TextOf(printerName));
}
