// The USB wire protocol lives in the platform layer, whose device files speak
// it as the host; the device side names it devsim::usb.
#pragma once

#include <platform/usb_wire.h>

namespace devsim {
namespace usb = platform::usb::wire;
}  // namespace devsim
