// The INI files parsed by the last reads and writes, kept while they stay as
// they were, within a bound on what they hold together.
#pragma once

#include "../files/file_stamp.h"
#include "parsed_ini.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace platform::detail {

// No settings file comes near this; a larger one is read as a missing file
// (the call traces why) and never written, nor is a file written beyond it,
// so that a hostile or damaged file costs a bounded time and memory.
inline constexpr std::size_t kMaxIniBytes = 4u << 20;

class ParsedFiles {
 public:
  // Five files just under the bound fit, whatever their lines.
  static constexpr std::size_t kHeldBytes = 64u << 20;
  explicit ParsedFiles(std::size_t maxBytes = kHeldBytes) : maxBytes_(maxBytes) {}
  ParsedFiles(const ParsedFiles&) = delete;
  ParsedFiles& operator=(const ParsedFiles&) = delete;

  // What a kept parse may be taken on: the file's stamp, when it vouches for
  // it (a read), or only the file's bytes (a write, under its lock).
  enum class Trust { Stamp, Bytes };

  // The file as it is now, parsed; null with an errno (ENOENT when missing;
  // EFBIG above kMaxIniBytes). A link is followed to the file it names.
  std::shared_ptr<const ParsedIni> get(const std::filesystem::path& path, int& error, Trust trust = Trust::Stamp);
  void forget(const std::filesystem::path& path);
  // What the kept files hold: their parses, paths and the records kept of them.
  std::size_t heldBytes();

 private:
  struct Entry {
    std::string path;
    FileStamp stamp;
    bool settled;  // the stamp alone vouches for the parse
    std::shared_ptr<const ParsedIni> ini;
    std::size_t bytes;  // what the entry holds, its parse and its path included
  };
  using Entries = std::list<Entry>;
  // What an entry holds besides its path's characters and its parse: its
  // list node (two links), its node in the index (a link, the key, the
  // iterator and the cached hash) and bucket, the parse's control block (two
  // counts and a table), and the allocator's head on each of its eight
  // blocks.
  static constexpr std::size_t kEntryOverhead =
      sizeof(Entry) + 2 * sizeof(void*) + sizeof(void*) + sizeof(std::string_view) + sizeof(Entries::iterator) +
      sizeof(std::size_t) + sizeof(void*) + 2 * sizeof(void*) + 8 * 2 * sizeof(void*);

  void keep(const std::string& path, const FileStamp& stamp, bool settled, std::shared_ptr<const ParsedIni> ini);
  void drop(Entries::iterator entry);

  const std::size_t maxBytes_;
  std::mutex mutex_;
  Entries entries_;                                                 // the least recently used first
  std::unordered_map<std::string_view, Entries::iterator> byPath_;  // views of the entries' paths
  std::size_t held_ = 0;
};

// The process's files, used by every private-profile function.
ParsedFiles& parsedFiles();

}  // namespace platform::detail
