/*
 * Drives a still-image device through one handle opened for overlapped I/O. Reads, writes and
 * control requests each start a request with its own event, then wait for it to end before that
 * event is closed. Read waits at most its timeout and cancels the request when the timeout passes,
 * while writes and control requests wait without a limit. ListStillImagePaths gives the device
 * paths that Open takes.
 */
#include "usb_device.h"

#include <scan_common/scan_codes.h>

#include <win/fileio.h>
#include <win/kernel.h>
#include <win/setupapi.h>
#include <win/stillimage.h>

#include <memory>

namespace pellam {

namespace {

// One overlapped request's event, closed with it.
struct Overlapped {
  // A manual-reset event that starts unsignalled; if creation fails the handle stays null and the
  // destructor skips closing it.
  Overlapped() { io.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr); }
  ~Overlapped() {
    if (io.hEvent) CloseHandle(io.hEvent);
  }
  OVERLAPPED io{};
};

}  // namespace

bool PUsbDevice::Open(const std::wstring& path) {
  // Closing first means reopening never leaks the previous handle.
  Close();
  if (path.empty()) return false;
  handle_ = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  return IsOpen();
}

void PUsbDevice::Close() {
  if (IsOpen()) CloseHandle(handle_);
  handle_ = INVALID_HANDLE_VALUE;
}

int PUsbDevice::Read(void* buffer, int size, DWORD waitMs) {
  if (!IsOpen() || size <= 0) return -1;
  Overlapped request;
  DWORD count = 0;
  if (!ReadFile(handle_, buffer, static_cast<DWORD>(size), &count, &request.io)) {
    if (GetLastError() != ERROR_IO_PENDING) return -1;
    if (WaitForSingleObject(request.io.hEvent, waitMs) == WAIT_TIMEOUT) {
      CancelIo(handle_);
      // Waiting with TRUE after CancelIo lets the request end before `request` and its event are
      // destroyed; count then holds what arrived before the cancel.
      GetOverlappedResult(handle_, &request.io, &count, TRUE);  // the cancelled read ends here
      return static_cast<int>(count);
    }
    // The event is already signalled here, so there is no need to wait.
    if (!GetOverlappedResult(handle_, &request.io, &count, FALSE)) return -1;
  }
  return static_cast<int>(count);
}

int PUsbDevice::Write(const void* data, int size) {
  if (!IsOpen()) return scan::kScanChannel;
  Overlapped request;
  DWORD count = 0;
  if (!WriteFile(handle_, data, static_cast<DWORD>(size), &count, &request.io)) {
    if (GetLastError() != ERROR_IO_PENDING || !GetOverlappedResult(handle_, &request.io, &count, TRUE))
      return scan::kScanChannel;
  }
  return static_cast<int>(count);
}

namespace {

// Sends a request with zero index, offset and type; for an in transfer the same buffer is also the
// output buffer, so the device's bytes land in `data`.
bool Control(HANDLE device, uint8_t request, void* data, unsigned length, bool in) {
  IO_BLOCK_EX block{};
  block.uOffset = 0;
  block.uLength = length;
  block.pbyData = static_cast<BYTE*>(data);
  block.uIndex = 0;
  block.bRequest = request;
  block.bmRequestType = 0;
  block.fTransferDirectionIn = in ? 1 : 0;
  Overlapped io;
  DWORD returned = 0;
  if (DeviceIoControl(device, IOCTL_SEND_USB_REQUEST, &block, sizeof block, in ? data : nullptr, in ? length : 0,
                      &returned, &io.io))
    return true;
  return GetLastError() == ERROR_IO_PENDING && GetOverlappedResult(device, &io.io, &returned, TRUE);
}

}  // namespace

bool PUsbDevice::ControlOut(uint8_t request, const void* data, unsigned length) {
  return IsOpen() && Control(handle_, request, const_cast<void*>(data), length, false);
}

bool PUsbDevice::ControlIn(uint8_t request, void* buffer, unsigned length) {
  return IsOpen() && Control(handle_, request, buffer, length, true);
}

std::vector<std::wstring> ListStillImagePaths() {
  std::vector<std::wstring> paths;
  HDEVINFO set =
      SetupDiGetClassDevsW(&GUID_DEVINTERFACE_IMAGE, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  if (set == INVALID_HANDLE_VALUE) return paths;
  SP_DEVICE_INTERFACE_DATA data{};
  data.cbSize = sizeof data;
  for (DWORD i = 0; SetupDiEnumDeviceInterfaces(set, nullptr, &GUID_DEVINTERFACE_IMAGE, i, &data); ++i) {
    DWORD size = 0;
    // This call only asks for the needed size.
    SetupDiGetDeviceInterfaceDetailW(set, &data, nullptr, 0, &size, nullptr);
    if (size < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) continue;
    auto buffer = std::make_unique<std::byte[]>(size);
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buffer.get());
    // cbSize must be the fixed struct size, not the buffer size.
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
    // A failure ends the enumeration but keeps the paths found so far.
    if (!SetupDiGetDeviceInterfaceDetailW(set, &data, detail, size, nullptr, nullptr)) break;
    paths.emplace_back(detail->DevicePath);
  }
  SetupDiDestroyDeviceInfoList(set);
  return paths;
}

}  // namespace pellam
