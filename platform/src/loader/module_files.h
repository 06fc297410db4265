// The file behind each loaded module, taken once, when the layer first meets
// the module, and kept: a path (the kernel's name for the file, unescaped),
// whatever becomes of the file later (an upgrade renames a new one over it),
// as Windows keeps a loaded module's name.
#pragma once

#include <filesystem>

namespace platform::loader {

// Meets every module loaded now, as the layer loads. The layer may load late
// (a host not on the layer opening one of the suite's libraries), after its
// modules' files were removed or replaced: each is taken only when the file
// at its name is the mapped one.
void meetLoadedModules();

// Meets the module at `base` that LoadLibrary has just loaded, unless the
// layer has met it already.
void meetJustLoaded(const void* base);

// The path of the module at `base` as the layer met it, whatever lies there
// now; empty for an address in no module's file, and for a module whose file
// was not at its path when met. A module met only now (one that the host
// loaded by itself) is taken only when the file at its path is the mapped one.
std::filesystem::path pathWhenMet(const void* base);

}  // namespace platform::loader
