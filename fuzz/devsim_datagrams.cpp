// devsim's UDP services: a datagram to the block query and address-setting
// port (49999) or to the search port (53550: the NETD search and the
// scanner's status request), chosen by byte 0 of the input.
namespace fuzz {
constexpr const char* kDeviceAddress = "127.0.0.23";
}
#include "devsim_fixture.h"

#include <array>

namespace {

// A datagram the port always answers: once its answer is back, the device
// has served the datagram sent before it on the same port.
std::vector<uint8_t> Probe(uint16_t port) {
  if (port == 49999) return {1};               // block query, block 1
  return {'N', 'E', 'T', 'D', 0x20, 0, 0, 0};  // the NETD search
}

void SendTo(const fuzz::Socket& s, uint16_t port, const uint8_t* data, size_t size) {
  const sockaddr_in to = fuzz::DeviceEndpoint(port);
  ::sendto(s.fd(), data, size, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  fuzz::Device();
  const uint16_t port = (data[0] & 1) ? 53550 : 49999;
  const fuzz::Socket fuzzed(::socket(AF_INET, SOCK_DGRAM, 0));
  const fuzz::Socket probe(::socket(AF_INET, SOCK_DGRAM, 0));
  SendTo(fuzzed, port, data + 1, size - 1);
  const std::vector<uint8_t> question = Probe(port);
  SendTo(probe, port, question.data(), question.size());
  if (!fuzz::Ready(probe.fd(), POLLIN, fuzz::kDeviceHangs)) __builtin_trap();  // the device stopped answering
  std::array<uint8_t, 2048> answer;
  if (::recv(probe.fd(), answer.data(), answer.size(), 0) <= 0) __builtin_trap();
  return 0;
}
