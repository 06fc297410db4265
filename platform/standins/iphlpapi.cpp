// Stand-in for Windows' IP Helper library ("IPHLPAPI.DLL"), for code that
// binds GetAdaptersAddresses by name. It hands the call to the layer.
#include <platform/adapters.h>
#include <win/iphlpapi.h>

// Exported under the plain name that GetProcAddress looks for; the label keeps
// it apart from the layer's own C++ function of the same name.
extern "C" __attribute__((visibility("default"))) ULONG standinGetAdaptersAddresses(
    ULONG family, ULONG flags, PVOID reserved, PIP_ADAPTER_ADDRESSES addresses,
    PULONG size) __asm__("GetAdaptersAddresses");

ULONG standinGetAdaptersAddresses(ULONG family, ULONG flags, PVOID reserved, PIP_ADAPTER_ADDRESSES addresses,
                                  PULONG size) {
  return GetAdaptersAddresses(family, flags, reserved, addresses, size);
}
