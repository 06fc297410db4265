// The framed protocol that carries a USB interface over a Unix stream socket,
// one socket per interface, between the layer (the host: CreateFileW on a
// device path connects to the socket, DeviceIoControl requests and the reads
// and writes of the bulk channel become requests) and whatever serves the
// interface (the simulated device). The device answers each request with one
// reply, in order. Pure encoding and decoding, shared by both ends.
//
// Request: an 8-byte header, little-endian, then the payload of an OUT request.
//   byte 0   type: 1 vendor IN (control, device to host), 2 vendor OUT,
//            3 bulk IN (read), 4 bulk OUT (write), 5 class IN (control)
//   byte 1   request code (control requests; 0 for bulk)
//   bytes 2-3 value
//   bytes 4-5 index (the interface number)
//   bytes 6-7 length: for IN the most bytes wanted, for OUT the payload size
// Reply: a 4-byte header, then `length` payload bytes (IN requests only).
//   byte 0   status: 0 done, 1 stalled (the request failed), 2 malformed frame
//   byte 1   0
//   bytes 2-3 length
//
// A DeviceIoControl vendor request of the USB printing class carries its
// request code in input byte 0 and the value in bytes 1 and 2 (byte 1 the high
// half): GET {0x60, 0x00, block} is vendor IN 0x60 with value = block and
// length 64; SET {0x62, 0xFF, 0x00, text...} is vendor OUT 0x62 with value
// 0xFF00 and the text as payload.
//
// A bulk IN answered with no bytes means the device has nothing to send yet
// (a NAK): the host asks again a little later, until data comes or the read
// is cancelled, as a USB host controller polls an IN endpoint.
//
// The printing class's GET_DEVICE_ID is class IN request 0; its answer is the
// IEEE 1284 device ID behind a two-byte big-endian length that counts itself.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace platform::usb::wire {

enum class RequestType : std::uint8_t { VendorIn = 1, VendorOut = 2, BulkIn = 3, BulkOut = 4, ClassIn = 5 };
enum class Status : std::uint8_t { Done = 0, Stalled = 1, Malformed = 2 };

inline constexpr std::size_t kRequestHeaderSize = 8;
inline constexpr std::size_t kReplyHeaderSize = 4;
inline constexpr std::size_t kMaxPayload = 0xFFFF;

// Vendor requests of the printer interface.
inline constexpr std::uint8_t kBlockEcho = 0x60;  // answers 64 bytes, byte 0 the block number
inline constexpr std::uint8_t kBlockRead = 0x61;  // answers the block
inline constexpr std::uint8_t kSetText = 0x62;    // carries "@TYV_SET" text
inline constexpr std::uint16_t kSetTextValue = 0xFF00;
inline constexpr std::size_t kMaxSetText = 252;  // text bytes per SET request

// Class request of the printing class.
inline constexpr std::uint8_t kGetDeviceId = 0;
inline constexpr std::size_t kDeviceIdLengthSize = 2;

struct Request {
  RequestType type = RequestType::VendorIn;
  std::uint8_t request = 0;
  std::uint16_t value = 0;
  std::uint16_t index = 0;
  std::uint16_t length = 0;           // IN: most bytes wanted; OUT: payload.size()
  std::vector<std::uint8_t> payload;  // OUT only

  bool isOut() const { return type == RequestType::VendorOut || type == RequestType::BulkOut; }
};

struct Reply {
  Status status = Status::Done;
  std::vector<std::uint8_t> payload;
};

inline void putLe16(std::uint8_t* at, std::uint16_t v) {
  at[0] = static_cast<std::uint8_t>(v & 0xFF);
  at[1] = static_cast<std::uint8_t>(v >> 8);
}
inline std::uint16_t getLe16(const std::uint8_t* at) { return static_cast<std::uint16_t>(at[0] | (at[1] << 8)); }

inline bool validType(std::uint8_t t) { return t >= 1 && t <= 5; }

// The whole request frame; an OUT request's length is its payload's size.
inline std::vector<std::uint8_t> encodeRequest(const Request& r) {
  const std::size_t payload = r.isOut() ? std::min(r.payload.size(), kMaxPayload) : 0;
  std::vector<std::uint8_t> frame(kRequestHeaderSize + payload);
  frame[0] = static_cast<std::uint8_t>(r.type);
  frame[1] = r.request;
  putLe16(&frame[2], r.value);
  putLe16(&frame[4], r.index);
  putLe16(&frame[6], r.isOut() ? static_cast<std::uint16_t>(payload) : r.length);
  if (payload > 0) std::memcpy(frame.data() + kRequestHeaderSize, r.payload.data(), payload);
  return frame;
}

// Reads a request from the start of `bytes`. Returns the bytes it takes, or 0
// while the frame is incomplete; std::nullopt when the header is not a
// request at all (unknown type).
inline std::optional<std::size_t> decodeRequest(std::span<const std::uint8_t> bytes, Request& out) {
  if (bytes.size() < kRequestHeaderSize) return std::size_t{0};
  if (!validType(bytes[0])) return std::nullopt;
  out.type = static_cast<RequestType>(bytes[0]);
  out.request = bytes[1];
  out.value = getLe16(&bytes[2]);
  out.index = getLe16(&bytes[4]);
  out.length = getLe16(&bytes[6]);
  std::size_t total = kRequestHeaderSize + (out.isOut() ? out.length : 0);
  if (bytes.size() < total) return std::size_t{0};
  out.payload.assign(bytes.begin() + kRequestHeaderSize, bytes.begin() + static_cast<std::ptrdiff_t>(total));
  return total;
}

inline std::vector<std::uint8_t> encodeReply(const Reply& r) {
  const std::size_t payload = std::min(r.payload.size(), kMaxPayload);
  std::vector<std::uint8_t> frame(kReplyHeaderSize + payload);
  frame[0] = static_cast<std::uint8_t>(r.status);
  frame[1] = 0;
  putLe16(&frame[2], static_cast<std::uint16_t>(payload));
  if (payload > 0) std::memcpy(frame.data() + kReplyHeaderSize, r.payload.data(), payload);
  return frame;
}

// The reply header's status and payload length.
inline std::pair<Status, std::uint16_t> decodeReplyHeader(std::span<const std::uint8_t, kReplyHeaderSize> header) {
  return {static_cast<Status>(header[0]), getLe16(&header[2])};
}

}  // namespace platform::usb::wire
