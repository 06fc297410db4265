// An INI file kept as the bytes it is stored in, with an index of its
// sections by name, and of a large section's keys once one is asked for.
// Names and values are decoded only when asked for, and a write is a splice
// of the stored bytes, so that every other line keeps its bytes.
#pragma once

#include "name_index.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform::detail {

class ParsedIni {
 public:
  // A stretch of the text in units: bytes of an ANSI file, 16-bit units after
  // the byte-order mark of a UTF-16LE one.
  struct Span {
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
  };
  // A key line ("key=value", or a bare "key" with an empty value): its
  // trimmed key and value (quotes kept).
  struct Entry {
    Span key;
    Span value;
  };
  // One change of the stored bytes: [begin, end) replaced by `bytes`.
  struct Splice {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::string bytes;
  };

  // `bytes` is the whole file (empty for a missing one), at most 4 GB.
  explicit ParsedIni(std::string bytes);

  // The first section of that name, case aside, as the file would store the
  // name (a character an ANSI file cannot hold is '?'); its index.
  std::optional<std::size_t> find(std::wstring_view name) const;
  std::size_t sectionCount() const { return sections_.size(); }
  // Whether section `index` is the first of its name.
  bool isFirst(std::size_t index) const { return first_[index]; }
  std::wstring sectionName(std::size_t index) const;
  // Calls `take` with each key line of section `index`, in order, until it
  // returns false.
  template <class Take>
  void forEachEntry(std::size_t index, Take take) const;
  // The key line of that name in section `index` (the first, case aside, as
  // the file would store the name): through an index of the section's keys,
  // made when first asked for, in a section larger than kSearchedUnits.
  std::optional<Entry> findEntry(std::size_t index, std::wstring_view key) const;
  std::wstring decode(Span span) const;

  // The splice that sets (value), deletes (value null) a key, or deletes a
  // section (key null); none when nothing changes.
  std::optional<Splice> edit(std::wstring_view section, const wchar_t* key, const wchar_t* value) const;
  // The splice that makes `lines` (each ending in "\r\n") the whole body of
  // the section, added at the end when missing.
  Splice replaceBody(std::wstring_view section, std::wstring_view lines) const;

  const std::string& bytes() const { return bytes_; }
  // The memory this object holds, or may hold once its sections' keys are
  // indexed.
  std::size_t memoryBytes() const;

  // A section's keys up to this many units are searched, in about a
  // microsecond; a larger section's are indexed.
  static constexpr std::uint32_t kSearchedUnits = 1024;

 private:
  struct Line {
    Span text;           // without its line end
    std::uint32_t next;  // where the next line begins
  };
  std::uint32_t unitAt(std::uint32_t i) const;
  std::size_t byteOf(std::uint32_t unit) const;
  Line lineAt(std::uint32_t begin) const;
  std::uint32_t bodyBegin(std::size_t index) const;
  std::uint32_t bodyEnd(std::size_t index) const;
  Span trim(Span span) const;
  std::optional<Span> sectionOf(Span line) const;
  std::optional<Entry> entryOf(Span line) const;
  // The line of the key of that name in section `index`, and its parts, by a
  // search of its lines (the splice of a write, which is linear anyway).
  std::optional<std::pair<Line, Entry>> keyLine(std::size_t index, std::wstring_view key) const;
  // The index of the keys of section `index`, made when first asked for.
  const NameIndex& keysOf(std::size_t index) const;
  // What decodes the name of an item of the section index (a section's
  // index), and of a key index (the offset of a key line).
  auto sectionNames() const;
  auto keyNames() const;
  void decodeInto(Span span, std::wstring& out) const;
  // Whether the text of `span` may be `name`, case aside: by its length.
  bool mayBe(Span span, std::wstring_view name) const;
  std::string encode(std::wstring_view text) const;
  // The name as this file would store it and read it back.
  std::wstring asStored(std::wstring_view name) const;
  Splice insert(std::uint32_t at, std::wstring_view lines) const;

  std::string bytes_;
  bool utf16_ = false;
  std::uint32_t size_ = 0;               // in units
  std::vector<std::uint32_t> sections_;  // where each section's header line begins
  NameIndex sectionIndex_;               // by section index
  std::vector<bool> first_;              // whether each section is the first of its name
  // The memory the key indexes of the sections larger than kSearchedUnits
  // may take, counted from their key lines when parsed.
  std::size_t keyIndexBound_ = 0;
  mutable std::mutex keysMutex_;
  mutable std::unordered_map<std::uint32_t, NameIndex> keyIndexes_;  // by section index; key lines by offset
};

template <class Take>
void ParsedIni::forEachEntry(std::size_t index, Take take) const {
  for (std::uint32_t at = bodyBegin(index), end = bodyEnd(index); at < end;) {
    const Line line = lineAt(at);
    if (const auto entry = entryOf(line.text); entry && !take(*entry)) return;
    at = line.next;
  }
}

}  // namespace platform::detail
