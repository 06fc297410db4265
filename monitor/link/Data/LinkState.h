// The device-data record and the request protocol the device link shares
// with the monitor window and the pages.
//
// Windows ask for data by storing a request code; the reader thread that
// serves the connection copies the request's blocks into the record and then
// posts the asker's data-ready message. The UI thread and the reader touch the
// same state, so codes and flags are atomics and the record is copied in and
// out under one lock: a window never sees a block half-copied.
#pragma once

#include "Formats/DeviceFormats.h"

#include <win/base.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

using DeviceBlock = BYTE[kDeviceBlockSize];

constexpr int kStatusBlock = 127;
constexpr int kJobRecords = 20;
constexpr int kFirstJobBlockA = 16;
constexpr int kFirstJobBlockB = 46;

// Byte positions of the status block that the link itself reads or derives.
constexpr int kStatusBrandByte = 9;  // bit 0 Wi-Fi, bits 3 to 5 brand
constexpr int kStatusModelByte = 10;
constexpr int kStatusStateByte = 36;  // 0xFF: the device does not answer
constexpr int kStatusPdlMenuByte = 51;
constexpr int kStatusVariantByte = 63;
constexpr BYTE kStateNotAnswering = 0xFF;

struct tagTYVData {
  DeviceBlock NormalUse;
  DeviceBlock Block1;
  DeviceBlock Block2;
  DeviceBlock Block3;
  DeviceBlock Block39;
  DeviceBlock Block4To14[11];
  DeviceBlock Block36To38[3];
  DeviceBlock Block41To42[2];
  DeviceBlock Block44To45[2];
  DeviceBlock Block68To104[37];
  DeviceBlock JobArrayA[kJobRecords];  // entry i: block 16 + i
  DeviceBlock JobArrayB[kJobRecords];  // entry i: block 46 + i
  BYTE WirelessCapable;
  BYTE ModelIndex;
};

// The slot that holds a block number, or nullptr for a number without one.
BYTE* BlockSlot(tagTYVData& data, int block);
const BYTE* BlockSlot(const tagTYVData& data, int block);

// The record (`m_TYVData`, kept inside the link): read it through
// TYVDataSnapshot and change it through UpdateTYVData, so that every access
// holds its lock.
tagTYVData TYVDataSnapshot();
void UpdateTYVData(const std::function<void(tagTYVData&)>& change);
// A copy of one block slot (zeros for a number without a slot).
void CopyBlockSlot(int block, BYTE* out);

// The reader threads wait for work instead of looking for it every few
// hundred milliseconds: a change of what they act on (the request, the
// mode, the channel, their stop flags) wakes them. Each reader waits on its
// own auto-reset event.
enum class Reader { Usb, Network };
HANDLE ReaderWakeEvent(Reader reader);
void WakeReaders();

// An int the reader threads act on: a store that changes it wakes them.
class ReaderInput {
 public:
  explicit ReaderInput(int value) : m_value(value) {}
  ReaderInput(const ReaderInput&) = delete;
  ReaderInput& operator=(const ReaderInput&) = delete;
  int operator=(int value) {
    if (m_value.exchange(value) != value) WakeReaders();
    return value;
  }
  operator int() const { return m_value.load(); }
  int load() const { return m_value.load(); }
  bool compare_exchange_strong(int& expected, int desired) {
    const int before = expected;
    if (!m_value.compare_exchange_strong(expected, desired)) return false;
    if (before != desired) WakeReaders();
    return true;
  }

 private:
  std::atomic<int> m_value;
};

// Request protocol.
constexpr int kRequestIdle = 127;
extern ReaderInput RequestID;
extern std::atomic<int> DataPending;
extern std::atomic<int> ConfigRequested;
extern std::atomic<BYTE> BrandCode;
extern std::atomic<BYTE> ModelVariant;
extern std::atomic<int> SPMode4ActionCode;
extern std::atomic<int> RemoteActionCode;
// Passes that have begun and that have finished reading the remote-action
// state (request 52): a page that asks for it waits for a pass that began
// after its request to finish, so that it never judges by older blocks.
extern std::atomic<unsigned> ActionStateReadsBegun;
extern std::atomic<unsigned> ActionStateReads;
// The configuration page that asked last (SP Mode 4 is page 15).
extern std::atomic<int> ActivePage;
constexpr int kSPMode4Page = 15;

// Non-zero while the device is monitored over the network (commands go over
// TCP), zero over USB.
extern ReaderInput NetworkMode;

// The monitored port's USB printer interface, 0 when none is open. Only the
// USB reader opens, replaces and closes it, under UsbPrinterLock; a command
// sender that borrows it holds the lock meanwhile.
extern HANDLE UsbPrinterHandle;
extern std::mutex UsbPrinterLock;

// The channel name of the monitored printer (empty until it is resolved) and
// its port name ("USB001", or the device's address): kept by the main
// window's housekeeping, read by the readers at the top of each pass.
void SetChannelName(const std::wstring& channel);
std::wstring GetChannelName();
void SetCurrentPortName(const std::wstring& port);
std::wstring GetCurrentPortName();

// The monitored device's address without an IPv6 zone suffix, empty until
// the housekeeping has resolved it; the network printer search marks it.
void SetCurrentAddressNoZone(const std::wstring& address);
std::wstring GetCurrentAddressNoZone();

// The address the search and the printer selection fall back on.
constexpr wchar_t DefaultDeviceAddress[] = L"192.168.1.100";

// The monitored device's host name or address; read by the network reader
// and the TCP sender at every use.
void SetDeviceAddress(const std::wstring& address);
std::wstring GetDeviceAddress();

// Data-ready messages, and the main window's own message.
constexpr UINT WM_DATA_NETSTATUS = 0x861;
constexpr UINT WM_DATA_JOBLOG = 0x862;
constexpr UINT WM_DATA_COUNTER = 0x863;
constexpr UINT WM_DATA_SYSTEM = 0x864;
constexpr UINT WM_DATA_PAPERINPUT = 0x867;
constexpr UINT WM_DATA_MAINTENANCE = 0x868;
constexpr UINT WM_DATA_SYSTEMPAGE = 0x869;
constexpr UINT WM_DATA_NETWORK1 = 0x86A;
constexpr UINT WM_DATA_NETWORK2 = 0x86B;
constexpr UINT WM_DATA_NETWORK3 = 0x86C;
constexpr UINT WM_DATA_PRINTER = 0x86D;
constexpr UINT WM_DATA_SPMODE1 = 0x86E;
constexpr UINT WM_HOUSEKEEP = 0x874;
constexpr UINT WM_DATA_SPMODE2 = 0x878;
constexpr UINT WM_DATA_MAINTSTATUS = 0x87A;
constexpr UINT WM_DATA_SPMODE3 = 0x87B;
constexpr UINT WM_DATA_IPV6 = 0x87C;
constexpr UINT WM_DATA_WIRELESS = 0x87D;
constexpr UINT WM_DATA_SPMODE4 = 0x87F;
constexpr UINT WM_DATA_REMOTE = 0x880;

// Window handles that receivers publish while their windows exist.
extern std::atomic<HWND> MainWindowHandle;
extern std::atomic<HWND> StatusPanelWindow;
extern std::atomic<HWND> JobLogWindow;
extern std::atomic<HWND> PaperInputWindow;
extern std::atomic<HWND> MaintenanceWindow;
extern std::atomic<HWND> SystemPageWindow;
extern std::atomic<HWND> Network1Window;
extern std::atomic<HWND> Network2Window;
extern std::atomic<HWND> Network3Window;
extern std::atomic<HWND> PrinterPageWindow;
extern std::atomic<HWND> SPMode1Window;
extern std::atomic<HWND> SPMode2Window;
extern std::atomic<HWND> SPMode3Window;
extern std::atomic<HWND> IPv6Window;
extern std::atomic<HWND> WirelessWindow;
extern std::atomic<HWND> SPMode4Window;
extern std::atomic<HWND> RemotePageWindow;

// A device byte holding a signed adjustment: 0x80 to 0xFF give value - 256.
int SignExtendByte(BYTE value, int* result);
