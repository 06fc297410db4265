// What the scan engine and the scan dialog agree on: result codes, the
// progress message and the two status records the engine hands out as the
// scanner sent them; and the status request that the TWAIN pages send too.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace scan {

// Negative results of the engine's exports (0 is success).
enum ScanErrorCode : int {
  kScanOk = 0,
  kScanDeviceError = -2,  // device error or original jammed
  kScanAdfEmpty = -5,
  kScanNoJob = -7,  // cancel without an open job
  kScanNotFound = -20,
  kScanJobRefused = -22,
  kScanChannel = -31,  // channel, I/O, silent side channel, spool
  kScanTimeout = -32,
  kScanBadArgument = -40,
  kScanNoMemory = -41,
  kScanColourTable = -42,
  kScanDiskFull = -43,
  kScanBitmapUnreadable = -51,
  kScanMoveFailed = -52,
  kScanCancelled = -150,
  kScanOther = -999,
};

// Posted to the window given to SetParameters (WM_USER + 2003).
constexpr unsigned WM_SCAN_NOTIFY = 3027;
enum ScanNotify : unsigned {
  kNotifyProgress = 1,  // lParam 0..100, posted only when it changes
  kNotifyPageDone = 2,
  kNotifyPageFailed = 3,  // lParam the ScanErrorCode
};

// The scanner's 12-byte status reply (GetDeviceStatus).
struct tagScannerStatus {
  uint8_t bytes[12];
};
static_assert(sizeof(tagScannerStatus) == 12);
namespace scanner_status {
constexpr size_t kState = 3;     // 1 ready, 2 warming up, 3 busy
constexpr size_t kAdfPaper = 6;  // non-zero when the ADF holds paper
constexpr size_t kErrors = 7;    // bit 0 jam, bit 1 other error
constexpr size_t kToken = 8;     // 4 bytes, the request's token
enum State : uint8_t { kReady = 1, kWarmingUp = 2, kBusy = 3 };
constexpr uint8_t kErrorJam = 0x01;
constexpr uint8_t kErrorOther = 0x02;
}  // namespace scanner_status

// The 80-byte side-channel status (GetStatusFromSpecialPort, discovery).
struct tagPortStatus {
  uint8_t bytes[80];
};
static_assert(sizeof(tagPortStatus) == 80);
namespace port_status {
constexpr size_t kReplyMark = 4;  // 0x20 in every reply
constexpr uint8_t kReplyMarkValue = 0x20;
constexpr size_t kBusy = 5;
constexpr size_t kToken = 8;
constexpr size_t kCaps = 12;   // bit 7 valid, bit 1 ADF, bits 2 and 3 duplex
constexpr size_t kFault = 13;  // bit 2 original jammed
constexpr size_t kNameLength = 15;
constexpr size_t kName = 16;  // ANSI, not terminated
constexpr size_t kMaxName = 63;
constexpr uint8_t kCapsValid = 0x80;
constexpr uint8_t kCapsAdf = 0x02;
constexpr uint8_t kCapsDuplex = 0x0C;
constexpr uint8_t kFaultJammed = 0x04;
}  // namespace port_status

// The status and discovery request on UDP 53550 (and USB request 0x70): the
// scanner family's tag (at most 4 bytes), 0x10, three zeros and the sender's
// token, little-endian. Replies carry port_status::kReplyMarkValue at kReplyMark.
constexpr size_t kStatusRequestSize = 12;
constexpr uint8_t kStatusRequestMark = 0x10;
inline std::array<uint8_t, kStatusRequestSize> MakeStatusRequest(std::span<const uint8_t> tag, uint32_t token) {
  std::array<uint8_t, kStatusRequestSize> request{};
  std::copy_n(tag.begin(), std::min<size_t>(tag.size(), 4), request.begin());
  request[4] = kStatusRequestMark;
  for (size_t i = 0; i < 4; ++i) request[8 + i] = static_cast<uint8_t>(token >> (8 * i));
  return request;
}

}  // namespace scan
