// The USB vendor block read (`ReadDeviceBlockUsb`, monitor/link/Formats) that
// Tavrin's link and the setup library share: the device's answers to GET
// {0x60, 0, block} and GET {0x61, 0, block}, whatever they hold. Only a block
// whose echo (byte 0 of the first answer) and number (byte 4 of the second)
// are the block's is read; nothing else is written. Inputs: the first
// answer's status and length, its bytes, the second answer's status and
// bytes; -max_len 600 covers answers past the 64 bytes asked.
#include "fuzz_support.h"
#include "usb_peer.h"

#include <Formats/DeviceFormats.h>

#include <win/fileio.h>

#include <algorithm>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::FastClock();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::UsbPrinterPeer printer;
  if (size < 3) return 0;
  const size_t firstLength = std::min<size_t>(data[1], size - 3);
  const devsim::usb::Reply first = fuzz::ReplyOf(data[0], data + 2, firstLength);
  const devsim::usb::Reply second =
      fuzz::ReplyOf(data[2 + firstLength], data + 3 + firstLength, size - 3 - firstLength);
  printer.Answers([=](const devsim::usb::Request& request) {
    if (request.type != devsim::usb::RequestType::VendorIn) return devsim::usb::Reply{devsim::usb::Status::Stalled, {}};
    return request.request == devsim::usb::kBlockEcho ? first : second;
  });

  HANDLE handle = CreateFileW(printer.Path().c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  if (handle == INVALID_HANDLE_VALUE) std::abort();
  constexpr int kBlock = 4;
  BYTE block[kDeviceBlockSize];
  std::fill(std::begin(block), std::end(block), BYTE{0xAA});
  const UsbBlockOutcome outcome = ReadDeviceBlockUsb(handle, kBlock, block);
  CloseHandle(handle);
  if (outcome == UsbBlockOutcome::Read
          ? block[4] != kBlock
          : std::any_of(std::begin(block), std::end(block), [](BYTE b) { return b != 0xAA; }))
    __builtin_trap();
  return 0;
}
