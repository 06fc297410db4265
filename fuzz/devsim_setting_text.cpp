// devsim's "@TYV_SET" intake: a setting text sent to TCP 49999 as a host
// sends it (one connection, closed at the end of the text), parsed and
// applied to the device's blocks.
namespace fuzz {
constexpr const char* kDeviceAddress = "127.0.0.21";
}
#include "devsim_fixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto& device = fuzz::Device().device;
  const std::size_t before = device.textsTaken() + device.textsRefused();
  fuzz::Exchange(fuzz::ConnectTcp(49999), data, size);
  // Every text is either taken or refused, once, by the time the device closes.
  if (!device.waitForTexts(before + 1, 30000)) __builtin_trap();
  return 0;
}
