// Tavrin's dialog templates.
#pragma once

#include <platform/resources.h>
#include <win/resources.h>

// Registers the monitor's dialog templates in table under the given language.
void AddTavrinDialogs(platform::res::ResourceTable& table, WORD language);
