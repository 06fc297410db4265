// The scanner's still-image interface: the data channel as overlapped reads
// and writes on the device file, the side channel as control requests.
#pragma once

#include <win/base.h>

#include <cstdint>
#include <string>
#include <vector>

namespace pellam {

class PUsbDevice {
 public:
  static constexpr DWORD kReadWaitMs = 2000;

  PUsbDevice() = default;
  ~PUsbDevice() { Close(); }
  PUsbDevice(const PUsbDevice&) = delete;
  PUsbDevice& operator=(const PUsbDevice&) = delete;

  // Opens the device file for overlapped reading and writing (an open one is
  // closed first); false for an empty path or a device that does not open.
  bool Open(const std::wstring& path);
  void Close();
  bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
  // The byte count, 0 when nothing came within `waitMs` (the read is
  // cancelled), -1 on failure.
  int Read(void* buffer, int size, DWORD waitMs = kReadWaitMs);
  // The byte count, or kScanChannel on failure.
  int Write(const void* data, int size);
  // A vendor control request; true when the device took it.
  bool ControlOut(uint8_t request, const void* data, unsigned length);
  bool ControlIn(uint8_t request, void* buffer, unsigned length);

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// The device paths of the present still-image interfaces.
std::vector<std::wstring> ListStillImagePaths();

}  // namespace pellam
