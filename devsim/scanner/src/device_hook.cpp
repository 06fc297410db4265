/*
 * Plugs a Scanner into a Device: search-port datagrams go to AnswerDatagram, and USB requests go
 * to HandleUsb.
 */
#include <devsim_scanner/device_hook.h>

namespace devsim::scanner {

void AnswerOnSearchPort(Device& device, Scanner& scanner) {
  device.addSearchPortHandler([&scanner](std::span<const uint8_t> request) { return scanner.AnswerDatagram(request); });
}

Device::UsbHandler StillImageHandler(Scanner& scanner) {
  return [&scanner](const usb::Request& request) {
    usb::Reply reply;
    // The scanner is captured by reference, so it must outlive the device; a request it refuses
    // stalls the transfer.
    if (!scanner.HandleUsb(static_cast<int>(request.type), request.request, request.payload, request.length,
                           reply.payload))
      reply.status = usb::Status::Stalled;
    return reply;
  };
}

}  // namespace devsim::scanner
