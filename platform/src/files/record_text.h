// The machine state's text records: one record a line, fields separated by
// TAB, each value with '\', TAB, CR and LF escaped as "\\", "\t", "\r", "\n".
#pragma once

#include <charconv>
#include <string>
#include <string_view>
#include <vector>

namespace platform::detail {

std::string escapeField(std::string_view text);
std::string unescapeField(std::string_view text);
// Keeps a field a reader cannot read, as stored, for its record's rewrite:
// appends TAB and `field` to `kept` (nothing for an empty field). That is a
// field of a key this version does not know, or of a key it knows whose
// value it cannot read (a form a newer version writes, or damage), which the
// reader leaves at what such a text reads as (KeptFields).
void keepField(std::string& kept, std::string_view field);
// Every part between separators, empty ones included.
std::vector<std::string_view> splitText(std::string_view text, char separator);

// Reads `text` whole as a decimal number into `number`; false, `number` left
// as it was, for any other text.
template <class Number>
bool readNumber(std::string_view text, Number& number) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return false;
  number = value;
  return true;
}

// A record's kept fields (keepField) as its writer puts them back. A known
// field kept because its value could not be read is written as stored while
// the program has not changed its member, which still holds what the reader
// gave it; once changed, the member's value is written and the kept text
// dropped. (A program that sets the very value the text read as cannot be
// told from one that left it: the text stays.)
class KeptFields {
 public:
  explicit KeptFields(std::string_view kept) : kept_(kept) {}
  // Whether the known field `key` goes out as stored (rest()) rather than
  // from its member: a text of it is kept and `unchanged` holds.
  bool asStored(std::string_view key, bool unchanged);
  // The kept fields, each after a TAB, but those of known keys whose member
  // changed.
  std::string rest() const;

 private:
  std::string_view kept_;
  std::vector<std::string> changed_;
};

}  // namespace platform::detail
