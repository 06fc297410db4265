// Tavrin's string table: every text of the monitor window by its string id.
// The texts are the program's own and are shown exactly as they stand here
// (a line feed marks a line break). The program loads them with LoadString;
// they are registered as the program's resources (TavrinResources.cpp).
#pragma once

#include <win/base.h>

#include <span>
#include <string_view>

struct TavrinStringEntry {
  UINT id;
  std::wstring_view text;
};

// All entries, in ascending id order.
std::span<const TavrinStringEntry> TavrinStringTable();
