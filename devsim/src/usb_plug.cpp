// Plugging the device into the machine's USB: its interfaces published in the
// platform layer, so that the system finds them by SetupDi* and opens them.
#include "device_impl.h"

#include <platform/machine.h>
#include <platform/usb.h>
#include <platform/utf8.h>

#include <filesystem>

namespace devsim {
namespace {

// The maker's multifunction product: the printer is interface 0, the scanner 1.
constexpr const wchar_t* kPrinterHardwareId = L"VID_1C4E&PID_0463&MI_00";
constexpr const wchar_t* kScannerHardwareId = L"VID_1C4E&PID_0463&MI_01";

}  // namespace

std::vector<std::uint8_t> deviceIdReply(const Profile& profile) {
  const std::string id = "MFG:" + profile.brandName + ";CMD:" + (profile.pcl ? "PJL,PCL" : "PJL") +
                         ";MDL:" + profile.reportedModelName() + ";CLS:PRINTER;";
  const std::size_t length = std::min<std::size_t>(id.size() + usb::kDeviceIdLengthSize, 0xFFFF);
  std::vector<std::uint8_t> reply(length);
  reply[0] = static_cast<std::uint8_t>(length >> 8);
  reply[1] = static_cast<std::uint8_t>(length);
  std::copy_n(id.begin(), length - usb::kDeviceIdLengthSize, reply.begin() + usb::kDeviceIdLengthSize);
  return reply;
}

bool Device::plugUsb(const std::string& socketDir, std::uint32_t portNumber, UsbHandler scanner) {
  Impl& d = *impl_;
  std::lock_guard lock(d.plugMutex);
  if (!d.plugged.empty()) return d.fail("already plugged in");
  const std::string printerSocket = socketDir + "/usb-printer", scannerSocket = socketDir + "/usb-scanner";
  // Made as the layer makes the machine's folders: the folder may be the
  // machine folder or lie in it, which the layer refuses once others may
  // write to it (as umask 002 would let them).
  platform::makePrivateFolders(socketDir);
  if (!d.servesUsb(printerSocket) && !serveUsbPrinter(printerSocket)) return false;
  if (scanner && !d.servesUsb(scannerSocket) && !serveUsbInterface(scannerSocket, scanner)) return false;

  std::wstring model, device;
  {
    std::lock_guard modelLock(d.mutex);
    model = platform::fromUtf8(d.profile.brandName + " " + d.profile.reportedModelName());
    // The interfaces of one device share its serial number; the folder tells
    // apart simulated devices that have the same one.
    device = platform::fromUtf8(d.profile.serialNumber + "@" + socketDir);
  }
  const std::wstring printer = platform::usb::publishInterface(
      {platform::usb::InterfaceClass::Printer, kPrinterHardwareId, device, printerSocket, portNumber, model});
  if (printer.empty()) return d.fail("cannot publish the USB printer interface of " + printerSocket);
  d.plugged.push_back(printer);
  d.log("usb: plugged in, printer interface on port " + platform::toUtf8(platform::usb::portName(printer)));
  if (d.servesUsb(scannerSocket)) {
    const std::wstring image = platform::usb::publishInterface(
        {platform::usb::InterfaceClass::StillImage, kScannerHardwareId, device, scannerSocket, 0, {}});
    if (image.empty()) {
      platform::usb::withdrawInterface(printer);
      d.plugged.clear();
      return d.fail("cannot publish the USB still-image interface of " + scannerSocket);
    }
    d.plugged.push_back(image);
    d.log("usb: still-image interface plugged in");
  }
  return true;
}

void Device::unplugUsb() {
  Impl& d = *impl_;
  std::lock_guard lock(d.plugMutex);
  if (d.plugged.empty()) return;
  for (const auto& path : d.plugged) platform::usb::withdrawInterface(path);
  d.plugged.clear();
  d.log("usb: unplugged");
}

std::vector<std::wstring> Device::usbDevicePaths() const {
  std::lock_guard lock(impl_->plugMutex);
  return impl_->plugged;
}

}  // namespace devsim
