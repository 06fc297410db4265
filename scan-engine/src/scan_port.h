// The scanner port: the one data channel to the scanner, a TCP connection to
// port 53550 for an address, or the still-image device for a device path.
#pragma once

#include "net_helpers.h"
#include "usb_device.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <span>
#include <string>

namespace pellam {

class PScanPort {
 public:
  enum Kind : int { kUnnamed = -1, kUsb = 0, kNetwork = 1 };
  static constexpr size_t kMaxName = 259;
  static constexpr DWORD kReceiveMs = 2000;

  PScanPort() = default;
  ~PScanPort() { Close(); }
  PScanPort(const PScanPort&) = delete;
  PScanPort& operator=(const PScanPort&) = delete;

  // Closes what is open and classifies the name; a null name keeps the old
  // text and makes a USB port. 1 when stored, 0 for null or a name longer
  // than 259 characters (which leaves no name).
  int SetName(const wchar_t* name);
  // 1 when the channel is open; a network connection leaves from the local
  // address in the scanner's subnet, else the preferred one, else any. A
  // connect ends once `givenUp` answers true, and no other is tried.
  int Open(const std::wstring& preferredLocal, const std::function<bool()>& givenUp = {});
  void Close();
  // The byte count, or negative on failure; 0 while unnamed.
  int Send(const void* data, int length);
  // Each part as a send of its own, with no other send between them: the
  // byte count up to the first short send, or negative on failure.
  int SendParts(std::initializer_list<std::span<const uint8_t>> parts);
  // One read of at most `size` bytes within `waitMs`: the count, 0 when
  // nothing came, negative on failure.
  int Receive(void* buffer, int size, DWORD waitMs = kReceiveMs);

  Kind kind() const { return kind_; }
  const std::wstring& name() const { return name_; }
  bool IsOpen() const { return socket_ != INVALID_SOCKET || usb_.IsOpen(); }

 private:
  bool OpenIPv4(const std::wstring& preferredLocal, const std::function<bool()>& givenUp);
  bool OpenIPv6(const std::function<bool()>& givenUp);

  Kind kind_ = kUnnamed;
  SOCKET socket_ = INVALID_SOCKET;
  PUsbDevice usb_;
  std::wstring name_;
  // The worker's sends and a cancel from the UI thread must not interleave,
  // nor may such a send meet the worker's closing of the channel.
  std::mutex sendMutex_;
};

}  // namespace pellam
