// The dialog templates of the configuration sheet's pages.
#pragma once

#include <platform/resources.h>
#include <win/resources.h>

void AddConfigDialogs(platform::res::ResourceTable& table, WORD language);
