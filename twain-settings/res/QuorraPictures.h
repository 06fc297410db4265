// Quorra's pictures and icons.
#pragma once

#include <platform/resources.h>

void AddQuorraPictures(platform::res::ResourceTable& table, WORD language);
