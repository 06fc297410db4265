// The file behind each loaded module: a path (the kernel's name for the file,
// unescaped), its name while the file is still there, and once the file is
// removed or replaced (an upgrade renames a new one over it) the name it was
// removed from, or else the last one the layer knew it by, as Windows keeps a
// loaded module's name.
#pragma once

#include <filesystem>

namespace platform::loader {

// Meets every module loaded now, as the layer loads. The layer may load late
// (a host not on the layer opening one of the suite's libraries), after its
// modules' files were removed or replaced: each is taken only when the file
// at its name is the mapped one, or the kernel marks the file removed from
// the path the dynamic loader opened.
void meetLoadedModules();

// Meets the module at `base` that LoadLibrary has just loaded, unless the
// layer has met it already.
void meetJustLoaded(const void* base);

// The path of the module at `base`: its file's name now (also once its folder
// was renamed), or, once the file is removed or replaced, the path it was
// removed from where the kernel tells it, else the name the layer last knew.
// Empty for an address in no module's file, and for a module whose file was
// never seen at a name (met only after its file was replaced, at a name that
// is not the one the dynamic loader opened: the program's own, a library
// opened through a link).
std::filesystem::path moduleFile(const void* base);

}  // namespace platform::loader
