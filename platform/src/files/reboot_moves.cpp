#include "reboot_moves.h"

#include "record_text.h"
#include "store_text.h"

#include <platform/files.h>
#include <platform/machine.h>
#include <platform/utf8.h>

#include <optional>

namespace platform {
namespace {

// File format, one move a line, in the order they were recorded:
//   ORVAN-REBOOT-MOVES 1
//   move<TAB>from=<path><TAB>to=<path, empty for a deletion>
// A path escapes '\', TAB, CR and LF (record_text.h).
constexpr detail::StoreFormat kFormat{"ORVAN-REBOOT-MOVES", 1};

std::filesystem::path movesFile() { return machinePath("files") / "pending-reboot-moves"; }

// A move line; nothing for a damaged one, or one without both of its paths
// (a move without its target must not read as a deletion).
std::optional<PendingMove> readMove(std::string_view line) {
  const auto parts = detail::splitText(line, '\t');
  if (parts.front() != "move") return std::nullopt;
  std::optional<std::wstring> from, to;
  for (std::size_t i = 1; i < parts.size(); ++i) {
    const auto equals = parts[i].find('=');
    const auto key = parts[i].substr(0, equals);
    if (equals == std::string_view::npos || (key != "from" && key != "to")) continue;
    (key == "from" ? from : to) = fromUtf8(detail::unescapeField(parts[i].substr(equals + 1)));
  }
  if (!from || from->empty() || !to) return std::nullopt;
  return PendingMove{*from, *to};
}

}  // namespace

std::vector<PendingMove> pendingRebootMoves() {
  std::string bytes;
  detail::StoreText text;
  detail::readStore(movesFile(), kFormat, bytes, text);
  std::vector<PendingMove> moves;
  for (const auto line : text.records)
    if (auto move = readMove(line)) moves.push_back(std::move(*move));
  return moves;
}

namespace detail {

int recordRebootMove(std::wstring_view from, std::wstring_view to) {
  if (from.empty()) return EINVAL;
  return editStore(movesFile(), kFormat, [&](const StoreText& text, std::string& records) {
    for (const auto line : text.records) (records += line) += '\n';  // every line as it is, a newer one's too
    records += "move\tfrom=" + escapeField(toUtf8(from)) + "\tto=" + escapeField(toUtf8(to)) + "\n";
    return true;
  });
}

}  // namespace detail
}  // namespace platform
