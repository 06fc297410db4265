// The device's formats as every program speaks them: Tavrin's link and the
// setup library share this one home for them.
//   - the 64-byte device block and its query over the USB printing class
//     (two vendor GET requests) and the network ports of the device;
//   - the "@TYV_SET" command text and its USB vendor SET request.
// How often, how long and through which connection each program asks stays
// with the program.
#pragma once

#include <win/base.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

// The 64-byte unit of device data: "PCL", a byte the programs ignore, the
// block number, then the block's data addressed by byte position.
constexpr std::size_t kDeviceBlockSize = 64;

// UDP: the block query (one byte, the block number) and TCP: "@TYV_SET" text.
constexpr int kDevicePort = 49999;
// UDP: the NETD search.
constexpr int kSearchPort = 53550;

enum class UsbBlockOutcome {
  Read,  // both steps succeeded and both echoes matched
  FirstRequestFailed,
  FirstAnswerWrong,  // byte 0 of the first answer is not the block number
  SecondRequestFailed,
  SecondAnswerWrong,  // byte 4 of the second answer is not the block number
};

// Reads `block` into `out64` over USB: vendor GET {0x60, 0, block}, whose
// answer echoes the number in byte 0, then after 200 ms {0x61, 0, block},
// which answers the block. On a failed request, `error` (when given)
// receives the Win32 error code; `answer` (when given) receives the byte
// that did not match.
UsbBlockOutcome ReadDeviceBlockUsb(HANDLE printer, int block, BYTE* out64, DWORD* error = nullptr,
                                   BYTE* answer = nullptr);

// The longest text one vendor SET request carries after its 3-byte head.
constexpr int kVendorSetPiece = 252;
// One vendor SET request {0x62, 0xFF, 0x00} + at most kVendorSetPiece text
// bytes (longer texts go in consecutive requests, which the device joins).
// DeviceIoControl's result.
BOOL SendVendorSetPiece(HANDLE printer, const char* text, int length);

// A command text of "@TYV_SET" elements, as the device reads them: each
// element is "@TYV_SET", the keyword's length in bytes as three digits, the
// keyword, the value's length in bytes as three digits, the value. Fixed
// size, so that building one never allocates; each program gives the length
// its own buffer holds (Tavrin 2,047 bytes, the setup library 4,095).
class SetCommandText {
 public:
  static constexpr std::size_t kCapacity = 2047;
  static constexpr std::size_t kLargestCapacity = 4095;

  explicit SetCommandText(std::size_t capacity = kCapacity) : m_capacity(std::min(capacity, kLargestCapacity)) {}

  // Appends one element. Refuses (and leaves the text as it was) a keyword or
  // value whose length does not fit in three digits or that would overflow
  // the text, so that nothing is cut and nothing smuggled into the stream.
  bool Append(std::string_view keyword, std::string_view value);
  // An element whose value part is the number in "%03d" form alone, without
  // a count (the form of the one option that has no converter).
  bool AppendNumber(std::string_view keyword, std::int32_t number);

  const char* Data() const { return m_text; }
  int Length() const { return static_cast<int>(m_length); }
  std::string_view View() const { return {m_text, m_length}; }

 private:
  static constexpr std::size_t kMaxCount = 999;
  bool AppendElement(std::string_view keyword, std::string_view afterKeyword, std::string_view value);

  std::size_t m_capacity;
  char m_text[kLargestCapacity + 1] = {};
  std::size_t m_length = 0;
};
