// A store of the machine state as text: a header line "NAME VERSION", then one
// record a line. One reading of that shape for every store, so that none of
// them takes a file it does not understand for an empty store and writes over
// it.
//
// Versions: a newer version of a store may add fields and record kinds, which
// an older program reads past and keeps through its rewrites (record_fields.h),
// so a store at a newer version reads, and a rewrite keeps its header (the
// newer program still finds its store and everything it wrote). A change that
// an older program could misread takes a new store name, which an older
// program does not recognise and never writes over.
#pragma once

#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::detail {

// The most records a store holds: far above any real machine's (printers,
// drivers, ports and jobs; devices; services; ARP entries), low enough that a
// store at the bound reads in a fraction of a second (docs/performance.md).
inline constexpr std::size_t kMaxStoreRecords = 10'000;

// The most fields (TAB-separated parts of its records, a record's kind
// included) a store holds: 100 a record at the record bound. A record's
// fields cost what records do to read (a device's "hwid" fields each take
// an entry), and one line of millions of fields fits the size bound.
inline constexpr std::size_t kMaxStoreFields = 1'000'000;

// A store's header: its name and the newest version this program writes.
struct StoreFormat {
  std::string_view name;  // "ORVAN-SPOOLER"
  unsigned version = 1;
  std::size_t maxRecords = kMaxStoreRecords;
  // For a store that earlier builds kept in another form (without a header):
  // the records of `bytes` in this form (one a line, each ending in LF), or
  // nothing when they are not that store. Such a store reads as Current, and
  // its next write is in this form.
  std::optional<std::string> (*earlierForm)(std::string_view bytes) = nullptr;
  std::size_t maxFields = kMaxStoreFields;
};

enum class StoreState {
  Empty,           // no file, or nothing but blanks: no records; a write makes the store
  Current,         // this store at a version this program knows (1 to the format's)
  Newer,           // this store at a later version: its records read; a rewrite keeps its header
  NotRecognised,   // another store's header, garbage, binary: no records; never written over
  TooManyRecords,  // more records or fields than the format's bounds: read as damaged, no records; never written over
};

struct StoreText {
  StoreState state = StoreState::Empty;
  unsigned version = 0;  // the header's version (0 when Empty or not read)
  // The lines after the header, without their line ends; blank lines left
  // out. They view the bytes given to parseStoreText.
  std::vector<std::string_view> records;

  bool writable() const { return state == StoreState::Empty || hasHeader(); }
  // Whether the file is this store (of a version known or newer), within its bound.
  bool hasHeader() const { return state == StoreState::Current || state == StoreState::Newer; }
};

// Reads a store's bytes: a UTF-8 BOM is skipped; LF, CR LF and a lone CR end
// a line; blanks after the header's version are ignored. Never throws but for
// memory.
StoreText parseStoreText(std::string_view bytes, const StoreFormat& format);

// Why a store of `text` is refused (not this store, or past its bounds), for
// the trace; empty when it is not.
std::string storeRefusal(const StoreText& text, const StoreFormat& format);

// The header line (with its LF) that a rewrite of `text` starts with: the
// format's own, or the newer one found.
std::string storeHeader(const StoreText& text, const StoreFormat& format);

// The errno of a write refused because the file is not this store, or is past
// its bound (ERROR_INVALID_DATA through errorFromErrno); the file is left as it
// is, byte for byte.
inline constexpr int kStoreRefused = EBADMSG;

// The errno of a write refused because the store would hold more records or
// fields than its bounds (ERROR_DISK_FULL through errorFromErrno), the file left as it is.
inline constexpr int kStoreFull = EDQUOT;

// Reads a store file (not through a link; missing reads as empty) into `bytes`
// and parses it into `text`, which views `bytes` (a store in the format's
// earlier form is first put in this one). Returns 0 or the read's errno (then
// `text` is an empty store). A file refused (not this store, past its bounds,
// not a regular file within the store bound) is named in the trace once.
// `file` is nullopt when the machine state cannot be had (machinePath's
// failure, errno set): the store reads as empty and that errno is returned;
// editStore writes nothing then.
int readStore(const std::optional<std::filesystem::path>& file, const StoreFormat& format, std::string& bytes,
              StoreText& text);

// A store's read-modify-write through editFile (atomic.h): under the store's
// lock, `edit` gets the store as it stands and writes the records of the new
// store into `records` (one a line, each ending in LF); returning true
// replaces the file with the header (storeHeader) and those records, false
// leaves it. Returns 0, the errno of the read or the write, kStoreRefused
// (without calling `edit`) when the file is not writable, or kStoreFull when
// the new store would pass its bounds. A refused file is traced as by readStore.
int editStore(const std::optional<std::filesystem::path>& file, const StoreFormat& format,
              const std::function<bool(const StoreText& text, std::string& records)>& edit);

}  // namespace platform::detail
