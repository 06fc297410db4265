// A printer on the machine's USB that answers each request with what the fuzz
// input says (through devsim's interface server, so the framing is the wire's
// own), for the targets that feed a program's USB reads with hostile answers.
// Published as the maker's printer interface on port USB001 in the
// workspace's machine state.
#pragma once

#include <devsim/device.h>

#include <functional>
#include <mutex>
#include <string>

namespace fuzz {

class UsbPrinterPeer {
 public:
  UsbPrinterPeer();
  ~UsbPrinterPeer();
  UsbPrinterPeer(const UsbPrinterPeer&) = delete;
  UsbPrinterPeer& operator=(const UsbPrinterPeer&) = delete;

  using Answer = std::function<devsim::usb::Reply(const devsim::usb::Request&)>;
  // How every request is answered from now on.
  void Answers(Answer answer);
  // The interface's device path.
  const std::wstring& Path() const { return path_; }

 private:
  devsim::Device server_;
  std::mutex mutex_;
  Answer answer_;
  std::wstring path_;
};

// A reply of `status` (taken modulo the wire's three) with `payload`.
devsim::usb::Reply ReplyOf(uint8_t status, const uint8_t* payload, size_t size);

}  // namespace fuzz
