#include "reboot_moves.h"

#include "record_text.h"
#include "store_text.h"

#include <platform/files.h>
#include <platform/machine.h>
#include <platform/utf8.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace platform {
namespace {

// File format, one move a line, in the order they were recorded:
//   ORVAN-REBOOT-MOVES 1
//   move<TAB>from=<path><TAB>to=<path, empty for a deletion>
// A path (UTF-8) escapes '\', TAB, CR and LF (record_text.h).
std::string moveRecord(std::string_view from, std::string_view to) {
  return "move\tfrom=" + detail::escapeField(from) + "\tto=" + detail::escapeField(to) + "\n";
}

// The list as earlier builds kept it, without a header: each move two UTF-8
// paths, each ending in NUL; a path holds no other control character, which
// tells the list from a binary file. What follows the last NUL (a move cut
// short) is not read, nor is a source without its target.
std::optional<std::string> earlierMoves(std::string_view bytes) {
  if (bytes.find('\0') == std::string_view::npos ||
      std::ranges::any_of(bytes, [](char c) { return (c > 0 && c < ' ') || c == '\x7F'; }))
    return std::nullopt;
  std::string records;
  std::vector<std::string_view> paths = detail::splitText(bytes, '\0');
  paths.pop_back();  // after the last NUL
  for (std::size_t i = 0; i + 1 < paths.size(); i += 2) records += moveRecord(paths[i], paths[i + 1]);
  return records;
}

constexpr detail::StoreFormat kFormat{"ORVAN-REBOOT-MOVES", 1, detail::kMaxStoreRecords, earlierMoves};

std::optional<std::filesystem::path> movesFile() { return machineFile("files", "pending-reboot-moves"); }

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
    records += moveRecord(toUtf8(from), toUtf8(to));
    return true;
  });
}

}  // namespace detail
}  // namespace platform
