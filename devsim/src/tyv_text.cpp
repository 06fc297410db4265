/*
 * Parses and builds the text of SET requests: a run of elements, each the marker, a three-digit
 * keyword length, the keyword, a three-digit value length and the value. parseTyvText stops
 * without an error at an element cut short by the end of the text, and complete tells how far the
 * whole elements reach, so a caller can keep the rest for its next read.
 */
#include <devsim/tyv_text.h>

#include <cstdio>

namespace devsim {
namespace {

constexpr std::string_view kMarker = "@TYV_SET";

// Three decimal digits at `at`; -1 when they are not digits, -2 when the
// text ends first.
int readCount(std::string_view text, std::size_t at) {
  if (at + 3 > text.size()) return -2;
  int count = 0;
  for (std::size_t i = at; i < at + 3; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    count = count * 10 + (text[i] - '0');
  }
  return count;
}

}  // namespace

TyvParse parseTyvText(std::string_view text) {
  TyvParse result;
  std::size_t at = 0;
  while (at < text.size()) {
    // A partial marker at the end may still be completed by a later request.
    std::string_view rest = text.substr(at);
    if (rest.size() < kMarker.size()) {
      // A text that ends in the start of a marker, such as "@TYV", is an unfinished element, not
      // an error.
      if (kMarker.substr(0, rest.size()) != rest) result.error = "no \"@TYV_SET\" marker";
      return result;
    }
    if (rest.substr(0, kMarker.size()) != kMarker) {
      result.error = "no \"@TYV_SET\" marker";
      return result;
    }
    std::size_t pos = at + kMarker.size();
    int keywordLength = readCount(text, pos);
    if (keywordLength == -2) return result;
    // A zero keyword length is an error, while a zero value length below is accepted.
    if (keywordLength <= 0) {
      result.error = keywordLength == 0 ? "empty keyword" : "keyword length is not three digits";
      return result;
    }
    pos += 3;
    if (pos + static_cast<std::size_t>(keywordLength) > text.size()) return result;
    std::string keyword(text.substr(pos, static_cast<std::size_t>(keywordLength)));
    pos += static_cast<std::size_t>(keywordLength);
    int valueLength = readCount(text, pos);
    if (valueLength == -2) return result;
    if (valueLength < 0) {
      result.error = "value length of " + keyword + " is not three digits";
      return result;
    }
    pos += 3;
    if (pos + static_cast<std::size_t>(valueLength) > text.size()) return result;
    result.elements.push_back(
        {std::move(keyword), std::string(text.substr(pos, static_cast<std::size_t>(valueLength)))});
    at = pos + static_cast<std::size_t>(valueLength);
    result.complete = at;
  }
  return result;
}

std::string tyvElement(std::string_view keyword, std::string_view value) {
  // Lengths above 999 do not fit three digits, so such an element comes back empty; COPIES and 2
  // give "@TYV_SET006COPIES0012".
  if (keyword.size() > 999 || value.size() > 999) return {};
  char counts[2][8];
  std::snprintf(counts[0], sizeof counts[0], "%03zu", keyword.size());
  std::snprintf(counts[1], sizeof counts[1], "%03zu", value.size());
  std::string element(kMarker);
  element.append(counts[0]).append(keyword).append(counts[1]).append(value);
  return element;
}

}  // namespace devsim
