// The index of a large section's keys answers every read as a search of the
// section's lines does: random files and changes (names in case variants and
// padded, duplicate sections and keys, bare keys, comments, names an ANSI
// file cannot hold, halves of characters in a UTF-16 one), each read checked
// against a plain reader of the decoded text, line by line.
#include "../../src/files/nocase.h"
#include "../../src/profile/parsed_ini.h"

#include <platform/text.h>

#include <gtest/gtest.h>

#include <cwctype>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using platform::detail::equalsNoCase;
using platform::detail::ParsedIni;

std::wstring_view trimmed(std::wstring_view text) {
  const auto first = text.find_first_not_of(L" \t\r");
  if (first == std::wstring_view::npos) return {};
  return text.substr(first, text.find_last_not_of(L" \t\r") - first + 1);
}

bool isUtf16(const std::string& bytes) { return bytes.starts_with("\xFF\xFE"); }

// A name as a file of that kind stores it.
std::wstring asStored(bool utf16, std::wstring_view name) {
  return utf16 ? platform::fromUtf16le(platform::toUtf16le(name)) : platform::fromAnsi(platform::toAnsi(name));
}

// The value of the first key of that name in the first section of that name,
// read from the file's text line by line.
std::optional<std::wstring> plainRead(const std::string& bytes, std::wstring_view section, std::wstring_view key) {
  const bool utf16 = isUtf16(bytes);
  const std::wstring text = utf16 ? platform::fromUtf16leBytes(bytes.substr(2)) : platform::fromAnsi(bytes);
  const std::wstring wantedSection = asStored(utf16, trimmed(section)), wantedKey = asStored(utf16, trimmed(key));
  enum { Before, Inside, After } where = Before;
  for (std::size_t at = 0; at < text.size() && where != After;) {
    const std::size_t end = std::min(text.find(L'\n', at), text.size());
    const std::wstring_view line = trimmed(std::wstring_view(text).substr(at, end - at));
    at = end + 1;
    if (line.starts_with(L'[')) {
      const std::wstring_view name = trimmed(line.substr(1, line.find(L']') - 1));
      if (where == Inside) where = After;
      if (where == Before && equalsNoCase(name, wantedSection)) where = Inside;
    } else if (where == Inside && !line.empty() && !line.starts_with(L';')) {
      const std::size_t equals = line.find(L'=');
      if (equalsNoCase(trimmed(line.substr(0, equals)), wantedKey))
        return std::wstring(equals == std::wstring_view::npos ? L"" : trimmed(line.substr(equals + 1)));
    }
  }
  return std::nullopt;
}

std::optional<std::wstring> indexedRead(const ParsedIni& ini, std::wstring_view section, std::wstring_view key) {
  const auto found = ini.find(section);
  const auto entry = found ? ini.findEntry(*found, key) : std::nullopt;
  return entry ? std::optional(ini.decode(entry->value)) : std::nullopt;
}

class RandomIni {
 public:
  RandomIni(unsigned seed, bool utf16) : random_(seed), utf16_(utf16) {}

  // A few sections, some of one name, of up to 400 lines each: those above
  // ParsedIni::kSearchedUnits (most) have their keys indexed, the others
  // searched.
  std::string file() {
    std::wstring text;
    for (int section = pick(6) + 2; section-- > 0;) {
      sections_.push_back(name());
      text += pad(L"[" + pad(sections_.back()) + L"]") + lineEnd();
      for (int line = pick(400); line-- > 0;) text += keyLine() + lineEnd();
    }
    return encode(text);
  }
  // A name from few characters, so that names meet often in case variants.
  std::wstring name() {
    static const std::wstring ansi = L"aAbB\u00e9\u00c9\u00ff\u0178?\u0130", wide = ansi + L"\xD800\xDC00\u0131";
    const std::wstring& letters = utf16_ ? wide : ansi;
    std::wstring name;
    for (int i = pick(3) + 1; i-- > 0;) name += letters[pick(static_cast<int>(letters.size()))];
    return name;
  }
  // Mostly a section of the file, in a case of its own.
  std::wstring sectionName() {
    if (pick(4) == 0) return pad(name());
    std::wstring name = sections_[pick(static_cast<int>(sections_.size()))];
    for (auto& c : name) c = pick(2) ? std::towupper(c) : std::towlower(c);
    return pad(name);
  }
  std::wstring pad(const std::wstring& text) {
    static const wchar_t* pads[] = {L"", L"", L" ", L"\t", L"  "};
    return pads[pick(5)] + text + pads[pick(5)];
  }
  std::wstring value() { return L"v" + std::to_wstring(values_++); }
  int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random_); }
  std::string encode(const std::wstring& text) const {
    return utf16_ ? "\xFF\xFE" + platform::toUtf16leBytes(text) : platform::toAnsi(text);
  }

 private:
  std::wstring keyLine() {
    switch (pick(10)) {
      case 0:
        return L";" + name() + L"=comment";
      case 1:
        return L"";
      case 2:
        return pad(name());  // a bare key: its value is empty
      case 3:
        return L"=" + value();
      default:
        return pad(name()) + L"=" + pad(value());
    }
  }
  std::wstring lineEnd() { return pick(2) ? L"\r\n" : L"\n"; }

  std::mt19937 random_;
  bool utf16_;
  std::vector<std::wstring> sections_;
  int values_ = 0;
};

TEST(KeyIndex, ReadsAgreeWithASearchOfTheLinesThroughRandomChanges) {
  constexpr int kFiles = 40, kSteps = 300;
  int found = 0;
  for (int seed = 0; seed < kFiles; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    RandomIni random(seed, seed % 2);
    std::string bytes = random.file();
    auto ini = std::make_unique<ParsedIni>(bytes);
    for (int step = 0; step < kSteps; ++step) {
      const std::wstring section = random.sectionName(), key = random.pad(random.name());
      if (const int change = random.pick(10); change < 3) {
        const std::wstring value = random.value();
        const bool deleteKey = change == 1, deleteSection = change == 2 && random.pick(4) == 0;
        const auto splice = ini->edit(section, deleteSection ? nullptr : key.c_str(),
                                      deleteKey || deleteSection ? nullptr : value.c_str());
        if (!splice) continue;
        bytes.replace(splice->begin, splice->end - splice->begin, splice->bytes);
        ini = std::make_unique<ParsedIni>(bytes);
        if (!deleteKey && !deleteSection) {
          EXPECT_EQ(indexedRead(*ini, section, key), value) << "step " << step;
        }
        continue;
      }
      const auto expected = plainRead(bytes, section, key);
      ASSERT_EQ(indexedRead(*ini, section, key), expected) << "step " << step;
      found += expected.has_value();
    }
  }
  EXPECT_GE(found, kFiles * kSteps / 10) << "few reads found a key";
}

}  // namespace
