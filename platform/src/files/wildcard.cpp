#include "wildcard.h"

#include "nocase.h"

#include <string>

namespace platform::detail {
namespace {

// Both texts folded already.
bool matches(std::wstring_view pattern, std::wstring_view name) {
  constexpr std::size_t kNone = std::wstring_view::npos;
  std::size_t p = 0, n = 0;
  std::size_t star = kNone, resumeAt = 0;  // the last '*' and where its run would end next
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == L'*') {  // before a literal compare: a name may hold '*'
      star = p++;
      resumeAt = n;
    } else if (p < pattern.size() && (pattern[p] == L'?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (star != kNone) {
      p = star + 1;  // the '*' takes one character more
      n = ++resumeAt;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == L'*') ++p;
  return p == pattern.size();
}

}  // namespace

bool matchesWildcard(std::wstring_view pattern, std::wstring_view name) {
  const std::wstring foldedPattern = foldCase(pattern);
  const std::wstring foldedName = foldCase(name);
  if (matches(foldedPattern, foldedName)) return true;
  return foldedPattern.ends_with(L".*") &&
         matches(std::wstring_view(foldedPattern).substr(0, foldedPattern.size() - 2), foldedName);
}

}  // namespace platform::detail
