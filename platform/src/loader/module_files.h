// The file behind each loaded module, taken once, when the layer first meets
// the module, and kept: a path (the kernel's name for the file, unescaped) and
// the file's device and inode, by which a file removed or replaced since is
// told from the one that was loaded.
#pragma once

#include <filesystem>

namespace platform::loader {

// Meets every module loaded now, as the layer loads: the program and the
// libraries loaded with it have just been loaded, so the file at each one's
// name is the one it was loaded from.
void meetLoadedModules();

// Meets the module at `base` that LoadLibrary has just loaded, unless the
// layer has met it already.
void meetJustLoaded(const void* base);

// The file of the module at `base` while a file of the identity it had when
// the layer met it is still at that path; empty otherwise, and for an address
// in no module's file. A module met only now (one that the host loaded by
// itself) is taken only when the file at its path is the mapped one.
std::filesystem::path moduleFile(const void* base);

// The path of the module at `base` as the layer met it, whatever lies there
// now; empty when it had none.
std::filesystem::path pathWhenMet(const void* base);

}  // namespace platform::loader
