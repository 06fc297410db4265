// devsim's USB interfaces: request frames as the layer's device files send
// them over the interface's socket (byte 0 of the input chooses the printer or
// the still-image interface). Every reply the device gives is a whole frame.
namespace fuzz {
constexpr const char* kDeviceAddress = "127.0.0.22";
}
#include "devsim_fixture.h"

#include <devsim/usb_wire.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  auto& sim = fuzz::Device();
  const std::string& path = (data[0] & 1) ? sim.usbScanner : sim.usbPrinter;
  const std::vector<uint8_t> replies = fuzz::Exchange(fuzz::ConnectUnix(path), data + 1, size - 1);
  for (size_t at = 0; at < replies.size();) {
    if (replies.size() - at < devsim::usb::kReplyHeaderSize) __builtin_trap();
    const auto [status, length] = devsim::usb::decodeReplyHeader(
        std::span<const uint8_t, devsim::usb::kReplyHeaderSize>(&replies[at], devsim::usb::kReplyHeaderSize));
    if (status > devsim::usb::Status::Malformed || replies.size() - at - devsim::usb::kReplyHeaderSize < length)
      __builtin_trap();
    at += devsim::usb::kReplyHeaderSize + length;
  }
  return 0;
}
