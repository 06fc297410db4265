/*
 * Holds the state the device link shares between the UI thread and the reader threads. One record
 * of device blocks sits behind a mutex: callers copy it out whole, change it through a callback,
 * or copy a single block. Request codes and window handles are atomics, and the address, channel
 * and port names are strings behind their own locks. BlockSlot maps a block number to its place in
 * the record, and the other accessors use it under the same lock. Storing a different channel name
 * signals both readers' wake events, as storing a new value in a ReaderInput does.
 */
#include "Data/LinkState.h"

#include <win/kernel.h>

#include <cstring>

namespace {
// The one record; it is touched only while recordLock is held.
tagTYVData m_TYVData{};
std::mutex recordLock;
}  // namespace

// Index 0 serves the USB reader and index 1 the network reader, in the enum's order. The
// function-local static is built once, on the first call, even when threads race to reach it. Both
// events are auto-reset, so one SetEvent releases one wait.
HANDLE ReaderWakeEvent(Reader reader) {
  // Made once and kept for the life of the process, as the readers are.
  static const HANDLE events[] = {CreateEventW(nullptr, FALSE, FALSE, nullptr),
                                  CreateEventW(nullptr, FALSE, FALSE, nullptr)};
  return events[static_cast<int>(reader)];
}

void WakeReaders() {
  SetEvent(ReaderWakeEvent(Reader::Usb));
  SetEvent(ReaderWakeEvent(Reader::Network));
}

// Chooses by range: block 90 gives Block68To104[22] and block 50 gives JobArrayB[4]. Numbers
// between the ranges, such as 15, 40 or 66, get nullptr.
BYTE* BlockSlot(tagTYVData& data, int block) {
  if (block == kStatusBlock) return data.NormalUse;
  if (block == 1) return data.Block1;
  if (block == 2) return data.Block2;
  if (block == 3) return data.Block3;
  if (block == 39) return data.Block39;
  if (block >= 4 && block <= 14) return data.Block4To14[block - 4];
  if (block >= 36 && block <= 38) return data.Block36To38[block - 36];
  if (block == 41 || block == 42) return data.Block41To42[block - 41];
  if (block == 44 || block == 45) return data.Block44To45[block - 44];
  if (block >= 68 && block <= 104) return data.Block68To104[block - 68];
  if (block >= kFirstJobBlockA && block < kFirstJobBlockA + kJobRecords) return data.JobArrayA[block - kFirstJobBlockA];
  if (block >= kFirstJobBlockB && block < kFirstJobBlockB + kJobRecords) return data.JobArrayB[block - kFirstJobBlockB];
  return nullptr;
}

// Reuses the mutable overload and hands the result back as a const pointer.
const BYTE* BlockSlot(const tagTYVData& data, int block) { return BlockSlot(const_cast<tagTYVData&>(data), block); }

tagTYVData TYVDataSnapshot() {
  std::lock_guard lock(recordLock);
  return m_TYVData;
}

// change runs while the lock is held, so it must not call TYVDataSnapshot, UpdateTYVData or
// CopyBlockSlot: each locks the same non-recursive mutex again.
void UpdateTYVData(const std::function<void(tagTYVData&)>& change) {
  std::lock_guard lock(recordLock);
  change(m_TYVData);
}

// out must hold kDeviceBlockSize bytes; copying under the lock means it never receives a block
// half-written by a reader.
void CopyBlockSlot(int block, BYTE* out) {
  std::lock_guard lock(recordLock);
  const BYTE* slot = BlockSlot(m_TYVData, block);
  if (slot != nullptr)
    std::memcpy(out, slot, kDeviceBlockSize);
  else
    std::memset(out, 0, kDeviceBlockSize);
}

ReaderInput RequestID{kRequestIdle};
std::atomic<int> DataPending{0};
std::atomic<int> ConfigRequested{0};
std::atomic<BYTE> BrandCode{0xFF};
std::atomic<BYTE> ModelVariant{1};
std::atomic<int> SPMode4ActionCode{0};
std::atomic<int> RemoteActionCode{0};
std::atomic<unsigned> ActionStateReadsBegun{0};
std::atomic<unsigned> ActionStateReads{0};
std::atomic<int> ActivePage{0};
ReaderInput NetworkMode{0};

HANDLE UsbPrinterHandle = nullptr;
std::mutex UsbPrinterLock;

namespace {

// A text the UI thread writes and the readers read.
class SharedText {
 public:
  // Whether the text changed.
  bool Set(const std::wstring& text) {
    std::lock_guard lock(m_lock);
    // An equal text returns false without writing, which lets SetChannelName wake the readers only
    // on a real change.
    if (m_text == text) return false;
    m_text = text;
    return true;
  }
  std::wstring Get() const {
    std::lock_guard lock(m_lock);
    return m_text;
  }

 private:
  // mutable so that Get, a const method, can lock it.
  mutable std::mutex m_lock;
  std::wstring m_text;
};

SharedText deviceAddress;
SharedText channelName;
SharedText currentPortName;
SharedText currentAddressNoZone;

}  // namespace

void SetDeviceAddress(const std::wstring& address) { deviceAddress.Set(address); }
std::wstring GetDeviceAddress() { return deviceAddress.Get(); }
void SetChannelName(const std::wstring& channel) {
  // Housekeeping may store the same name repeatedly; only a different name wakes the readers.
  if (channelName.Set(channel)) WakeReaders();
}
std::wstring GetChannelName() { return channelName.Get(); }
void SetCurrentPortName(const std::wstring& port) { currentPortName.Set(port); }
std::wstring GetCurrentPortName() { return currentPortName.Get(); }
void SetCurrentAddressNoZone(const std::wstring& address) { currentAddressNoZone.Set(address); }
std::wstring GetCurrentAddressNoZone() { return currentAddressNoZone.Get(); }

std::atomic<HWND> MainWindowHandle{nullptr};
std::atomic<HWND> StatusPanelWindow{nullptr};
std::atomic<HWND> JobLogWindow{nullptr};
std::atomic<HWND> PaperInputWindow{nullptr};
std::atomic<HWND> MaintenanceWindow{nullptr};
std::atomic<HWND> SystemPageWindow{nullptr};
std::atomic<HWND> Network1Window{nullptr};
std::atomic<HWND> Network2Window{nullptr};
std::atomic<HWND> Network3Window{nullptr};
std::atomic<HWND> PrinterPageWindow{nullptr};
std::atomic<HWND> SPMode1Window{nullptr};
std::atomic<HWND> SPMode2Window{nullptr};
std::atomic<HWND> SPMode3Window{nullptr};
std::atomic<HWND> IPv6Window{nullptr};
std::atomic<HWND> WirelessWindow{nullptr};
std::atomic<HWND> SPMode4Window{nullptr};
std::atomic<HWND> RemotePageWindow{nullptr};

// For example, 0xFE gives -2 and 0x7F stays 127; result, when not null, receives the same value
// that is returned.
int SignExtendByte(BYTE value, int* result) {
  int extended = value >= 0x80 ? static_cast<int>(value) - 256 : value;
  if (result != nullptr) *result = extended;
  return extended;
}
