// Tavrin's dialog templates.
#pragma once

#include <win/resources.h>

void AddTavrinDialogs(platform::res::ResourceTable& table, WORD language);
