/*
 * Parses a store's bytes into a header version, a state and its record lines, and reads or
 * rewrites a store file through readWholeFile and editFile. parseStoreText strips a UTF-8 BOM and
 * treats blank-only bytes as an empty store. It takes the first line as the header, then collects
 * the non-blank lines until the record or field bound is passed. parseStored retries once through
 * the format's earlier form when the header is not recognised. editStore hands the parsed records
 * to the caller's edit, checks the new records against the same bounds, and writes the header
 * back, keeping a newer version's number.
 */
#include "store_text.h"

#include "atomic.h"
#include "refused_files.h"

#include <algorithm>
#include <charconv>

namespace platform::detail {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool blank(char c) { return c == ' ' || c == '\t'; }

bool onlyBlanksAndLineEnds(std::string_view text) {
  return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// The first line of `text` and the rest after its line end (LF, CR LF or CR).
std::string_view takeLine(std::string_view& text) {
  const auto end = text.find_first_of("\r\n");
  const std::string_view line = text.substr(0, end);
  if (end == std::string_view::npos) {
    text = {};
  } else {
    // A lone CR also ends a line, so "a", CR, "b" gives "a" and then "b". A CR as the last byte
    // ends the line too.
    const bool crlf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
    text.remove_prefix(end + (crlf ? 2 : 1));
  }
  return line;
}

// The version a header line names for `format`, or 0 when it is not this
// store's header.
unsigned headerVersion(std::string_view line, const StoreFormat& format) {
  while (!line.empty() && blank(line.back())) line.remove_suffix(1);
  // The name must be followed by a space and at least one more character. "NAME 2" gives 2, while
  // "NAME" and "NAME2" give 0. from_chars takes no sign and the whole rest must be digits, so
  // "NAME 2x" also gives 0.
  if (line.size() <= format.name.size() + 1 || !line.starts_with(format.name) || line[format.name.size()] != ' ')
    return 0;
  const std::string_view digits = line.substr(format.name.size() + 1);
  unsigned version = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), version);
  return error == std::errc{} && end == digits.data() + digits.size() ? version : 0;
}

// A record's TAB-separated parts, its kind included.
std::size_t fieldsOf(std::string_view record) { return static_cast<std::size_t>(std::ranges::count(record, '\t')) + 1; }

}  // namespace

StoreText parseStoreText(std::string_view bytes, const StoreFormat& format) {
  StoreText text;
  if (bytes.starts_with(kBom)) bytes.remove_prefix(kBom.size());
  // Empty or blank-only bytes come back with no records and StoreText's default state and version.
  if (onlyBlanksAndLineEnds(bytes)) return text;
  text.version = headerVersion(takeLine(bytes), format);
  if (text.version == 0) {
    text.state = StoreState::NotRecognised;
    return text;
  }
  // A newer version's records are still returned, and storeHeader keeps its number on a rewrite.
  text.state = text.version <= format.version ? StoreState::Current : StoreState::Newer;
  std::size_t fields = 0;
  while (!bytes.empty()) {
    const std::string_view line = takeLine(bytes);
    if (onlyBlanksAndLineEnds(line)) continue;
    fields += fieldsOf(line);
    // The check comes before the push. With maxRecords 3, the fourth non-blank line turns the
    // state to TooManyRecords and drops all records, so no partial list is ever returned.
    if (text.records.size() == format.maxRecords || fields > format.maxFields) {
      text.state = StoreState::TooManyRecords;
      text.records = {};
      return text;
    }
    text.records.push_back(line);
  }
  return text;
}

std::string storeRefusal(const StoreText& text, const StoreFormat& format) {
  switch (text.state) {
    case StoreState::NotRecognised:
      return "is not a " + std::string(format.name) + " store";
    case StoreState::TooManyRecords:
      return "holds more than the " + std::to_string(format.maxRecords) + " records or " +
             std::to_string(format.maxFields) + " fields it may have";
    default:
      return {};
  }
}

std::string storeHeader(const StoreText& text, const StoreFormat& format) {
  // Writing the stored version back means an older program's rewrite never lowers it.
  const unsigned version = text.state == StoreState::Newer ? text.version : format.version;
  return std::string(format.name) + ' ' + std::to_string(version) + '\n';
}

namespace {

// parseStoreText, after putting a store in the format's earlier form in this one.
StoreText parseStored(std::string& bytes, const StoreFormat& format) {
  const StoreText text = parseStoreText(bytes, format);
  // Only an unrecognised header gets the retry. With no earlierForm, or when it declines, the
  // unrecognised result stands.
  if (text.state != StoreState::NotRecognised || !format.earlierForm) return text;
  auto records = format.earlierForm(bytes);
  if (!records) return text;
  // bytes is replaced, so the caller's buffer holds the converted form.
  bytes = storeHeader(StoreText{}, format) + *records;
  return parseStoreText(bytes, format);
}

// Names a store file that this program will not take in the trace (once).
void traceRefused(const std::filesystem::path& file, int readError, const StoreText& text, const StoreFormat& format) {
  std::string why(refusalOf(readError));
  if (why.empty()) why = storeRefusal(text, format);
  if (!why.empty()) traceRefusedFile(file, why + ": read as no records, never written");
}

// The errno of the machine state's failure that left a store without a file.
int unreachableStore() { return errno != 0 ? errno : EIO; }

}  // namespace

int readStore(const std::optional<std::filesystem::path>& file, const StoreFormat& format, std::string& bytes,
              StoreText& text) {
  bytes.clear();
  // Without a file, the errno is returned and bytes stays empty, which parses as an empty store.
  const int error = file ? readWholeFile(*file, bytes) : unreachableStore();
  text = parseStored(bytes, format);
  if (file) traceRefused(*file, error, text, format);
  return error;
}

int editStore(const std::optional<std::filesystem::path>& file, const StoreFormat& format,
              const std::function<bool(const StoreText& text, std::string& records)>& edit) {
  if (!file) return unreachableStore();
  int refused = 0;
  const int error = editFile(*file, [&](std::string& bytes) {
    const StoreText text = parseStored(bytes, format);
    // A store that is not writable is left as it is, and the call returns kStoreRefused.
    if (!text.writable()) {
      traceRefused(*file, 0, text, format);
      refused = kStoreRefused;
      return false;
    }
    std::string records;
    if (!edit(text, records)) return false;
    // Each line one record, with one field more than its TABs.
    const auto lines = static_cast<std::size_t>(std::ranges::count(records, '\n'));
    const auto fields = static_cast<std::size_t>(std::ranges::count(records, '\t')) + lines;
    if (lines > format.maxRecords || fields > format.maxFields) {
      refused = kStoreFull;
      return false;
    }
    bytes = storeHeader(text, format) + records;
    return true;
  });
  // With an empty StoreText, only a refusalOf reason can be traced here.
  if (error) traceRefused(*file, error, {}, format);
  // An error from editFile takes precedence over a refusal code.
  return error ? error : refused;
}

}  // namespace platform::detail
