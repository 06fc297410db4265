// Plugging USB device interfaces into the machine: what a simulator (or a
// provider of real hardware) calls so that SetupDi* lists an interface and
// CreateFileW opens it (win/setupapi.h, win/fileio.h).
//
// An interface is a record in the machine state plus a Unix socket on which
// its server speaks the wire protocol of platform/usb_wire.h. It is present
// while the process that published it holds it: withdrawing it, or the end of
// that process, unplugs it, and requests on handles still open to it fail.
//
// Printer interfaces also get the printing class's registry values, where
// Windows keeps them, in the key (under HKEY_LOCAL_MACHINE)
//   SYSTEM\CurrentControlSet\Control\DeviceClasses\{28d78fad-5a12-11d1-ae5b-0000f803a8c2}
//   \<the device path with each '\' as '#'>\#\Device Parameters
// "Port Number" (REG_DWORD), "Base Name" ("USB") and "Port Description"
// (REG_SZ): the spooler's port "USB001" is number 1. They stay after the interface is withdrawn, so that a device
// plugged in again keeps its port.
#pragma once

#include <win/base.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::usb {

enum class InterfaceClass { Printer, StillImage };

struct Interface {
  InterfaceClass kind = InterfaceClass::Printer;
  // The hardware id: "VID_1C4E&PID_0463&MI_00" (MI_ gives the interface number).
  std::wstring hardwareId;
  // Names the physical device; the interfaces of one device share it, and so
  // share the instance part of their device paths (a serial number will do).
  std::wstring device;
  std::filesystem::path socket;
  // Printers: 1 makes port "USB001"; 0 keeps the number this interface had
  // before, or takes the lowest one no printer interface has.
  DWORD portNumber = 0;
  std::wstring portDescription;
};

// The device path an interface gets, as Windows forms it:
// \\?\usb#vid_1c4e&pid_0463&mi_01#6&1a2b3c4d&0&0001#{6bdd1fc6-810f-11d0-bec7-08002be2092f}
std::wstring devicePath(const Interface& interface);

// Publishes the interface and returns its device path; empty when a field is
// unusable (no hardware id, no socket, '#' or '\' in the hardware id), the
// path is already present, or the machine state cannot be written.
std::wstring publishInterface(const Interface& interface);

// Unplugs the interface of `devicePath`; false when none is present.
bool withdrawInterface(std::wstring_view devicePath);

struct PresentInterface {
  std::wstring devicePath;
  InterfaceClass kind = InterfaceClass::Printer;
  std::filesystem::path socket;
};

// The present interfaces of a class, in the order they were published;
// nullopt (errno set) without the machine state.
std::optional<std::vector<PresentInterface>> presentInterfaces(InterfaceClass kind);

// The spooler's port name of a printer interface ("USB001"), empty when it has none.
std::wstring portName(std::wstring_view devicePath);

}  // namespace platform::usb
