// The machine state's text records: one record a line, fields separated by
// TAB, each value with '\', TAB, CR and LF escaped as "\\", "\t", "\r", "\n".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::detail {

std::string escapeField(std::string_view text);
std::string unescapeField(std::string_view text);
// Keeps a field a reader does not know, as stored, for its record's rewrite:
// appends TAB and `field` to `kept` (nothing for an empty field).
void keepField(std::string& kept, std::string_view field);
// Every part between separators, empty ones included.
std::vector<std::string_view> splitText(std::string_view text, char separator);

}  // namespace platform::detail
