// The machine-state folder: where the layer keeps what Windows keeps machine
// wide (registry, spooler, device interfaces, named kernel objects, ARP table),
// file-backed so that separate processes see one machine.
//
// Its location is the layer's own setting, the environment variable
// PLATFORM_MACHINE_DIR (a temporary folder per test); without it, a folder
// under the user's state directory (XDG_STATE_HOME, else HOME's, else the home
// folder of the password database), else under XDG_RUNTIME_DIR: never a
// shared folder, and only absolute ones, a home or runtime folder only where
// it exists. No program reads it.
//
// It and its store folders are the user's own: a folder that is a link,
// belongs to another user or that others may write to ends the process with
// a message naming it, before anything is read or written there; so does a
// folder or link on its way that another user may change. The folders the
// layer makes are private (0700) whatever the umask.
#pragma once

#include <filesystem>

namespace platform {

// The machine-state folder, created (mode 0700) on first use.
std::filesystem::path machineDir();

// A store folder (one name) of the machine-state folder, created (mode 0700)
// on demand.
std::filesystem::path machinePath(const std::filesystem::path& relative);

// Points the layer at another machine-state folder (tests that run several
// machines in one process); empty returns to the environment's choice.
void setMachineDir(const std::filesystem::path& dir);

}  // namespace platform
