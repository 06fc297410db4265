/*
 * Holds an INI file as its raw bytes and reads them in units: single bytes for ANSI, or 16-bit
 * little-endian units after a byte-order mark. The constructor scans the lines once. It records
 * where each section header begins, counts each section's key lines and builds a name index of the
 * sections. A key index for a large section is built only when first asked for, under a mutex.
 * Names are compared after a round trip through the file's encoding and without regard to case.
 * Writes never touch bytes_: edit, replaceBody and insert return a Splice, which is a byte range
 * and its replacement encoded like the file, for the caller to apply.
 */
#include "parsed_ini.h"

#include "../files/nocase.h"
#include "../text/text_internal.h"

#include <platform/text.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace platform::detail {
namespace {

// The two bytes a UTF-16LE file begins with. unitAt skips them (its offset starts at 2), and the
// constructor counts units only after them.
constexpr std::string_view kUtf16Mark = "\xFF\xFE";

// Works on units, so a UTF-16 unit above 0xFF is never blank; a stray '\r' inside a line is
// trimmed like a space.
bool isBlank(std::uint32_t unit) { return unit == ' ' || unit == '\t' || unit == '\r'; }

// Trims names given by callers with the same blank set as trim, so "  Name\t" is looked up as
// "Name"; an all-blank name becomes empty.
std::wstring_view trimmed(std::wstring_view text) {
  const auto first = text.find_first_not_of(L" \t\r");
  if (first == std::wstring_view::npos) return {};
  // The length is last - first + 1: for " ab ", first is 1 and last is 2, which gives substr(1,
  // 2), that is "ab".
  return text.substr(first, text.find_last_not_of(L" \t\r") - first + 1);
}

bool isHighSurrogate(std::uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(std::uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

// Decodes item `section` (an index into sections_) for NameIndex. The dereference relies on every
// recorded offset beginning a header line. The lambda captures this, so it must not outlive the
// object.
auto ParsedIni::sectionNames() const {
  return [this](std::uint32_t section, std::wstring& out) {
    decodeInto(*sectionOf(lineAt(sections_[section]).text), out);
  };
}

// Items here are offsets of key lines, as keysOf collects them, so entryOf always yields a value.
auto ParsedIni::keyNames() const {
  return [this](std::uint32_t line, std::wstring& out) { decodeInto(entryOf(lineAt(line).text)->key, out); };
}

ParsedIni::ParsedIni(std::string bytes) : bytes_(std::move(bytes)) {
  utf16_ = bytes_.starts_with(kUtf16Mark);
  // A lone last byte of a UTF-16 file is a unit of its own (read as U+FFFD).
  size_ = static_cast<std::uint32_t>(utf16_ ? (bytes_.size() - 1) / 2 : bytes_.size());
  // One counter per section, kept parallel to sections_.
  std::vector<std::uint32_t> keyLines;  // of each section
  for (std::uint32_t at = 0; at < size_;) {
    const Line line = lineAt(at);
    if (sectionOf(line.text)) {
      sections_.push_back(at);
      keyLines.push_back(0);
    } else if (!sections_.empty() && entryOf(line.text)) {
      ++keyLines.back();
    }
    // next always moves past the current line, or reaches size_ on the last one, so the loop ends.
    at = line.next;
  }
  // memoryBytes counts the capacity, so the slack is freed.
  sections_.shrink_to_fit();
  // With no sections, no index is built, first_ stays empty and keyIndexBound_ stays 0.
  if (sections_.empty()) return;
  // A key index's node in its map: the links, the section and the
  // allocator's head on its two blocks.
  constexpr std::size_t kKeyIndexNode = 2 * sizeof(void*) + sizeof(std::uint32_t) + 2 * 2 * sizeof(void*);
  // Only sections whose body is over kSearchedUnits ever get a key index (see findEntry), so only
  // those add to the bound: a node plus NameIndex::memoryBound for their counted key lines.
  for (std::size_t i = 0; i < sections_.size(); ++i)
    if (bodyEnd(i) - bodyBegin(i) > kSearchedUnits)
      keyIndexBound_ += kKeyIndexNode + NameIndex::memoryBound(keyLines[i]);
  std::vector<std::uint32_t> items(sections_.size());
  for (std::uint32_t i = 0; i < items.size(); ++i) items[i] = i;
  // Items are the section indexes 0..n-1. first_ is handed to build and is read later by isFirst.
  sectionIndex_.build(items, sectionNames(), &first_);
}

// Precondition: i < size_. In a UTF-16 file, unit i is the byte pair at 2 + 2i. In a 7-byte file,
// size_ is 3 and unit 2 would need bytes 6 and 7; byte 7 is missing, so the unit reads as 0xFFFD.
std::uint32_t ParsedIni::unitAt(std::uint32_t i) const {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes_.data());
  if (!utf16_) return data[i];
  const std::size_t at = 2 + 2 * std::size_t{i};
  return at + 1 < bytes_.size() ? data[at] | (data[at + 1] << 8) : 0xFFFD;
}

std::size_t ParsedIni::byteOf(std::uint32_t unit) const {
  // Clamped so that the end of a file with an odd last byte maps to the file's end: with 7 bytes,
  // unit 3 gives min(8, 7) = 7.
  return utf16_ ? std::min(2 + 2 * std::size_t{unit}, bytes_.size()) : unit;
}

ParsedIni::Line ParsedIni::lineAt(std::uint32_t begin) const {
  std::uint32_t end = size_;
  if (!utf16_) {
    // memchr serves ANSI files; UTF-16 units must be compared one by one.
    if (const void* found = std::memchr(bytes_.data() + begin, '\n', size_ - begin))
      end = static_cast<std::uint32_t>(static_cast<const char*>(found) - bytes_.data());
  } else {
    for (std::uint32_t i = begin; i < size_; ++i)
      if (unitAt(i) == '\n') {
        end = i;
        break;
      }
  }
  // The last line of a file without a final '\n' gets next = size_.
  const std::uint32_t next = end < size_ ? end + 1 : size_;
  // Drops one '\r' before the line end, so "a\r\n" at 0 gives text [0, 1) and next 3. A '\r'
  // ending the file is dropped too.
  if (end > begin && unitAt(end - 1) == '\r') --end;
  return {{begin, end}, next};
}

// The body begins on the line after the header.
std::uint32_t ParsedIni::bodyBegin(std::size_t index) const { return lineAt(sections_[index]).next; }

std::uint32_t ParsedIni::bodyEnd(std::size_t index) const {
  // The body runs up to the next header or to the end of the file, and includes blank and comment
  // lines.
  return index + 1 < sections_.size() ? sections_[index + 1] : size_;
}

ParsedIni::Span ParsedIni::trim(Span span) const {
  while (span.begin < span.end && isBlank(unitAt(span.begin))) ++span.begin;
  while (span.end > span.begin && isBlank(unitAt(span.end - 1))) --span.end;
  return span;
}

// The name runs from after '[' up to the first ']', or to the line's end when there is none, and
// is then trimmed. Any text after ']' is ignored: "[ A ] x" gives "A", and "[" gives an empty name
// that is still a section.
std::optional<ParsedIni::Span> ParsedIni::sectionOf(Span line) const {
  line = trim(line);
  if (line.begin == line.end || unitAt(line.begin) != '[') return std::nullopt;
  Span name{line.begin + 1, line.begin + 1};
  while (name.end < line.end && unitAt(name.end) != ']') ++name.end;
  return trim(name);
}

std::optional<ParsedIni::Entry> ParsedIni::entryOf(Span line) const {
  line = trim(line);
  if (line.begin == line.end) return std::nullopt;
  // Because a '[' line is always taken as a header by sectionOf, header lines never count as
  // entries.
  if (const auto first = unitAt(line.begin); first == ';' || first == '[') return std::nullopt;
  std::uint32_t equals = line.begin;
  while (equals < line.end && unitAt(equals) != '=') ++equals;
  // With no '=', the whole trimmed line is the key and the value is an empty span at its end.
  if (equals == line.end) return Entry{line, {line.end, line.end}};
  // Splits at the first '=': "a=b=c" gives key "a" and value "b=c". The key may be empty, as in
  // "=x".
  return Entry{trim({line.begin, equals}), trim({equals + 1, line.end})};
}

void ParsedIni::decodeInto(Span span, std::wstring& out) const {
  out.clear();
  for (std::uint32_t i = span.begin; i < span.end; ++i) {
    const std::uint32_t unit = unitAt(i);
    if (!utf16_) {
      out += platform::text::ansiToWide(static_cast<unsigned char>(unit));
    } else if (isHighSurrogate(unit) && i + 1 < span.end && isLowSurrogate(unitAt(i + 1))) {
      // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      out += static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (unitAt(i + 1) - 0xDC00));
      ++i;
    } else {
      // A surrogate without its partner becomes U+FFFD.
      out += static_cast<wchar_t>(isHighSurrogate(unit) || isLowSurrogate(unit) ? 0xFFFD : unit);
    }
  }
}

bool ParsedIni::mayBe(Span span, std::wstring_view name) const {
  // A unit is one character, or half of one beyond the BMP in UTF-16.
  const std::size_t units = span.end - span.begin;
  // The length filter runs before any decoding. A 3-character name fits UTF-16 spans of 3 to 6
  // units, but only a span of exactly 3 bytes in an ANSI file, where each byte decodes to one
  // character.
  return utf16_ ? units >= name.size() && units <= 2 * name.size() : units == name.size();
}

std::wstring ParsedIni::decode(Span span) const {
  std::wstring text;
  decodeInto(span, text);
  return text;
}

std::string ParsedIni::encode(std::wstring_view text) const {
  // Text is encoded like the file, so that a splice fits in among its bytes.
  return utf16_ ? platform::toUtf16leBytes(text) : platform::toAnsi(text);
}

std::wstring ParsedIni::asStored(std::wstring_view name) const {
  // The round trip makes the name equal what decodeInto would yield for the bytes it is stored as.
  return utf16_ ? platform::fromUtf16le(platform::toUtf16le(name)) : platform::fromAnsi(platform::toAnsi(name));
}

std::optional<std::size_t> ParsedIni::find(std::wstring_view name) const {
  return sectionIndex_.find(asStored(trimmed(name)), sectionNames());
}

std::wstring ParsedIni::sectionName(std::size_t index) const {
  return decode(*sectionOf(lineAt(sections_[index]).text));
}

std::optional<std::pair<ParsedIni::Line, ParsedIni::Entry>> ParsedIni::keyLine(std::size_t index,
                                                                               std::wstring_view key) const {
  // The name is converted once; each key that passes mayBe is then decoded into the reused scratch
  // buffer.
  const std::wstring stored = asStored(trimmed(key));
  std::wstring scratch;
  for (std::uint32_t at = bodyBegin(index), end = bodyEnd(index); at < end;) {
    const Line line = lineAt(at);
    if (const auto entry = entryOf(line.text); entry && mayBe(entry->key, stored)) {
      decodeInto(entry->key, scratch);
      // The first match in file order wins; the Line is kept so that a write can splice the whole
      // line.
      if (equalsNoCase(scratch, stored)) return std::pair{line, *entry};
    }
    at = line.next;
  }
  return std::nullopt;
}

const NameIndex& ParsedIni::keysOf(std::size_t index) const {
  // The lock makes concurrent const callers build each index once. The returned reference stays
  // valid after unlocking, because unordered_map references survive rehashing and no entry is
  // erased here.
  std::lock_guard lock(keysMutex_);
  if (const auto found = keyIndexes_.find(static_cast<std::uint32_t>(index)); found != keyIndexes_.end())
    return found->second;
  std::vector<std::uint32_t> lines;
  for (std::uint32_t at = bodyBegin(index), end = bodyEnd(index); at < end;) {
    const Line line = lineAt(at);
    // Every key line is collected, duplicates included.
    if (entryOf(line.text)) lines.push_back(at);
    at = line.next;
  }
  NameIndex keys;
  keys.build(lines, keyNames());
  return keyIndexes_.emplace(static_cast<std::uint32_t>(index), std::move(keys)).first->second;
}

std::optional<ParsedIni::Entry> ParsedIni::findEntry(std::size_t index, std::wstring_view key) const {
  // The same test as the constructor's bound: a 1024-unit body is searched and a 1025-unit body is
  // indexed.
  if (bodyEnd(index) - bodyBegin(index) <= kSearchedUnits) {
    const auto found = keyLine(index, key);
    return found ? std::optional(found->second) : std::nullopt;
  }
  const auto line = keysOf(index).find(asStored(trimmed(key)), keyNames());
  // The index yields the key line's offset, which is parsed again into an Entry.
  return line ? entryOf(lineAt(*line).text) : std::nullopt;
}

ParsedIni::Splice ParsedIni::replaceBody(std::wstring_view section, std::wstring_view lines) const {
  const auto found = find(section);
  // A missing section is appended at the end of the file as a new header followed by the lines.
  if (!found) return insert(size_, L"[" + std::wstring(trimmed(section)) + L"]\r\n" + std::wstring(lines));
  // The splice starts at the body and its end is moved to the body's end, so the old body is
  // replaced and the header kept. If the header is the file's last line with no line end, insert
  // adds one first.
  Splice splice = insert(bodyBegin(*found), lines);
  splice.end = byteOf(bodyEnd(*found));
  return splice;
}

ParsedIni::Splice ParsedIni::insert(std::uint32_t at, std::wstring_view lines) const {
  Splice splice{byteOf(at), byteOf(at), {}};
  std::wstring text;
  // Appending to a file whose last line lacks '\n' first ends that line, so that the new lines
  // start on lines of their own.
  if (at == size_ && size_ > 0 && unitAt(size_ - 1) != '\n') {
    // The last line gets its line end. A lone last byte of a UTF-16 file is
    // written as the character it reads as, so that the new lines stay whole.
    if (utf16_ && bytes_.size() % 2) {
      // The splice starts one byte earlier and rewrites that odd byte as U+FFFD, which keeps the
      // new text aligned on 2-byte units.
      splice.begin = bytes_.size() - 1;
      text = L"\uFFFD";
    }
    text += L"\r\n";
  }
  splice.bytes = encode(text += lines);
  return splice;
}

std::optional<ParsedIni::Splice> ParsedIni::edit(std::wstring_view section, const wchar_t* key,
                                                 const wchar_t* value) const {
  const auto found = find(section);
  if (!key) {
    if (!found) return std::nullopt;
    // Deletes the header and the whole body of the first section of that name; later sections of
    // the same name stay.
    return Splice{byteOf(sections_[*found]), byteOf(bodyEnd(*found)), {}};
  }
  const auto line = found ? keyLine(*found, key) : std::nullopt;
  if (!value) {
    if (!line) return std::nullopt;
    // Runs to next, so the line's end goes too and no empty line is left.
    return Splice{byteOf(line->first.text.begin), byteOf(line->first.next), {}};
  }
  if (line) {
    // The key keeps the spelling, and the bytes, it has in the file.
    const Span spelled = line->second.key;
    // Replaces everything from the key's end up to the line end. "Name = a" (key end 4, text end
    // 8) becomes "Name=b", and a bare "k" becomes "k=v".
    return Splice{byteOf(spelled.end), byteOf(line->first.text.end), encode(L"=" + std::wstring(value))};
  }
  const std::wstring entry = std::wstring(trimmed(key)) + L"=" + value + L"\r\n";
  if (!found) return insert(size_, L"[" + std::wstring(trimmed(section)) + L"]\r\n" + entry);
  // After the section's last line that is not blank.
  std::uint32_t after = bodyBegin(*found);
  for (std::uint32_t at = after, end = bodyEnd(*found); at < end;) {
    const Line next = lineAt(at);
    if (const Span text = trim(next.text); text.begin < text.end) after = next.next;
    at = next.next;
  }
  return insert(after, entry);
}

std::size_t ParsedIni::memoryBytes() const {
  // sizeof *this already holds sectionIndex_ itself, so its size is subtracted once. first_'s
  // capacity is in bits, hence /8. keyIndexBound_ counts the key indexes whether or not they are
  // built yet.
  return sizeof *this + bytes_.capacity() + sections_.capacity() * sizeof(std::uint32_t) + sectionIndex_.memoryBytes() -
         sizeof sectionIndex_ + first_.capacity() / 8 + keyIndexBound_;
}

}  // namespace platform::detail
