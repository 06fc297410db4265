// Tavrin's NETD search reply: the model name read from a datagram that any
// host on the network may send.
#include <Src/NetdSearch.h>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const char> reply(reinterpret_cast<const char*>(data), size);
  if (auto model = NetdModelOf(reply); model && model->size() > size) __builtin_trap();
  return 0;
}
