// Stand-in for Windows' Plug and Play utility "pnputil" on the layer's driver
// store and device tree (platform/pnp.h):
//   pnputil -a <INF>          adds the package to the store
//   pnputil -i -a <INF>       adds it and installs it on the devices without a driver it names
//   pnputil -d <oemN.inf>     removes a package no device uses
//   pnputil -f -d <oemN.inf>  removes a package even when devices use it
// The exit code is 0, or the Win32 error that stopped it.
#include <platform/files.h>
#include <platform/pnp.h>
#include <platform/utf8.h>
#include <win/setupapi.h>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  bool install = false, force = false;
  std::size_t at = 0;
  for (; at < args.size() && (args[at] == "-i" || args[at] == "-f"); ++at) (args[at] == "-i" ? install : force) = true;
  if (at + 2 != args.size() || (args[at] != "-a" && args[at] != "-d") || (install && args[at] != "-a") ||
      (force && args[at] != "-d")) {
    std::fputs("Usage: pnputil [-i] -a <INF> | [-f] -d <oemN.inf>\n", stderr);
    return static_cast<int>(ERROR_INVALID_PARAMETER);
  }
  const std::wstring target = platform::fromUtf8(args[at + 1]);
  if (args[at] == "-d") {
    if (!SetupUninstallOEMInfW(target.c_str(), force ? SUOI_FORCEDELETE : 0, nullptr)) {
      std::fprintf(stderr, "Deleting the driver package failed: error 0x%08X\n", GetLastError());
      return static_cast<int>(GetLastError());
    }
    std::printf("Driver package deleted successfully.\n");
    return 0;
  }
  const std::wstring package = platform::pnp::addPackage(platform::hostPath(target));
  if (package.empty()) {
    std::fprintf(stderr, "Adding the driver package failed: error 0x%08X\n", GetLastError());
    return static_cast<int>(GetLastError());
  }
  std::printf("Published name : %s\n", platform::toUtf8(package).c_str());
  if (!install) return 0;
  const auto installed = platform::pnp::installOnDriverlessDevices(package);
  if (!installed) {
    std::fprintf(stderr, "Installing the driver package failed: error 0x%08X\n", GetLastError());
    return static_cast<int>(GetLastError());
  }
  std::printf("Devices installed : %u\n", *installed);
  return 0;
}
