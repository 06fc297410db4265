// The setup library's texts made from a USB printer's answers: the device
// list (`SearchPrinterFromUSB`: "maker model,USB001;" from the IEEE 1284
// device ID) and the network settings (`PDeviceSetting::GetNetworkInfo`:
// "ip,mac,mask,gateway,mode" from blocks 4 and 5), whatever the device
// answers. However its texts read, the list holds one record of two fields
// and the settings five fields. Inputs: the device ID answer's length, its
// bytes (its own two-byte length first), block 4's answer, block 5's answer;
// -max_len 1024 covers IDs past the 512 bytes read.
#include "fuzz_support.h"
#include "usb_peer.h"

#include <DeviceHandle.h>
#include <DeviceSetting.h>

#include <algorithm>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::FastClock();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::UsbPrinterPeer printer;
  if (size < 2) return 0;
  const size_t idLength = std::min<size_t>(size_t{data[0]} << 2, size - 1);
  const devsim::usb::Reply id = fuzz::ReplyOf(0, data + 1, idLength);
  const size_t rest = size - 1 - idLength, half = rest / 2;
  const devsim::usb::Reply block4 = fuzz::ReplyOf(0, data + 1 + idLength, half);
  const devsim::usb::Reply block5 = fuzz::ReplyOf(0, data + 1 + idLength + half, rest - half);
  printer.Answers([=](const devsim::usb::Request& request) {
    using devsim::usb::RequestType;
    if (request.type == RequestType::ClassIn && request.request == devsim::usb::kGetDeviceId) return id;
    if (request.type != RequestType::VendorIn) return devsim::usb::Reply{devsim::usb::Status::Stalled, {}};
    const uint8_t block = static_cast<uint8_t>(request.value);
    if (request.request == devsim::usb::kBlockEcho) {
      std::vector<uint8_t> echo(64, 0);
      echo[0] = block;
      return devsim::usb::Reply{devsim::usb::Status::Done, echo};
    }
    return block == 4 ? block4 : block5;
  });

  CString list;
  PDeviceHandle::SearchPrinterFromUSB(list);
  const std::wstring records = list.GetString();
  if (std::ranges::count(records, L';') != 1 || std::ranges::count(records, L',') != 1 ||
      !records.ends_with(L",USB001;"))
    __builtin_trap();

  CString settings;
  const int result = PDeviceSetting::GetNetworkInfo(false, L"USB001", settings);
  if (result != 0 && result != 51 && result != 53) __builtin_trap();
  if (result == 0 && std::ranges::count(std::wstring(settings.GetString()), L',') != 4) __builtin_trap();
  return 0;
}
