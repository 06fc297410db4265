/*
 * Turns INF text into sections of lines whose keys and fields are already unquoted and
 * substituted, and answers lookups on the result. read loads and decodes the file, hands the text
 * to parse, then checks the [Version] signature and class when asked. parse works in two passes:
 * first it cuts comments, joins '\' continuations and groups raw lines under their section
 * headers; then it gathers [Strings] and resolves every key and field through it, merging sections
 * that share a name. models and infPath serve the driver-store code, reading [Manufacturer] and
 * placing bare names in the INF folder.
 */
#include "inf_file.h"

#include "../files/atomic.h"
#include "../files/nocase.h"

#include <platform/files.h>
#include <platform/pnp.h>
#include <platform/text.h>
#include <platform/utf8.h>
#include <win/setupapi.h>

#include <cerrno>
#include <cwctype>
#include <map>

namespace platform::inf {
namespace {

using platform::detail::equalsNoCase;
using platform::detail::foldCase;

// A longer name fails parse with ERROR_SECTION_NAME_TOO_LONG; the length is measured after
// trimming.
constexpr std::size_t kMaxSectionName = 255;

// '\n' is left out because parse splits on it, and '\r' counts as blank so the end of a CRLF line
// trims away.
bool isBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\f' || c == L'\v'; }

std::wstring_view trim(std::wstring_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The raw parts of one logical line: its key (when an '=' outside quotes
// comes before any ',') and its fields, comments cut, quotes still in place.
struct RawLine {
  std::optional<std::wstring> key;
  std::vector<std::wstring> fields;
};

RawLine splitLine(std::wstring_view text) {
  RawLine line;
  std::wstring current;
  bool quoted = false, sawComma = false;
  for (wchar_t c : text) {
    // The quote itself still goes into `current`; resolve removes it later.
    if (c == L'"') quoted = !quoted;
    if (!quoted && c == L';') break;
    // Only the first unquoted '=' before any comma makes a key. "a=b,c" gives key "a" and fields
    // "b" and "c", while "a,b=c" gives no key and fields "a" and "b=c".
    if (!quoted && c == L'=' && !line.key && !sawComma) {
      line.key = current;
      current.clear();
      continue;
    }
    if (!quoted && c == L',') {
      sawComma = true;
      line.fields.push_back(current);
      current.clear();
      continue;
    }
    current += c;
  }
  // A lone blank remainder adds no field, so "x=" has a key and no fields. After a comma it does
  // add one, so "a," gives the fields "a" and "".
  if (!trim(current).empty() || !line.fields.empty()) line.fields.push_back(current);
  return line;
}

// Substitutes %name% and %% and removes quotes.
std::wstring resolve(std::wstring_view raw, const std::map<std::wstring, std::wstring>& strings) {
  std::wstring out;
  const std::wstring_view text = trim(raw);
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    if (c == L'"') {
      // Inside quotes, a doubled quote stands for one literal quote: "say ""hi""" resolves to say
      // "hi".
      if (quoted && i + 1 < text.size() && text[i + 1] == L'"') {
        out += L'"';
        ++i;
      } else {
        quoted = !quoted;
      }
      continue;
    }
    if (c == L'%') {
      const std::size_t end = text.find(L'%', i + 1);
      if (end != std::wstring_view::npos) {
        const std::wstring_view name = text.substr(i + 1, end - i - 1);
        // "%%" yields one '%'. A name not in [Strings] is copied through with its percent signs,
        // and a '%' with no closing partner stays plain text.
        if (name.empty()) {
          out += L'%';
        } else if (auto found = strings.find(foldCase(name)); found != strings.end()) {
          out += found->second;
        } else {
          out.append(text.substr(i, end - i + 1));
        }
        // Jumps to the closing '%', and the loop's increment then moves past it.
        i = end;
        continue;
      }
    }
    out += c;
  }
  return out;
}

struct RawSection {
  std::wstring name;
  std::vector<RawLine> lines;
};

}  // namespace

std::wstring text(const Line& line) {
  std::wstring joined;
  // Fields are already resolved, so the joined text has no quotes: the line a=b,"c" gives b,c.
  for (std::size_t i = 0; i < line.fields.size(); ++i) joined += (i ? L"," : L"") + line.fields[i];
  return joined;
}

const Section* File::find(std::wstring_view name) const {
  for (const auto& section : sections)
    if (equalsNoCase(section.name, name)) return &section;
  return nullptr;
}

std::wstring File::value(std::wstring_view sectionName, std::wstring_view key) const {
  const Section* section = find(sectionName);
  // A missing section, a missing key and a key whose line has no fields all give the empty string.
  if (!section) return {};
  for (const auto& line : section->lines) {
    if (equalsNoCase(line.key, key)) return text(line);
  }
  return {};
}

std::optional<File> parse(std::wstring_view text, DWORD& error, UINT& errorLine) {
  std::vector<RawSection> raw;
  std::wstring pending;  // a line continued by a '\' at its end
  UINT number = 0, pendingStart = 0;
  std::size_t at = 0;
  // `<=` lets the text after the last '\n' form a line even when it is empty. For "a\n", the
  // second pass reads an empty line at offset 2 and sets `at` to 3, which ends the loop.
  while (at <= text.size()) {
    std::size_t end = text.find(L'\n', at);
    if (end == std::wstring_view::npos) end = text.size();
    std::wstring_view physical = text.substr(at, end - at);
    at = end + 1;
    ++number;
    // Errors report the first physical line of a continued logical line, not the line where it
    // ended.
    if (pending.empty()) pendingStart = number;
    // A continuation mark counts only outside a comment.
    std::wstring_view content = physical;
    bool quoted = false;
    // Quote-aware, so a ';' inside quotes does not start a comment, and a '\' that comes before a
    // comment still continues the line.
    for (std::size_t i = 0; i < content.size(); ++i) {
      if (content[i] == L'"') quoted = !quoted;
      if (!quoted && content[i] == L';') {
        content = content.substr(0, i);
        break;
      }
    }
    content = trim(content);
    if (!content.empty() && content.back() == L'\\') {
      pending.append(content.substr(0, content.size() - 1));
      // At the end of the text there is no next line to join, so the text gathered so far becomes
      // the last line.
      if (at <= text.size()) continue;
      content = {};
    }
    std::wstring logical = pending + std::wstring(content);
    pending.clear();
    const std::wstring_view line = trim(logical);
    if (line.empty()) continue;
    if (line.front() == L'[') {
      // Any text after ']' on a header line is ignored.
      const std::size_t close = line.find(L']');
      if (close == std::wstring_view::npos) {
        error = ERROR_BAD_SECTION_NAME_LINE;
        errorLine = pendingStart;
        return std::nullopt;
      }
      const std::wstring_view name = trim(line.substr(1, close - 1));
      if (name.size() > kMaxSectionName) {
        error = ERROR_SECTION_NAME_TOO_LONG;
        errorLine = pendingStart;
        return std::nullopt;
      }
      raw.push_back({std::wstring(name), {}});
      continue;
    }
    // A line before the first header has no section to go to, and it fails the whole parse.
    if (raw.empty()) {
      error = ERROR_EXPECTED_SECTION_NAME;
      errorLine = pendingStart;
      return std::nullopt;
    }
    raw.back().lines.push_back(splitLine(line));
  }

  // [Strings] first: every other line is substituted from it.
  std::map<std::wstring, std::wstring> strings;
  for (const auto& section : raw) {
    // Every section named Strings contributes, in file order.
    if (!equalsNoCase(section.name, L"Strings")) continue;
    for (const auto& line : section.lines) {
      if (!line.key) continue;
      const std::wstring key = foldCase(trim(*line.key));
      std::wstring value;
      // Values are resolved with an empty table, so quotes and "%%" are handled but one string
      // never expands another. A value that contains commas is joined back with ','.
      for (std::size_t i = 0; i < line.fields.size(); ++i) value += (i ? L"," : L"") + resolve(line.fields[i], {});
      strings.emplace(key, value);  // the first definition holds
    }
  }

  File file;
  for (const auto& section : raw) {
    // find returns a const pointer, so the cast gives a writable pointer into `file`'s own
    // sections. Sections whose names match without case are merged, with their lines appended in
    // file order.
    Section* target = const_cast<Section*>(file.find(section.name));
    if (!target) target = &file.sections.emplace_back(Section{section.name, {}});
    for (const auto& rawLine : section.lines) {
      Line line;
      for (const auto& field : rawLine.fields) line.fields.push_back(resolve(field, strings));
      // A keyless line with exactly one field uses that field as its key, so a file-list line
      // "x.sys" can be found by the name x.sys.
      if (rawLine.key)
        line.key = resolve(*rawLine.key, strings);
      else if (line.fields.size() == 1)
        line.key = line.fields.front();
      target->lines.push_back(std::move(line));
    }
  }
  return file;
}

std::optional<File> read(const std::filesystem::path& path, std::wstring_view infClass, DWORD style, DWORD& error,
                         UINT& errorLine) {
  errorLine = 0;
  std::string bytes;
  if (const int failed = detail::readRegularFile(path, bytes, kMaxFileBytes, detail::Link::Followed)) {
    // ENOENT, ENOTDIR, EISDIR and EINVAL map to ERROR_FILE_NOT_FOUND, and EFBIG maps to
    // ERROR_INVALID_DATA. Any other errno goes through errorFromErrno.
    error = failed == ENOENT || failed == ENOTDIR || failed == EISDIR || failed == EINVAL ? ERROR_FILE_NOT_FOUND
            : failed == EFBIG                                                             ? ERROR_INVALID_DATA
                                                                                          : errorFromErrno(failed);
    return std::nullopt;
  }
  auto file = parse(decodeWindowsText(bytes), error, errorLine);
  if (!file) return std::nullopt;
  // The signature is checked only with INF_STYLE_WIN4. It must be one of the three values below,
  // compared without case.
  if (style & INF_STYLE_WIN4) {
    const std::wstring signature = file->value(L"Version", L"Signature");
    if (!equalsNoCase(signature, L"$Windows NT$") && !equalsNoCase(signature, L"$Chicago$") &&
        !equalsNoCase(signature, L"$Windows 95$")) {
      error = ERROR_WRONG_INF_STYLE;
      return std::nullopt;
    }
  }
  // An empty class skips this check. Otherwise [Version]'s Class must match without case, and a
  // missing Class fails.
  if (!infClass.empty() && !equalsNoCase(file->value(L"Version", L"Class"), infClass)) {
    error = ERROR_CLASS_MISMATCH;
    return std::nullopt;
  }
  return file;
}

std::vector<Model> models(const File& file) {
  std::vector<std::wstring> sections;
  if (const Section* manufacturers = file.find(L"Manufacturer")) {
    for (const auto& line : manufacturers->lines) {
      if (line.fields.empty()) continue;
      sections.push_back(line.fields[0]);
      // Each further field is a decoration: the line "Maker=Models,NTamd64" names the sections
      // "Models" and "Models.NTamd64".
      for (std::size_t i = 1; i < line.fields.size(); ++i) sections.push_back(line.fields[0] + L"." + line.fields[i]);
    }
  }
  std::vector<Model> out;
  for (const auto& name : sections) {
    const Section* section = file.find(name);
    // A section named here that the file lacks is skipped.
    if (!section) continue;
    for (const auto& line : section->lines) {
      if (line.fields.empty()) continue;
      Model model{line.key, line.fields[0], {}};
      for (std::size_t i = 1; i < line.fields.size(); ++i)
        if (!line.fields[i].empty()) model.hardwareIds.push_back(line.fields[i]);
      out.push_back(std::move(model));
    }
  }
  return out;
}

std::filesystem::path infPath(std::wstring_view fileName) {
  // A name with no separator or drive goes to the INF folder; any other name is passed to
  // hostPath.
  if (fileName.find_first_of(L"\\/:") == std::wstring_view::npos) return pnp::infFolder() / toUtf8(fileName);
  return hostPath(fileName);
}

}  // namespace platform::inf
