// The parts of Mirvo's resource table.
#pragma once

#include <platform/resources.h>
#include <win/resources.h>

namespace mirvo::res {

void AddStrings(platform::res::ResourceTable& table, WORD language);
void AddDialogs(platform::res::ResourceTable& table, WORD language);
void AddPictures(platform::res::ResourceTable& table, WORD language);

}  // namespace mirvo::res
