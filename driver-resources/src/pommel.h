// The parts of Pommel's resource table, each built by its own source.
#pragma once

#include <platform/resources.h>
#include <win/resources.h>

#include <vector>

namespace pommel {

// Everything but the manifest is Dutch (Netherlands).
constexpr WORD kDutch = MAKELANGID(LANG_DUTCH, SUBLANG_DEFAULT);
constexpr WORD kEnglishUs = MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT);

void addStrings(platform::res::ResourceTable& table);
void addDialogs(platform::res::ResourceTable& table);
void addBitmaps(platform::res::ResourceTable& table);
void addCursors(platform::res::ResourceTable& table);
// The VS_VERSIONINFO block of resource 1.
std::vector<BYTE> versionBlock();

}  // namespace pommel
