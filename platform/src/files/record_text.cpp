/*
 * Escapes and unescapes field values, splits text at a separator, and keeps unreadable fields so
 * that a writer can put them back. keepField builds a TAB-led string of raw fields. KeptFields
 * later splits that string with splitText and decides, key by key, which fields go out as stored.
 * asStored notes each key whose member changed, so rest() gives the right result only after every
 * asStored call for the record.
 */
#include "record_text.h"

#include <algorithm>

namespace platform::detail {

std::string escapeField(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string unescapeField(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A backslash at the very end is copied as it is. After a backslash, any character other than
    // t, r or n stands for itself, so a doubled backslash reads as one.
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    switch (text[++i]) {
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\r';
        break;
      case 'n':
        out += '\n';
        break;
      default:
        out += text[i];
    }
  }
  return out;
}

void keepField(std::string& kept, std::string_view field) {
  if (field.empty()) return;
  kept += '\t';
  kept += field;
}

namespace {

// The key of a kept field: the text before its '=' (all of it without one).
std::string_view keyOf(std::string_view field) { return field.substr(0, field.find('=')); }

}  // namespace

bool KeptFields::asStored(std::string_view key, bool unchanged) {
  if (kept_.empty()) return false;
  const auto fields = splitText(kept_, '\t');
  // No kept field has this key, so the member is written in the usual way.
  if (std::ranges::none_of(fields, [&](std::string_view field) { return keyOf(field) == key; })) return false;
  if (!unchanged) changed_.emplace_back(key);
  return unchanged;
}

std::string KeptFields::rest() const {
  if (changed_.empty()) return std::string(kept_);
  std::string out;
  for (const auto field : splitText(kept_, '\t'))
    if (std::ranges::find(changed_, keyOf(field)) == changed_.end()) keepField(out, field);
  return out;
}

std::vector<std::string_view> splitText(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const auto end = text.find(separator, start);
    // When end is npos, end - start wraps, but substr clamps it to the rest of the text. So "a",
    // TAB, TAB, "b" gives "a", "", "b", and an empty text gives one empty part.
    parts.push_back(text.substr(start, end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

}  // namespace platform::detail
