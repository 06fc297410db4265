// Quorra's string table, the texts its pages and dialogs show.
#pragma once

#include <span>

struct QuorraStringEntry {
  unsigned id;
  const wchar_t* text;
};

std::span<const QuorraStringEntry> QuorraStringTable();
