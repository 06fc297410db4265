/*
 * Caches parsed INI files under a byte bound, evicting the least recently used first. get stats
 * the file and returns the kept parse when a read finds it settled with an unchanged stamp.
 * Otherwise it rereads the bytes, reuses the old parse when they match, and stores the result
 * through keep. The entry list is kept in use order, and byPath_ indexes it by views of the
 * entries' own paths. Both, and held_, change only under mutex_. A failed stat, read or allocation
 * forgets the path.
 */
#include "parsed_files.h"

#include "../files/atomic.h"
#include "../files/refused_files.h"

#include <sys/stat.h>
#include <cerrno>
#include <ctime>
#include <new>
#include <utility>

namespace platform::detail {
namespace {

namespace fs = std::filesystem;

// The file's bytes; an errno when it cannot be read (ENOENT when missing).
int loadBytes(const fs::path& path, std::string& bytes) {
  const int error = readRegularFile(path, bytes, kMaxIniBytes, Link::Followed);
  // A file over the bound comes back as EFBIG and is traced before the caller sees the error.
  if (error == EFBIG)
    traceRefusedFile(path, "is larger than the " + std::to_string(kMaxIniBytes >> 20) +
                               " MB an INI file may have: read as missing, not written");
  return error;
}

}  // namespace

std::shared_ptr<const ParsedIni> ParsedFiles::get(const fs::path& path, int& error, Trust trust) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    error = errno;
    // A file that is gone or cannot be stat'ed loses its entry, so no stale parse is kept for it.
    forget(path);
    return nullptr;
  }
  const FileStamp stamp = FileStamp::of(st);
  std::shared_ptr<const ParsedIni> kept;
  {
    std::lock_guard lock(mutex_);
    if (const auto found = byPath_.find(path.native()); found != byPath_.end()) {
      const auto entry = found->second;
      // Trust::Bytes never takes this path, so a write always compares the bytes.
      if (trust == Trust::Stamp && entry->settled && entry->stamp == stamp) {
        entries_.splice(entries_.end(), entries_, entry);  // now the most recently used
        return entry->ini;
      }
      // The old parse is held outside the lock so that it can be reused below.
      kept = entry->ini;
    }
  }
  const std::int64_t readAt = realTimeNow();
  std::string bytes;
  if ((error = loadBytes(path, bytes)) != 0) {
    forget(path);
    return nullptr;
  }
  // Identical bytes keep the old parse; only the stamp and settled flag are refreshed by keep.
  if (!kept || kept->bytes() != bytes) {
    try {
      kept = std::make_shared<const ParsedIni>(std::move(bytes));
    } catch (const std::bad_alloc&) {
      error = ENOMEM;
      forget(path);
      return nullptr;
    }
  }
  keep(path.native(), stamp, stampVouches(stamp, readAt), kept);
  return kept;
}

void ParsedFiles::forget(const fs::path& path) {
  std::lock_guard lock(mutex_);
  if (const auto found = byPath_.find(path.native()); found != byPath_.end()) drop(found->second);
}

std::size_t ParsedFiles::heldBytes() {
  std::lock_guard lock(mutex_);
  return held_;
}

void ParsedFiles::keep(const std::string& path, const FileStamp& stamp, bool settled,
                       std::shared_ptr<const ParsedIni> ini) {
  // The size is computed outside the lock from the path's capacity and the parse's own measure.
  const std::size_t bytes = kEntryOverhead + path.capacity() + ini->memoryBytes();
  std::lock_guard lock(mutex_);
  // The old entry for this path goes first, so held_ never counts a path twice.
  if (const auto found = byPath_.find(path); found != byPath_.end()) drop(found->second);
  // An entry larger than the whole bound is not kept, though get still returns the parse.
  if (bytes > maxBytes_) return;
  while (held_ + bytes > maxBytes_) drop(entries_.begin());
  const auto added = entries_.insert(entries_.end(), {path, stamp, settled, std::move(ini), bytes});
  // The key views the string inside the list node, which stays in place until that node is erased.
  byPath_.emplace(added->path, added);
  held_ += bytes;
}

void ParsedFiles::drop(Entries::iterator entry) {
  held_ -= entry->bytes;
  // The map entry is erased before the node whose path its key views.
  byPath_.erase(entry->path);
  entries_.erase(entry);
}

ParsedFiles& parsedFiles() {
  // Never destroyed, so it stays usable during static destruction.
  static ParsedFiles& files = *new ParsedFiles;  // used until the process ends
  return files;
}

}  // namespace platform::detail
