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
// It and its store folders are the user's own: a folder that belongs to
// another user, or that users other than its owner may write to (a group
// other than the user's private one), a store folder that is a link, and a
// folder or link on the way (the machine folder given as a link among them)
// that another user may change, are refused before anything is read or
// written there. A folder of the user's that its private group may write to
// (made under umask 002) is made private and used. The folders the layer
// makes are private (0700) whatever the umask.
//
// A refusal fails the call that needs the machine state (errno EACCES, which
// the calls report as ERROR_ACCESS_DENIED), as does any other error on the way
// (its own errno: descriptors exhausted, an I/O error), and is said once a
// process on stderr and in the trace; the next call looks again. No process
// ends for it: a host that loaded a library of the suite goes on.
#pragma once

#include <filesystem>
#include <optional>

namespace platform {

// The machine-state folder, created (mode 0700) on first use; nullopt with
// errno when it cannot be used.
std::optional<std::filesystem::path> machineDir();

// A store folder (one name) of the machine-state folder, created (mode 0700)
// on demand; nullopt with errno when it cannot be used.
std::optional<std::filesystem::path> machinePath(const std::filesystem::path& relative);

// The file `name` of the store folder `store` (machinePath(store) / name).
std::optional<std::filesystem::path> machineFile(const std::filesystem::path& store, const std::filesystem::path& name);

// Makes `folder` and the folders missing on its way as the layer makes its
// own, private (0700) whatever the umask; true when it is a folder then. For
// everything that makes the machine folder or a folder in it.
bool makePrivateFolders(const std::filesystem::path& folder);

// Points the layer at another machine-state folder (tests that run several
// machines in one process); empty returns to the environment's choice.
void setMachineDir(const std::filesystem::path& dir);

}  // namespace platform
