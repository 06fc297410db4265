#include "Src/ReaderThreads.h"

#include "Data/LinkState.h"
#include "Src/BlockQuery.h"
#include "Src/Boundary.h"
#include "Src/LinkTrace.h"
#include "Src/UsbInterfaces.h"

#include <win/fileio.h>
#include <win/kernel.h>
#include <win/text.h>
#include <win/user.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <optional>
#include <span>

ReaderInput UsbReaderStop{0};
ReaderInput NetworkReaderStop{0};

namespace {

// --- The request table ---------------------------------------------------------

constexpr int kStatusPanelBlocksMaint[] = {1, 71};
constexpr int kStatusPanelBlocksSystem[] = {1, 36, 37, 38, 44};
constexpr int kCounterBlocksUsb[] = {1, 3, 2};
constexpr int kCounterBlocksNet[] = {1, 2, 3};
constexpr int kNetStatusBlocks[] = {4, 6, 44, 45, 73, 74, 76, 86};
constexpr auto kJobBlocks = [] {
  std::array<int, 2 * kJobRecords> blocks{};
  for (int i = 0; i < kJobRecords; ++i) {
    blocks[i] = kFirstJobBlockA + i;
    blocks[kJobRecords + i] = kFirstJobBlockB + i;
  }
  return blocks;
}();
constexpr int kPaperInputBlocks[] = {2};
constexpr int kMaintenanceBlocks[] = {2, 93, 99, 100, 101};
constexpr int kSystemPageBlocks[] = {1, 45};
constexpr int kNetwork1Blocks[] = {4, 5, 6, 7, 11, 44, 45, 69, 90};
constexpr int kNetwork2Blocks[] = {6, 9, 10, 11, 42, 68, 69, 82, 8, 41};
constexpr int kNetwork3Blocks[] = {11, 12, 13, 14};
constexpr int kPrinterBlocks[] = {10};
constexpr int kSPModeBlocks[] = {39, 70, 71, 72};
constexpr int kConfigBlocks[] = {1, 5, 9, 72};
constexpr int kSPMode3Blocks[] = {39, 70, 71, 72, 1};
constexpr int kOutputCheckBlocks[] = {71};
constexpr int kIPv6Blocks[] = {73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84, 85};
constexpr int kWirelessBlocks[] = {5, 86, 87, 88, 89};
constexpr int kPinBlocks[] = {90};
constexpr int kSPMode4Blocks[] = {91, 92, 93, 94, 95, 96, 97, 98, 99, 100, 101, 102, 103, 104};
constexpr int kRemoteBlocks[] = {91, 93, 95, 99, 100, 101, 102, 103, 104};
constexpr int kActionResultBlocks[] = {103};
constexpr int kActionStateBlocks[] = {103, 104, 93};

struct RequestSpec {
  int code;
  std::span<const int> usbBlocks;
  std::span<const int> networkBlocks;
  UINT message;  // 0: none
  std::atomic<HWND>* receiver;
  WPARAM wParam;
};

const RequestSpec kRequests[] = {
    {5, kStatusPanelBlocksMaint, kStatusPanelBlocksMaint, WM_DATA_MAINTSTATUS, &StatusPanelWindow, 0},
    {6, kStatusPanelBlocksSystem, kStatusPanelBlocksSystem, WM_DATA_SYSTEM, &StatusPanelWindow, 0},
    {7, kCounterBlocksUsb, kCounterBlocksNet, WM_DATA_COUNTER, &StatusPanelWindow, 0},
    {8, kNetStatusBlocks, kNetStatusBlocks, WM_DATA_NETSTATUS, &StatusPanelWindow, 0},
    {9, kJobBlocks, kJobBlocks, WM_DATA_JOBLOG, &JobLogWindow, 0},
    {11, kPaperInputBlocks, kPaperInputBlocks, WM_DATA_PAPERINPUT, &PaperInputWindow, 0},
    {12, kMaintenanceBlocks, kMaintenanceBlocks, WM_DATA_MAINTENANCE, &MaintenanceWindow, 0},
    {13, kSystemPageBlocks, kSystemPageBlocks, WM_DATA_SYSTEMPAGE, &SystemPageWindow, 0},
    {14, kNetwork1Blocks, kNetwork1Blocks, WM_DATA_NETWORK1, &Network1Window, 0},
    {15, kNetwork2Blocks, kNetwork2Blocks, WM_DATA_NETWORK2, &Network2Window, 0},
    {16, kNetwork3Blocks, kNetwork3Blocks, WM_DATA_NETWORK3, &Network3Window, 0},
    {17, kPrinterBlocks, kPrinterBlocks, WM_DATA_PRINTER, &PrinterPageWindow, 0},
    {18, kSPModeBlocks, kSPModeBlocks, WM_DATA_SPMODE1, &SPMode1Window, 0},
    {19, kSPModeBlocks, kSPModeBlocks, WM_DATA_SPMODE2, &SPMode2Window, 0},
    {40, kConfigBlocks, kConfigBlocks, WM_HOUSEKEEP, &MainWindowHandle, 1},
    {44, kSPMode3Blocks, kSPMode3Blocks, WM_DATA_SPMODE3, &SPMode3Window, 0},
    {45, kOutputCheckBlocks, kOutputCheckBlocks, WM_DATA_SPMODE1, &SPMode1Window, 1},
    {46, kIPv6Blocks, kIPv6Blocks, WM_DATA_IPV6, &IPv6Window, 0},
    {47, kWirelessBlocks, kWirelessBlocks, WM_DATA_WIRELESS, &WirelessWindow, 0},
    {48, kPinBlocks, kPinBlocks, WM_DATA_WIRELESS, &WirelessWindow, 1},
    {49, kSPMode4Blocks, kSPMode4Blocks, WM_DATA_SPMODE4, &SPMode4Window, 0},
    {50, kRemoteBlocks, kRemoteBlocks, WM_DATA_REMOTE, &RemotePageWindow, 0},
    {51, kActionResultBlocks, kActionResultBlocks, 0, nullptr, 1},
    {52, kActionStateBlocks, kActionStateBlocks, 0, nullptr, 0},
};

const RequestSpec* FindRequest(int code) {
  for (const auto& spec : kRequests)
    if (spec.code == code) return &spec;
  return nullptr;
}

constexpr DWORD kPassPauseMs = 300;
constexpr DWORD kActionPollMs = 1000;
constexpr int kIdlePassesPerStatusRead = 10;

// --- Record helpers ------------------------------------------------------------

void StoreBlock(int block, const BYTE* data) {
  UpdateTYVData([&](tagTYVData& record) {
    if (BYTE* slot = BlockSlot(record, block)) std::memcpy(slot, data, kDeviceBlockSize);
  });
}

void ZeroBlock(int block) {
  UpdateTYVData([&](tagTYVData& record) {
    if (BYTE* slot = BlockSlot(record, block)) std::memset(slot, 0, kDeviceBlockSize);
  });
}

void Post(std::atomic<HWND>* receiver, UINT message, WPARAM wParam) {
  if (receiver != nullptr) PostMessageW(receiver->load(), message, wParam, 0);
}

// Derives BrandCode and ModelVariant (and, for the network reader,
// WirelessCapable) from the status block after every status read.
void DeriveStatusValues(bool setWirelessCapable) {
  tagTYVData record = TYVDataSnapshot();
  const BYTE* status = record.NormalUse;
  if (status[kStatusStateByte] != kStateNotAnswering) {
    BrandCode = static_cast<BYTE>((status[kStatusBrandByte] & 0x38) >> 3);
    ModelVariant = status[kStatusVariantByte];
    if (setWirelessCapable) UpdateTYVData([&](tagTYVData& r) { r.WirelessCapable = status[kStatusBrandByte] & 1; });
  } else {
    BrandCode = 0xFF;
    ModelVariant = 1;
  }
}

// Resets the request to idle, unless another request was stored meanwhile.
void ResetRequest(int served) { RequestID.compare_exchange_strong(served, kRequestIdle); }

// Request 45: a message only when an output check reports a result.
void FinishOutputCheck(const RequestSpec& spec, bool traceNetwork) {
  BYTE block71[kDeviceBlockSize];
  CopyBlockSlot(71, block71);
  bool anyResult = false;
  for (int i = 19; i <= 31; ++i) anyResult = anyResult || block71[i] != 0;
  if (anyResult) {
    if (traceNetwork) LinkTraceNarrow("BBBBBBBBBBBBBBBBB---OutputCheckResult change------\r\n");
    Post(spec.receiver, spec.message, spec.wParam);
  } else if (traceNetwork) {
    LinkTraceNarrow("CCCCCCCCCCCCCC---OutputCheckResult all == 0 change------\r\n");
  }
}

// Request 51: waits for the result byte of the pending remote action.
void FinishActionPoll() {
  BYTE block103[kDeviceBlockSize];
  CopyBlockSlot(103, block103);
  auto pending = [](int action) { return RemoteActionCode == action || SPMode4ActionCode == action; };
  int resultByte = pending(1) ? 62 : pending(2) ? 60 : pending(3) ? 61 : 0;
  if (resultByte == 0) {
    ResetRequest(51);
    return;
  }
  BYTE result = block103[resultByte];
  if (result == 1 || result == 2) {
    if (ActivePage == kSPMode4Page)
      PostMessageW(SPMode4Window.load(), WM_DATA_SPMODE4, 1, 0);
    else
      PostMessageW(RemotePageWindow.load(), WM_DATA_REMOTE, 1, 0);
    ResetRequest(51);
    return;
  }
  Sleep(kActionPollMs);
  LinkTraceNarrow("Remote---CheckResult output all == 0 ------\r\n");
}

// --- USB -------------------------------------------------------------------------

std::mutex savedChannelLock;
std::wstring savedChannel;

void SetSavedChannel(const std::wstring& channel) {
  std::lock_guard lock(savedChannelLock);
  savedChannel = channel;
}

void CloseUsbPrinter() {
  std::lock_guard lock(UsbPrinterLock);
  if (UsbPrinterHandle != nullptr) CloseHandle(UsbPrinterHandle);
  UsbPrinterHandle = nullptr;
}

// Opens the first present printer interface that serves the monitored port.
void LookUpUsbPrinter(const std::wstring& channel) {
  LinkTrace(L"-------------m_strPCMShareMem=%s--------------\r\n", channel);
  LinkTrace(L"-------------m_strPCMShareMemSaved=%s--------------\r\n", GetSavedChannelName());
  SetSavedChannel(channel);
  CloseUsbPrinter();
  USBDeviceList printers;
  EnumUsbPrinterInterfaces(printers);
  const std::wstring port = GetCurrentPortName();
  for (const tagUSBDevice& printer : printers) {
    if (std::wstring(static_cast<LPCWSTR>(printer.strPortName)) != port) continue;
    HANDLE handle =
        CreateFileW(printer.strDevicePath, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      LinkTrace(L"Failed to open up the usb port\n");
      continue;
    }
    std::lock_guard lock(UsbPrinterLock);
    UsbPrinterHandle = handle;
    return;
  }
}

UsbBlockOutcome ReadBlockUsb(int block, BYTE* answer, bool statusBlock) {
  DWORD error = 0;
  UsbBlockOutcome outcome = ReadDeviceBlockUsb(UsbPrinterHandle, block, answer, &error);
  if (outcome == UsbBlockOutcome::FirstRequestFailed ||
      (outcome == UsbBlockOutcome::SecondRequestFailed && !statusBlock))
    LinkTrace(L"ReadFile Error. Error code=%d\r\n", static_cast<int>(error));
  else if (outcome == UsbBlockOutcome::SecondRequestFailed)
    LinkTrace(L"ReadFile-PrinterNormalUse- Error. Error code=%d\r\n", static_cast<int>(error));
  else if (outcome == UsbBlockOutcome::FirstAnswerWrong && statusBlock)
    LinkTrace(L"ReadFile -PrinterNormalUse 2 - read failure\n");
  return outcome;
}

void ReadStatusUsb() {
  BYTE answer[kDeviceBlockSize] = {};
  switch (ReadBlockUsb(kStatusBlock, answer, true)) {
    case UsbBlockOutcome::Read:
      if (answer[kStatusStateByte] == 0 || std::memcmp(answer, "PCL", 3) != 0)
        answer[kStatusStateByte] = kStateNotAnswering;
      StoreBlock(kStatusBlock, answer);
      break;
    case UsbBlockOutcome::FirstRequestFailed:
    case UsbBlockOutcome::SecondRequestFailed:
      UpdateTYVData([](tagTYVData& r) {
        std::memset(r.NormalUse, 0, kDeviceBlockSize);
        r.NormalUse[kStatusStateByte] = kStateNotAnswering;
      });
      SetSavedChannel(L"");  // look the interface up again on the next pass
      break;
    case UsbBlockOutcome::FirstAnswerWrong:
      break;
    case UsbBlockOutcome::SecondAnswerWrong:
      UpdateTYVData([](tagTYVData& r) { r.NormalUse[kStatusStateByte] = kStateNotAnswering; });
      break;
  }
  DeriveStatusValues(false);
}

// Requests 18, 19 and 44 stop a pass at a block that was not read, so the
// next pass serves them again from the start.
bool EndsPassUsb(int code, int block, UsbBlockOutcome outcome) {
  if (outcome == UsbBlockOutcome::Read) return false;
  switch (code) {
    case 18:
      return true;
    case 19:
      return !(outcome == UsbBlockOutcome::SecondRequestFailed && (block == 39 || block == 70 || block == 72));
    case 44:
      return block != 1;
    default:
      return false;
  }
}

void ServeUsb(const RequestSpec& spec) {
  const int code = spec.code;
  const bool resetAfter = code == 18 || code == 19 || code == 44;
  if (!resetAfter && code != 51 && code != 52) ResetRequest(code);
  if (code == 52) ++ActionStateReadsBegun;

  bool suppressMessage = false;
  for (int block : spec.usbBlocks) {
    if (UsbReaderStop) return;  // a stop ends the pass between blocks
    const bool jobBlock = code == 9;
    if (jobBlock) ZeroBlock(block);
    BYTE answer[kDeviceBlockSize] = {};
    UsbBlockOutcome outcome = ReadBlockUsb(block, answer, false);
    // A job slot stays zeroed whatever went wrong; other slots are zeroed
    // only by a failed request and keep their contents after a wrong echo.
    if (outcome == UsbBlockOutcome::Read)
      StoreBlock(block, answer);
    else if (outcome == UsbBlockOutcome::FirstRequestFailed || outcome == UsbBlockOutcome::SecondRequestFailed)
      ZeroBlock(block);
    if (EndsPassUsb(code, block, outcome)) return;
    if (outcome != UsbBlockOutcome::Read && ((code == 5 && block == 71) || (code == 40 && block == 72)))
      suppressMessage = true;
  }

  if (resetAfter) ResetRequest(code);
  if (code == 52) ++ActionStateReads;
  if (code == 45) return FinishOutputCheck(spec, false);
  if (code == 51) return FinishActionPoll();
  if (suppressMessage || spec.message == 0) return;
  if (code == 40 && ConfigRequested != 1) return;
  Post(spec.receiver, spec.message, spec.wParam);
}

// --- Network -------------------------------------------------------------------

bool ZeroesFailedBlocks(int code) { return (code >= 5 && code <= 9) || code == 50 || code == 51 || code == 52; }

int QueryBlock(int block, BYTE* reply) {
  CW2A host(GetDeviceAddress().c_str());
  return QueryReverseData(host, 2, static_cast<char>(block), reply);
}

void ReadStatusNetwork() {
  BYTE reply[kDeviceBlockSize] = {};
  if (QueryBlock(kStatusBlock, reply) == static_cast<int>(kDeviceBlockSize)) {
    if (reply[kStatusStateByte] == 0) reply[kStatusStateByte] = kStateNotAnswering;
    StoreBlock(kStatusBlock, reply);
  } else {
    UpdateTYVData([](tagTYVData& r) {
      std::memset(r.NormalUse, 0, kDeviceBlockSize);
      r.NormalUse[kStatusStateByte] = kStateNotAnswering;
    });
  }
  DeriveStatusValues(true);
}

void ServeNetwork(const RequestSpec& spec) {
  const int code = spec.code;
  if (code != 51 && code != 52) ResetRequest(code);
  if (code == 52) ++ActionStateReadsBegun;
  for (int block : spec.networkBlocks) {
    if (NetworkReaderStop) return;
    BYTE reply[kDeviceBlockSize] = {};
    int result = QueryBlock(block, reply);
    if (result == static_cast<int>(kDeviceBlockSize)) {
      StoreBlock(block, reply);
      if (code == 45) LinkTraceNarrow("AAAAAAAAAAAAAAA---OutputCheckResult read success------\r\n");
    } else if (ZeroesFailedBlocks(code)) {
      ZeroBlock(block);
    }
  }
  if (code == 52) ++ActionStateReads;
  if (code == 45) return FinishOutputCheck(spec, true);
  if (code == 51) return FinishActionPoll();
  if (spec.message == 0) return;
  if (code == 40 && ConfigRequested != 1) return;
  Post(spec.receiver, spec.message, spec.wParam);
}

// Waits until `until` (a tick count), a change of the reader's inputs wakes
// it or `idle` turns false; returns the tick count then.
template <class StillIdle>
DWORD WaitWhileIdle(Reader reader, DWORD start, DWORD span, StillIdle idle) {
  DWORD waited = 0;
  while (waited < span && idle()) {
    WaitForSingleObject(ReaderWakeEvent(reader), span - waited);
    waited = GetTickCount() - start;
  }
  return waited;
}

// One pass: the pending request, or an idle pass that reads the status
// block every tenth time. After an idle pass, the pause and the empty idle
// passes up to the next status read are waited through at once: a request
// that comes meanwhile is served at once, and the passes it missed count.
template <class Serve, class ReadStatus>
void ServePass(Reader reader, int& idlePasses, Serve serve, ReadStatus readStatus, const ReaderInput& stop) {
  if (const RequestSpec* spec = FindRequest(RequestID)) {
    serve(*spec);
    Sleep(kPassPauseMs);
    return;
  }
  if (++idlePasses >= kIdlePassesPerStatusRead) {
    idlePasses = 0;
    readStatus();
  }
  const std::wstring channel = GetChannelName();
  const int mode = NetworkMode;
  const DWORD span = static_cast<DWORD>(kIdlePassesPerStatusRead - idlePasses) * kPassPauseMs;
  const DWORD waited = WaitWhileIdle(reader, GetTickCount(), span, [&] {
    return !stop && FindRequest(RequestID) == nullptr && NetworkMode == mode && GetChannelName() == channel;
  });
  idlePasses = std::min(kIdlePassesPerStatusRead - 1, idlePasses + static_cast<int>(waited / kPassPauseMs));
}

// A reader that does not serve: waits until the channel or the mode changes
// or a stop comes. Each of them wakes it, so it sleeps until then: a look
// every few seconds woke the idle monitor for nothing.
void WaitForTurn(Reader reader, const ReaderInput& stop) {
  const std::wstring channel = GetChannelName();
  const int mode = NetworkMode;
  while (!stop && NetworkMode == mode && GetChannelName() == channel)
    WaitForSingleObject(ReaderWakeEvent(reader), INFINITE);
}

// Runs one pass of a reader. A pass that fails ends where it failed, as with
// a device that does not answer: the request it served is dropped, so that the
// asker's wait for its data runs out, and the reader pauses before its next
// pass.
template <class Pass>
void GuardedPass(const wchar_t* boundary, Pass pass) {
  const int request = RequestID;
  if (Guarded(boundary, false, [&] {
        pass();
        return true;
      }))
    return;
  ResetRequest(request);
  Sleep(kPassPauseMs);
}

}  // namespace

std::wstring GetSavedChannelName() {
  std::lock_guard lock(savedChannelLock);
  return savedChannel;
}

DWORD WINAPI UsbReaderThread(LPVOID) {
  int idlePasses = 0;
  while (!UsbReaderStop) {
    GuardedPass(L"USB reader's pass", [&] {
      const std::wstring channel = GetChannelName();
      if (channel.empty() || NetworkMode == 1) return WaitForTurn(Reader::Usb, UsbReaderStop);
      if (channel != GetSavedChannelName()) LookUpUsbPrinter(channel);
      ServePass(Reader::Usb, idlePasses, ServeUsb, ReadStatusUsb, UsbReaderStop);
      LinkTrace(L"RequestID:\t%d\n", RequestID.load());
    });
  }
  Guarded(L"USB reader's end", false, [] {
    CloseUsbPrinter();
    // The interface is closed: a reader started again in this process (the
    // main window opened anew) looks it up before it serves.
    SetSavedChannel(L"");
    return true;
  });
  return 0;
}

DWORD WINAPI NetworkReaderThread(LPVOID) {
  int idlePasses = 0;
  while (!NetworkReaderStop) {
    GuardedPass(L"network reader's pass", [&] {
      if (!GetChannelName().empty() && NetworkMode == 0) return WaitForTurn(Reader::Network, NetworkReaderStop);
      ServePass(Reader::Network, idlePasses, ServeNetwork, ReadStatusNetwork, NetworkReaderStop);
    });
  }
  return 1;
}
