// Joins the scanner to a simulated device: the scanner's status datagrams on
// the device's UDP 53550, its still-image interface when the device is
// plugged in (Device::plugUsb).
#pragma once

#include <devsim/device.h>
#include <devsim_scanner/scanner.h>

namespace devsim::scanner {

void AnswerOnSearchPort(Device& device, Scanner& scanner);
Device::UsbHandler StillImageHandler(Scanner& scanner);

}  // namespace devsim::scanner
