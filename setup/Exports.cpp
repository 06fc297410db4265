// Ostrel's exports, called by name by the product installer. Each export but
// CheckIPAddressLegal, RegisterAirPrintDriver and PrintTestPage is a trace
// scope of its own name; a text result is copied into the caller's buffer
// inside that scope. No exception leaves an export (Common/Guard.h).
#include "Common/CommonFunc.h"
#include "Common/Guard.h"
#include "Common/Network/WiFiHandle.h"
#include "DeviceHandle.h"
#include "DeviceSetting.h"
#include "Printer.h"
#include "ResultCodes.h"

#include <platform/ext.h>
#include <win/afxwin.h>
#include <win/shell.h>
#include <win/winsock.h>

// Each export has C linkage, so its name is not mangled and can be found by its plain name;
// default visibility keeps it among the library's exported symbols.
#define OSTREL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The library's application object: once loaded, it starts the sockets and
// the trace log with its banner and date line.
class COstrelApp : public CWinApp {
 public:
  // The base class runs first, and Winsock 2.2 is started once for the whole library, so the
  // socket work of every export runs after it.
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
  // Winsock is cleaned up before the base class's exit work, balancing the one WSAStartup made
  // when the library was loaded.
  int ExitInstance() override {
    WSACleanup();
    return CWinApp::ExitInstance();
  }
};

COstrelApp theApp;
// Both objects are defined in this order in one file, so theApp is constructed before libraryApp
// is built from it.
platform::ext::LibraryApp libraryApp(theApp);

// A null pointer from the caller becomes an empty text, so the layers below never see null for
// these arguments.
CString TextOf(const wchar_t* text) { return text != nullptr ? CString(text) : CString(); }

// An export with a trace scope of its own name; an exception answers `failure`.
template <class Body>
int ScopedExport(const wchar_t* name, int failure, Body body) {
  return Guarded(
      name,
      [&] {
        // The scope opens inside the guarded lambda, so when body throws it is closed during
        // unwinding before Guarded answers the failure value; a throwing InstallScannerDriver, for
        // example, answers kStepFailed.
        TraceScope scope(name);
        return body();
      },
      Fails(failure));
}

// The buffer's character type picks the copy: a wide buffer's size counts characters, while a char
// buffer's size counts bytes and it gets the ANSI form of the text.
int CopyResult(const CString& text, wchar_t* buffer, int cch) { return CopyTextResult(text, buffer, cch); }
int CopyResult(const CString& text, char* buffer, int cb) { return CopyAnsiTextResult(text, buffer, cb); }

// An export whose result is a text's length: a trace scope of its own name,
// the text `fill` makes copied into the caller's buffer; an exception
// answers an empty text.
template <class Char, class Fill>
int TextExport(const wchar_t* name, Char* buffer, int size, Fill fill) {
  return Guarded(
      name,
      [&] {
        TraceScope scope(name);
        CString text;
        fill(text);
        // The answer is whatever CopyResult gives for the filled text; the fallback captures
        // buffer and size by value and answers EmptyTextResult for them.
        return CopyResult(text, buffer, size);
      },
      [=]() noexcept { return EmptyTextResult(buffer, size); });
}

}  // namespace

// ShellExecuteW's HINSTANCE result is narrowed through INT_PTR to int; by the Win32 rule a value
// above 32 means the file was opened and 32 or less is an error code, while an exception answers
// 0.
OSTREL_EXPORT int LaunchApplication(const wchar_t* file, const wchar_t* parameters) {
  return ScopedExport(L"LaunchApplication", 0, [&] {
    return static_cast<int>(
        reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", file, parameters, nullptr, SW_SHOWNORMAL)));
  });
}

OSTREL_EXPORT int GetDeviceInfoW(wchar_t* buffer, int cch) {
  return TextExport(L"GetDeviceInfoW", buffer, cch, [&](CString& text) { PDeviceHandle::SearchNetworkDevices(text); });
}

OSTREL_EXPORT int GetDeviceInfoA(char* buffer, int cb) {
  return TextExport(L"GetDeviceInfoA", buffer, cb, [&](CString& text) { PDeviceHandle::SearchNetworkDevices(text); });
}

OSTREL_EXPORT int GetUSBDeviceInfo(wchar_t* buffer, int cch) {
  return TextExport(L"GetUSBDeviceInfo", buffer, cch,
                    [&](CString& text) { PDeviceHandle::SearchPrinterFromUSB(text); });
}

OSTREL_EXPORT int VerifyIPAddress(const wchar_t* address, const wchar_t* /*reserved*/, wchar_t* modelBuffer, int cch) {
  return Guarded(
      L"VerifyIPAddress",
      [&] {
        TraceScope scope(L"VerifyIPAddress");
        CString model;
        const int result = PDeviceHandle::VerifyIPAddress(TextOf(address), model);
        // The model text is copied whatever the result, unlike GetNetworkInfo, which copies only
        // on 0.
        CopyTextResult(model, modelBuffer, cch);
        return result;
      },
      [=]() noexcept {
        // An exception empties the model buffer through EmptyTextResult and answers kNoAnswer.
        EmptyTextResult(modelBuffer, cch);
        return static_cast<int>(kNoAnswer);
      });
}

// No trace scope here. IPv4 is tested first, so 1 means IPv4, 2 IPv6, and 0 neither or an
// exception.
OSTREL_EXPORT int CheckIPAddressLegal(const wchar_t* text) {
  return Guarded(
      L"CheckIPAddressLegal",
      [&] {
        const CString address = TextOf(text);
        const bool ipv4 = IsIPv4AddressText(address), ipv6 = IsIPv6AddressText(address);
        return ipv4 ? 1 : ipv6 ? 2 : 0;
      },
      Fails(0));
}

OSTREL_EXPORT int GetNetworkInfo(int network, const wchar_t* portOrAddress, wchar_t* buffer, int cch) {
  return ScopedExport(L"GetNetworkInfo", kNoAnswer, [&] {
    CString text;
    const int result = PDeviceSetting::GetNetworkInfo(network != 0, TextOf(portOrAddress), text);
    // The text is copied only on 0, so a failed read leaves the caller's buffer as it was.
    if (result == 0) CopyTextResult(text, buffer, cch);
    return result;
  });
}

// The reserved argument between ipAddress and subnetMask is not passed on; any nonzero network or
// dhcp counts as true.
OSTREL_EXPORT int SetNetworkInfo(int network, const wchar_t* portOrAddress, const wchar_t* ipAddress,
                                 const wchar_t* /*reserved*/, const wchar_t* subnetMask, const wchar_t* gateway,
                                 int dhcp) {
  return ScopedExport(L"SetNetworkInfo", kNoAnswer, [&] {
    return PDeviceSetting::SetNetworkInfo(network != 0, TextOf(portOrAddress), TextOf(ipAddress), TextOf(subnetMask),
                                          TextOf(gateway), dhcp != 0);
  });
}

OSTREL_EXPORT int SearchIPAddress(int wireless, const wchar_t* deviceAddress, const wchar_t* macAddress,
                                  wchar_t* buffer, int cch) {
  return ScopedExport(L"SearchIPAddress", kNoAnswer, [&] {
    CString address;
    const int result =
        PDeviceSetting::SearchIPAddressForMacAddress(wireless != 0, TextOf(deviceAddress), TextOf(macAddress), address);
    // As in GetNetworkInfo, the address is copied only when the search answers 0.
    if (result == 0) CopyTextResult(address, buffer, cch);
    return result;
  });
}

OSTREL_EXPORT int SetWirelessParam(const wchar_t* port, const wchar_t* ssid, const wchar_t* communicationMode,
                                   const wchar_t* authentication, const wchar_t* encryption,
                                   const wchar_t* wpaPassphrase, const wchar_t* wepKeyLength, const wchar_t* wepKeyId,
                                   const wchar_t* wepFormat, const wchar_t* wepKey) {
  return ScopedExport(L"SetWirelessParam", kNoUsbInterface, [&] {
    // The nine pointers fill WirelessParams by aggregate initialization in its declared member
    // order, so this list must keep that order; they are passed as given, null included, without
    // TextOf.
    return PDeviceSetting::SetWirelessParam(TextOf(port), {ssid, communicationMode, authentication, encryption,
                                                           wpaPassphrase, wepKeyLength, wepKeyId, wepFormat, wepKey});
  });
}

OSTREL_EXPORT int SetWirelessEnable(const wchar_t* port, int enable) {
  return ScopedExport(L"SetWirelessEnable", kNoUsbInterface,
                      [&] { return PDeviceSetting::SetWirelessEnable(TextOf(port), enable != 0); });
}

OSTREL_EXPORT int GetWirelessEnable(const wchar_t* port, int* state) {
  return ScopedExport(L"GetWirelessEnable", kNoAnswer,
                      [&] { return PDeviceSetting::GetWirelessEnable(TextOf(port), state); });
}

OSTREL_EXPORT int GetWirelessParam(const wchar_t* port, wchar_t* buffer, int cch) {
  return ScopedExport(L"GetWirelessParam", kNoAnswer, [&] {
    CString mac;
    const int result = PDeviceSetting::GetWirelessParam(TextOf(port), mac);
    if (result == 0) CopyTextResult(mac, buffer, cch);
    return result;
  });
}

OSTREL_EXPORT int GetPrinterNames(wchar_t* buffer, int cch) {
  return Guarded(
      L"GetPrinterNames",
      [&] {
        TraceScope scope(L"GetPrinterNames");
        CString text;
        // Unlike TextExport, the answer is PPrinter::GetPrinterNames's result, 0 on every path it
        // has, and not the copied text's length.
        const int result = PPrinter::GetPrinterNames(text);
        CopyTextResult(text, buffer, cch);
        return result;
      },
      [=]() noexcept { return EmptyTextResult(buffer, cch); });
}

OSTREL_EXPORT int GetWifiRouterInfo(wchar_t* buffer, int cch, wchar_t* connectedSsid) {
  // connectedSsid is passed straight to SearchWifiRouterInfo; the answer is the copied length of
  // the router text.
  return TextExport(L"GetWifiRouterInfo", buffer, cch,
                    [&](CString& text) { SearchWifiRouterInfo(connectedSsid, text); });
}

OSTREL_EXPORT int InstallScannerDriver(const wchar_t* infPath) {
  // Mode 0 gives the installer the Install keyword; UninstallScannerDriver passes 1, and any mode
  // but 0 means Uninstall.
  return ScopedExport(L"InstallScannerDriver", kStepFailed,
                      [&] { return PDeviceHandle::DoInstallUninstallScannerDriver(TextOf(infPath), 0); });
}

OSTREL_EXPORT int UninstallScannerDriver(const wchar_t* infPath) {
  return ScopedExport(L"UninstallScannerDriver", kStepFailed,
                      [&] { return PDeviceHandle::DoInstallUninstallScannerDriver(TextOf(infPath), 1); });
}

OSTREL_EXPORT int RegisterAirPrintDriver(const wchar_t* infPath) {
  // No scope of the export's name is opened here; DoUpdatePrinterAirPrintDriver opens its own.
  return Guarded(
      L"RegisterAirPrintDriver", [&] { return PDeviceHandle::DoUpdatePrinterAirPrintDriver(TextOf(infPath)); },
      Fails(kStepFailed));
}

OSTREL_EXPORT int InstallPrinterDriver(const wchar_t* infPath, const wchar_t* printerName, const wchar_t* model,
                                       const wchar_t* shareName, const wchar_t* port, int shareFlag, int defaultFlag) {
  // Only a shareFlag or defaultFlag of 1 asks for sharing or for the default printer; a normal
  // install failure answers 5, a thrown one kStepFailed.
  return ScopedExport(L"InstallPrinterDriver", kStepFailed, [&] {
    return PPrinter::InstallPrinterDriver(TextOf(infPath), TextOf(printerName), TextOf(model), TextOf(shareName),
                                          TextOf(port), shareFlag, defaultFlag);
  });
}

OSTREL_EXPORT int UninstallPrinterDriver(const wchar_t* model, const wchar_t* port) {
  // A failed uninstall answers 10 from PPrinter, a thrown one kUninstallFailed.
  return ScopedExport(L"UninstallPrinterDriver", kUninstallFailed,
                      [&] { return PPrinter::UninstallPrinterDriver(TextOf(model), TextOf(port)); });
}

OSTREL_EXPORT int PrintTestPage(int mode, const wchar_t* printerName) {
  // No trace scope; mode 1 runs the test page command without /q, any other mode with it, and an
  // exception answers kBadParameter.
  return Guarded(
      L"PrintTestPage", [&] { return PPrinter::PrintTestPage(mode, TextOf(printerName)); }, Fails(kBadParameter));
}
