/*
 * Implements CString over a std::wstring text_, taking the framework's int positions and counts
 * and clipping them into range, so negative values act as zero and oversized ones as whatever
 * remains. Null wchar_t and char pointers count as empty text, and ANSI input is widened with
 * platform::fromAnsi. GetAt and SetAt throw std::out_of_range on a bad index, while Find and
 * Tokenize report one as -1. GetBuffer and GetBufferSetLength hand out text_'s own storage, and
 * after the caller writes into it, ReleaseBuffer sets the length.
 */
#include "text_internal.h"

#include <platform/text.h>
#include <win/cstring.h>
#include <win/text.h>

#include <algorithm>
#include <cwchar>
#include <stdexcept>

namespace {

std::wstring_view viewOf(const wchar_t* text) { return text ? std::wstring_view(text) : std::wstring_view(); }

// Clips a framework position or count into [0, limit].
std::size_t clip(int value, std::size_t limit) {
  return value <= 0 ? 0 : std::min(static_cast<std::size_t>(value), limit);
}

// Turns a negative length or repeat count into zero instead of a huge size_t.
std::size_t nonNegative(int count) { return count <= 0 ? 0 : static_cast<std::size_t>(count); }

}  // namespace

CString::CString(const wchar_t* text) : text_(viewOf(text)) {}
CString::CString(const wchar_t* text, int length) : text_(text ? std::wstring_view(text, nonNegative(length)) : L"") {}
CString::CString(const char* ansi) : text_(ansi ? platform::fromAnsi(ansi) : L"") {}
CString::CString(const char* ansi, int length)
    : text_(ansi ? platform::fromAnsi(std::string_view(ansi, nonNegative(length))) : L"") {}
CString::CString(wchar_t c, int repeat) : text_(nonNegative(repeat), c) {}
CString::CString(std::wstring_view text) : text_(text) {}
CString::CString(const std::wstring& text) : text_(text) {}

CString& CString::operator=(const wchar_t* text) {
  text_ = viewOf(text);
  return *this;
}
CString& CString::operator=(const char* ansi) { return *this = CString(ansi); }
CString& CString::operator=(wchar_t c) {
  text_.assign(1, c);
  return *this;
}

wchar_t CString::GetAt(int index) const {
  // index == GetLength() is rejected too, so the terminator is never reached here.
  if (index < 0 || index >= GetLength()) throw std::out_of_range("CString index");
  return text_[static_cast<std::size_t>(index)];
}

void CString::SetAt(int index, wchar_t c) {
  if (index < 0 || index >= GetLength()) throw std::out_of_range("CString index");
  text_[static_cast<std::size_t>(index)] = c;
}

CString& CString::operator+=(const CString& text) {
  text_ += text.text_;
  return *this;
}
CString& CString::operator+=(const wchar_t* text) {
  text_ += viewOf(text);
  return *this;
}
CString& CString::operator+=(wchar_t c) {
  text_ += c;
  return *this;
}

// Each operator+ builds a new CString from its left operand and appends the right one, leaving
// both operands untouched.
CString operator+(const CString& a, const CString& b) { return CString(a) += b; }
CString operator+(const CString& a, const wchar_t* b) { return CString(a) += b; }
CString operator+(const wchar_t* a, const CString& b) { return CString(a) += b; }
CString operator+(const CString& a, wchar_t b) { return CString(a) += b; }
CString operator+(wchar_t a, const CString& b) { return CString(a) += b; }

int CString::Compare(const wchar_t* other) const { return lstrcmpW(text_.c_str(), other); }

int CString::CompareNoCase(const wchar_t* other) const {
  // Only ASCII folding through compareAsciiNoCase, unlike the unicodeUpper fold that lstrcmpiW
  // uses.
  return platform::text::compareAsciiNoCase(text_.c_str(), other ? other : L"");
}

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int count) const {
  std::size_t start = clip(first, text_.size());
  // Example: "hello".Mid(3, 10) starts at 3 and clips the count to the 2 characters left, giving
  // "lo".
  return CString(std::wstring_view(text_).substr(start, clip(count, text_.size() - start)));
}

CString CString::Left(int count) const { return Mid(0, count); }

CString CString::Right(int count) const {
  std::size_t n = clip(count, text_.size());
  // Example: "hello".Right(2) starts at 5 - 2 = 3, giving "lo"; a negative count gives empty text.
  return CString(std::wstring_view(text_).substr(text_.size() - n));
}

CString CString::SpanIncluding(const wchar_t* set) const {
  // npos (every character is in the set) is clamped to the length, keeping the whole text; an
  // empty or null set stops at the first character and gives empty text.
  return Left(static_cast<int>(std::min(text_.find_first_not_of(viewOf(set)), text_.size())));
}

CString CString::SpanExcluding(const wchar_t* set) const {
  return Left(static_cast<int>(std::min(text_.find_first_of(viewOf(set)), text_.size())));
}

// Returns the next run of non-delimiters from start and moves start past the delimiter that ended
// it, or to -1 once none remains. For "a,b" with ",": start 0 gives "a" and start 2, then "b" and
// start 4, then empty text and -1.
CString CString::Tokenize(const wchar_t* delimiters, int& start) const {
  if (start < 0 || start > GetLength()) {
    start = -1;
    return {};
  }
  std::wstring_view set = viewOf(delimiters);
  std::size_t from = text_.find_first_not_of(set, static_cast<std::size_t>(start));
  if (from == std::wstring::npos) {
    start = -1;
    return {};
  }
  std::size_t to = std::min(text_.find_first_of(set, from), text_.size());
  // With no delimiters the rest is one token; the next call then ends.
  start = static_cast<int>(to) + 1;
  return CString(std::wstring_view(text_).substr(from, to - from));
}

namespace {
int positionOf(std::size_t found) { return found == std::wstring::npos ? -1 : static_cast<int>(found); }
}  // namespace

int CString::Find(wchar_t c, int start) const {
  if (start < 0 || start >= GetLength()) return -1;
  return positionOf(text_.find(c, static_cast<std::size_t>(start)));
}

int CString::Find(const wchar_t* sub, int start) const {
  // start may equal the length here, so "abc".Find(L"", 3) returns 3.
  if (start < 0 || start > GetLength()) return -1;
  return positionOf(text_.find(viewOf(sub), static_cast<std::size_t>(start)));
}

int CString::ReverseFind(wchar_t c) const { return positionOf(text_.rfind(c)); }

int CString::FindOneOf(const wchar_t* set) const {
  std::wstring_view chars = viewOf(set);
  return chars.empty() ? -1 : positionOf(text_.find_first_of(chars));
}

int CString::Replace(wchar_t oldChar, wchar_t newChar) {
  int count = 0;
  for (wchar_t& c : text_) {
    if (c == oldChar) {
      c = newChar;
      ++count;
    }
  }
  return count;
}

int CString::Replace(const wchar_t* oldText, const wchar_t* newText) {
  std::wstring_view from = viewOf(oldText), to = viewOf(newText);
  // An empty pattern would match everywhere, so it counts 0 and changes nothing.
  if (from.empty()) return 0;
  int count = 0;
  std::wstring result;
  std::size_t pos = 0;
  // Matches are taken left to right without overlap: replacing "aa" with "b" in "aaa" gives "ba"
  // and a count of 1.
  for (std::size_t hit; (hit = text_.find(from, pos)) != std::wstring::npos; pos = hit + from.size()) {
    result.append(text_, pos, hit - pos).append(to);
    ++count;
  }
  if (count) text_ = result.append(text_, pos);
  return count;
}

int CString::Remove(wchar_t c) { return static_cast<int>(std::erase(text_, c)); }

int CString::Insert(int index, wchar_t c) { return Insert(index, std::wstring(1, c).c_str()); }

int CString::Insert(int index, const wchar_t* text) {
  // A negative index inserts at the front and one past the end appends; the new length is
  // returned.
  text_.insert(clip(index, text_.size()), viewOf(text));
  return GetLength();
}

int CString::Delete(int index, int count) {
  // An index at or past the length deletes nothing; a negative one is clipped to 0.
  if (index < GetLength()) {
    std::size_t start = clip(index, text_.size());
    text_.erase(start, clip(count, text_.size() - start));
  }
  return GetLength();
}

namespace {

enum class Ends { Left, Right, Both };

// Erases matches at the right end through the reverse iterator's base(), then at the left end; if
// every character matches, the right pass already empties the text.
template <class Matches>
void trimEnds(std::wstring& text, Ends ends, Matches matches) {
  if (ends != Ends::Left) text.erase(std::find_if_not(text.rbegin(), text.rend(), matches).base(), text.end());
  if (ends != Ends::Right) text.erase(text.begin(), std::find_if_not(text.begin(), text.end(), matches));
}

auto isChar(wchar_t c) {
  return [c](wchar_t x) { return x == c; };
}

auto inSet(const wchar_t* set) {
  // A null set gives an empty view, which trims nothing.
  return [chars = viewOf(set)](wchar_t c) { return chars.find(c) != std::wstring_view::npos; };
}

using platform::text::isSpace;

}  // namespace

CString& CString::Trim() {
  trimEnds(text_, Ends::Both, isSpace);
  return *this;
}
CString& CString::Trim(wchar_t c) {
  trimEnds(text_, Ends::Both, isChar(c));
  return *this;
}
CString& CString::Trim(const wchar_t* set) {
  trimEnds(text_, Ends::Both, inSet(set));
  return *this;
}
CString& CString::TrimLeft() {
  trimEnds(text_, Ends::Left, isSpace);
  return *this;
}
CString& CString::TrimLeft(wchar_t c) {
  trimEnds(text_, Ends::Left, isChar(c));
  return *this;
}
CString& CString::TrimLeft(const wchar_t* set) {
  trimEnds(text_, Ends::Left, inSet(set));
  return *this;
}
CString& CString::TrimRight() {
  trimEnds(text_, Ends::Right, isSpace);
  return *this;
}
CString& CString::TrimRight(wchar_t c) {
  trimEnds(text_, Ends::Right, isChar(c));
  return *this;
}
CString& CString::TrimRight(const wchar_t* set) {
  trimEnds(text_, Ends::Right, inSet(set));
  return *this;
}

CString& CString::MakeUpper() {
  std::transform(text_.begin(), text_.end(), text_.begin(), platform::text::asciiUpper);
  return *this;
}
CString& CString::MakeLower() {
  std::transform(text_.begin(), text_.end(), text_.begin(), platform::text::asciiLower);
  return *this;
}
CString& CString::MakeReverse() {
  std::reverse(text_.begin(), text_.end());
  return *this;
}

// The pointer is text_'s storage; a later change that grows the text can move it.
LPWSTR CString::GetBuffer() { return text_.data(); }

LPWSTR CString::GetBuffer(int minLength) {
  // Pads with L'\0' only when minLength exceeds the length; a shorter request keeps the text as it
  // is.
  if (minLength > GetLength()) text_.resize(static_cast<std::size_t>(minLength), L'\0');
  return text_.data();
}

LPWSTR CString::GetBufferSetLength(int length) {
  text_.resize(nonNegative(length), L'\0');
  return text_.data();
}

void CString::ReleaseBuffer(int newLength) {
  // A negative newLength measures up to the first L'\0' written into the buffer; otherwise it is
  // clipped to the current size, so the text can shrink here but never grow.
  std::size_t length = newLength < 0 ? std::wcslen(text_.c_str()) : clip(newLength, text_.size());
  text_.resize(length);
}
