/*
 * Serves a printer USB interface through a devsim server whose handler asks the current Answer,
 * stalling when none is set, and publishes that interface so programs find it by path. Answers
 * swaps the handler under the same mutex the server's callback takes.
 */
#include "usb_peer.h"

#include "fuzz_support.h"

#include <platform/usb.h>

#include <algorithm>
#include <cstdlib>

namespace fuzz {

UsbPrinterPeer::UsbPrinterPeer() {
  const std::string socket = (Workspace() / "usb-printer").string();
  if (!server_.serveUsbInterface(socket, [this](const devsim::usb::Request& request) {
        std::lock_guard lock(mutex_);
        return answer_ ? answer_(request) : devsim::usb::Reply{devsim::usb::Status::Stalled, {}};
      }))
    std::abort();
  path_ = platform::usb::publishInterface(
      {platform::usb::InterfaceClass::Printer, L"VID_1C4E&PID_0463&MI_00", L"fuzz", socket, 1, L"Orvan printer"});
  if (path_.empty()) std::abort();
}

UsbPrinterPeer::~UsbPrinterPeer() {
  platform::usb::withdrawInterface(path_);
  server_.stop();
}

void UsbPrinterPeer::Answers(Answer answer) {
  std::lock_guard lock(mutex_);
  answer_ = std::move(answer);
}

devsim::usb::Reply ReplyOf(uint8_t status, const uint8_t* payload, size_t size) {
  devsim::usb::Reply reply;
  // Any status byte maps onto the wire's three statuses: 4 gives 1.
  reply.status = static_cast<devsim::usb::Status>(status % 3);
  reply.payload.assign(payload, payload + std::min(size, devsim::usb::kMaxPayload));
  return reply;
}

}  // namespace fuzz
