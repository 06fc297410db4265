// The service pages' dialog templates and strings.
#pragma once

#include <platform/resources.h>
#include <win/resources.h>

void AddServiceResources(platform::res::ResourceTable& table, WORD language);
