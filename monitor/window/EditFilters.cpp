/*
 * Each filter decides from the typed character. The length rules also look at the text the edit
 * would hold, which remaining() and candidate() build from the text and the selection.
 */
#include "EditFilters.h"

#include <algorithm>

namespace {

bool isDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }
bool isLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }
bool isHexDigit(wchar_t c) { return isDigit(c) || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F'); }
bool isOneOf(wchar_t c, std::wstring_view set) { return set.find(c) != std::wstring_view::npos; }

constexpr std::size_t kShortFieldLimit = 7;

}  // namespace

std::wstring EditKey::remaining() const {
  const auto size = static_cast<int>(text.size());
  // The selection may run either way and is clamped to the text: "1234" with selStart 3 and selEnd
  // 1 leaves "14".
  const int first = std::clamp(std::min(selStart, selEnd), 0, size);
  const int last = std::clamp(std::max(selStart, selEnd), 0, size);
  std::wstring rest(text.substr(0, first));
  rest += text.substr(last);
  return rest;
}

std::wstring EditKey::candidate() const {
  std::wstring next = remaining();
  const int at = std::clamp(std::min(selStart, selEnd), 0, static_cast<int>(next.size()));
  // The character goes where the selection began: "14" with the caret at 1 and '5' gives "154".
  next.insert(next.begin() + at, ch);
  return next;
}

bool LimitEditAccepts(int mode, const EditKey& key) {
  const wchar_t c = key.ch;
  if (c == kBackspace) return true;
  switch (mode) {
    case 0:
      // The limit counts the text left after the selection, so a field holding 7 characters takes
      // no more unless some are selected.
      return (isDigit(c) || c == L'.') && key.remaining().size() < kShortFieldLimit;
    case 2:
      return isDigit(c) && key.remaining().size() < kShortFieldLimit;
    case 4:
      return c >= 0x20 && c <= 0x7E;
    case 6:
      return isDigit(c);
    case 7:
      return isDigit(c) || isLetter(c);
    case 8:
      return isHexDigit(c) || isOneOf(c, L":%");
    case 9:
      return isDigit(c) || isLetter(c) || isOneOf(c, L"-_.:");
    case 10:
      return isDigit(c) || isLetter(c) || isOneOf(c, L"-_.");
    case 11:
      return isHexDigit(c) || isOneOf(c, L":.%");
    default:
      return false;
  }
}

bool AdjustEditAccepts(const EditKey& key) {
  const wchar_t c = key.ch;
  if (c == kBackspace) return true;
  if (!isDigit(c) && c != L'-') return false;
  const std::wstring rest = key.remaining();
  if (rest.size() >= 3) return false;
  const std::wstring next = key.candidate();
  const auto dash = next.find(L'-');
  if (next == L"-") return true;
  // After a leading '-', a digit may join, but '-' only when the text had none. Typing '-' before
  // "12" gives "-12", while "-1" refuses a second '-'.
  if (dash == 0 && next.size() > 1 && (isDigit(c) || rest.find(L'-') == std::wstring::npos)) return true;
  return dash == std::wstring::npos && next.size() <= 2;
}

bool PitchEditAccepts(const EditKey& key) {
  const wchar_t c = key.ch;
  if (c == kBackspace) return true;
  if (!isDigit(c) && c != L'.') return false;
  if (key.remaining().size() >= 5) return false;
  const std::wstring next = key.candidate();
  const auto point = next.find(L'.');
  // At most two characters may follow the first point: "12.3" takes '4', giving "12.34".
  if (point != std::wstring::npos) return next.size() <= point + 3;
  return next.size() <= 2;
}
