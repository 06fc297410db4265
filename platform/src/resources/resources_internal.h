// Shared by the resource sources: the registry lookup and byte helpers.
#pragma once

#include <platform/resources.h>
#include <win/resources.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace platform::res {

using Entry = ResourceTable::Entry;

// FindResourceW's choice among the languages a resource exists in; with
// `language` not neutral, that language only.
const Entry* findEntry(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language);

// Wide text to and from UTF-16 code units (wchar_t is 32 bits here).
std::u16string toUtf16(std::wstring_view text);
std::wstring fromUtf16(std::u16string_view text);

// Little-endian writing and bounds-checked reading of resource bytes.
class Writer {
 public:
  void word(WORD v) { bytes(&v, 2); }
  void dword(DWORD v) { bytes(&v, 4); }
  void byte(BYTE v) { out.push_back(v); }
  void bytes(const void* data, size_t size) {
    auto* p = static_cast<const BYTE*>(data);
    out.insert(out.end(), p, p + size);
  }
  void text(std::wstring_view s) {  // UTF-16, terminated
    for (char16_t c : toUtf16(s)) word(c);
    word(0);
  }
  void align(size_t to) {
    while (out.size() % to) out.push_back(0);
  }
  std::vector<BYTE> out;
};

class Reader {
 public:
  Reader(const BYTE* data, size_t size) : data_(data), size_(size) {}
  bool ok() const { return ok_; }
  size_t offset() const { return pos_; }
  bool has(size_t n) {
    if (pos_ + n > size_) ok_ = false;
    return ok_;
  }
  WORD word() {
    WORD v = 0;
    if (has(2)) std::memcpy(&v, data_ + pos_, 2), pos_ += 2;
    return v;
  }
  DWORD dword() {
    DWORD v = 0;
    if (has(4)) std::memcpy(&v, data_ + pos_, 4), pos_ += 4;
    return v;
  }
  BYTE byte() { return has(1) ? data_[pos_++] : 0; }
  std::wstring text() {  // UTF-16 up to its terminator
    std::u16string s;
    for (WORD c = word(); ok_ && c; c = word()) s += static_cast<char16_t>(c);
    return fromUtf16(s);
  }
  std::string bytes(size_t n) {
    if (!has(n)) return {};
    std::string s(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += n;
    return s;
  }
  void align(size_t to) {
    while (pos_ % to && pos_ < size_) ++pos_;
  }

 private:
  const BYTE* data_;
  size_t size_;
  size_t pos_ = 0;
  bool ok_ = true;
};

}  // namespace platform::res
