// The "@TYV_SET" setting text: elements of "@TYV_SET", the keyword's length as
// three decimal digits, the keyword, the value's length as three digits and
// the value, run together with no separator and no terminator.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace devsim {

struct TyvElement {
  std::string keyword;
  std::string value;
  bool operator==(const TyvElement&) const = default;
};

struct TyvParse {
  std::vector<TyvElement> elements;  // the complete elements, in order
  std::size_t complete = 0;          // bytes taken by them; the rest is an unfinished element
  std::string error;                 // not empty: the text is malformed at `complete`
};

// Splits `text` into elements. A text that ends inside an element is not an
// error here (a USB text may continue in the next request); the caller that
// holds a whole text checks `complete == text.size()`.
TyvParse parseTyvText(std::string_view text);

// One element in the wire form; empty when a length exceeds 999 bytes.
std::string tyvElement(std::string_view keyword, std::string_view value);

}  // namespace devsim
