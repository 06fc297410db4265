// Quorra's dialog templates: the settings page and the naming dialog.
#pragma once

#include <platform/resources.h>

void AddQuorraDialogs(platform::res::ResourceTable& table, WORD language);
