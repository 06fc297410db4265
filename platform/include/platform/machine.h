// The machine-state folder: where the layer keeps what Windows keeps machine
// wide (registry, spooler, device interfaces, named kernel objects, ARP table),
// file-backed so that separate processes see one machine.
//
// Its location is the layer's own setting, the environment variable
// PLATFORM_MACHINE_DIR (a temporary folder per test); without it, a folder
// under the user's state directory. No program reads it.
#pragma once

#include <filesystem>

namespace platform {

// The machine-state folder, created (mode 0700) on first use.
std::filesystem::path machineDir();

// A sub-folder of the machine-state folder, created (mode 0700) on demand.
std::filesystem::path machinePath(const std::filesystem::path& relative);

// Points the layer at another machine-state folder (tests that run several
// machines in one process); empty returns to the environment's choice.
void setMachineDir(const std::filesystem::path& dir);

}  // namespace platform
