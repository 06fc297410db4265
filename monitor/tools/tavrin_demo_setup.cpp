// tavrin-demo-setup: puts into the layer's machine state (PLATFORM_MACHINE_DIR)
// what the demo's user has on their machine: a printer queue of the monitor's
// driver on the simulated device's USB port, and the device chosen by its
// address as the printer the monitor watches.
#include <SavedPrinter.h>

#include <platform/ext.h>
#include <platform/spooler.h>
#include <platform/utf8.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr const char* kUsage =
    "usage: tavrin-demo-setup --address ADDR [--usb-port N] [--queue NAME]\n"
    "  --address ADDR   the device's address, stored as the printer the monitor watches\n"
    "  --usb-port N     also install a queue on port USB00N (the simulated device's)\n"
    "  --queue NAME     the queue's name (default \"ORVAN VX 6200SF\")\n";

// Pads the number to three digits after "USB", so 1 gives "USB001". Even the largest unsigned
// value needs only 14 characters, which fits the 16-character buffer.
std::wstring usbPortName(unsigned number) {
  wchar_t name[16];
  std::swprintf(name, 16, L"USB%03u", number);
  return name;
}

}  // namespace

int main(int argc, char** argv) {
  std::wstring address, queue = L"ORVAN VX 6200SF";
  unsigned usbPort = 0;
  // Each argument is read as an option name followed by its value. An option with no value after
  // it prints the usage text and exits with code 2.
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (i + 1 >= argc) {
      std::fputs(kUsage, stderr);
      return 2;
    }
    const std::string value = argv[++i];
    if (option == "--address") {
      address = platform::fromUtf8(value);
    } else if (option == "--usb-port") {
      // A value that does not start with digits parses to 0, and 0 skips the queue install below.
      usbPort = static_cast<unsigned>(std::strtoul(value.c_str(), nullptr, 10));
    } else if (option == "--queue") {
      queue = platform::fromUtf8(value);
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  if (address.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  // The machine-state check runs only after the arguments are valid. It reports to the console and
  // exits with 1, so it is told apart from the usage exit code 2.
  if (!platform::ext::machineStateUsable(L"tavrin-demo-setup", platform::ext::Tell::Console)) return 1;
  // Port 0 means no usable --usb-port was given, so only the printer choice is stored.
  if (usbPort != 0) {
    namespace spool = platform::spooler;
    spool::Printer printer;
    printer.name = queue;
    const spool::Driver driver{
        L"6200SF PCL", spool::kEnvironment, 3, L"C:\\Windows\\System32\\spool\\DRIVERS\\x64\\3\\HZM4VUI.DLL", L"", L""};
    if (!spool::installQueue(printer, driver, spool::usbPort(usbPortName(usbPort)))) {
      std::fputs("tavrin-demo-setup: cannot install the printer queue\n", stderr);
      return 1;
    }
  }
  // The printer choice is stored whether or not a queue was installed. The address is paired with
  // NetworkPrinterMarker.
  if (!StorePrinterChoice({CString(address), NetworkPrinterMarker})) {
    std::fputs("tavrin-demo-setup: cannot store the printer choice\n", stderr);
    return 1;
  }
  return 0;
}
