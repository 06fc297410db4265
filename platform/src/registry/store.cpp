#include "store.h"

#include "../files/atomic.h"
#include "../files/file_stamp.h"
#include "../files/filetime.h"
#include "../files/nocase.h"
#include "../files/refused_files.h"
#include "../files/store_text.h"

#include <platform/files.h>
#include <platform/machine.h>
#include <platform/utf8.h>
#include <win/files.h>

#include <sys/stat.h>
#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <new>
#include <optional>
#include <utility>

namespace platform::detail::reg {
namespace {

namespace fs = std::filesystem;

// File format, UTF-8 text, one record a line:
//   ORVAN-REGISTRY 1
//   K =<path>                    a key, by its path from the root ('\' between names)
//   V =<name> <type> <hex data>  a value of the key above
// Names are written after '=' (so that an empty name shows), with '%' and
// every byte up to the blank, and DEL, as %XX. A record of another kind in a
// hive of a newer version (which may add kinds) belongs to the key above.
constexpr StoreFormat kFormat{"ORVAN-REGISTRY", 1, kMaxRecords};

std::string escape(std::wstring_view text) {
  static const char* digits = "0123456789ABCDEF";
  std::string out = "=";
  for (unsigned char byte : toUtf8(text)) {
    if (byte <= 0x20 || byte == '%' || byte == 0x7F) {
      out += '%';
      out += digits[byte >> 4];
      out += digits[byte & 0xF];
    } else {
      out += static_cast<char>(byte);
    }
  }
  return out;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool decodePair(std::string_view pair, std::string& out) {
  const int high = hexDigit(pair[0]), low = hexDigit(pair[1]);
  if (high < 0 || low < 0) return false;
  out += static_cast<char>(high * 16 + low);
  return true;
}

bool unescape(std::string_view token, std::string& bytes) {
  bytes.clear();
  for (std::size_t i = 0; i < token.size(); ++i) {
    if (token[i] != '%') {
      bytes += token[i];
    } else if (i + 2 >= token.size()) {
      return false;
    } else if (!decodePair(token.substr(i + 1, 2), bytes)) {
      return false;
    } else {
      i += 2;
    }
  }
  return true;
}

// False for a name that is no UTF-8, which fromUtf8 would read as another
// name (with U+FFFD).
bool nameOf(std::string_view token, std::wstring& name) {
  std::string bytes;
  if (token.empty() || token[0] != '=' || !unescape(token.substr(1), bytes)) return false;
  name = fromUtf8(bytes);
  return name.find(L'\xFFFD') == std::wstring::npos || toUtf8(name) == bytes;
}

bool fromHex(std::string_view text, std::string& bytes) {
  bytes.clear();
  if (text.size() % 2) return false;
  bytes.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2)
    if (!decodePair(text.substr(i, 2), bytes)) return false;
  return true;
}

bool typeOf(std::string_view text, DWORD& type) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), type);
  return !text.empty() && error == std::errc{} && end == text.data() + text.size();
}

void appendHex(std::string_view bytes, std::string& out) {
  static const char* digits = "0123456789abcdef";
  std::size_t at = out.size();
  out.resize(at + 2 * bytes.size());
  for (unsigned char byte : bytes) {
    out[at++] = digits[byte >> 4];
    out[at++] = digits[byte & 0xF];
  }
}

// The hive's text: its header, then each key's record (parents before
// children, subkeys in name order) with its values and the records of other
// kinds it keeps. False, with part of the text, when it would take more than
// the store bound or kMaxRecords.
bool encode(const Tree& tree, std::string& out) {
  out = tree.header;
  std::wstring path;
  std::size_t records = 0;
  const auto emit = [&](const Key& key) {
    records += 1 + key.values().size() + key.otherRecords().size();
    if (records > kMaxRecords) return false;
    out += "K ";
    out += escape(path);
    out += '\n';
    for (const auto& value : key.values()) {
      if (out.size() + 2 * value.data.size() > kMaxStoreBytes) return false;
      out += "V ";
      out += escape(value.name);
      out += ' ';
      out += std::to_string(value.type);
      out += ' ';
      appendHex(value.data, out);
      out += '\n';
    }
    for (const auto& record : key.otherRecords()) {
      out += record;
      out += '\n';
    }
    return out.size() <= kMaxStoreBytes;
  };
  // Depth first without recursion: a frame per key on the way down.
  struct Frame {
    const Key* key;
    std::map<std::wstring, std::unique_ptr<Key>>::const_iterator next;
    std::size_t pathLength;  // of the parent's path
  };
  const Key& root = tree.root;
  if (!emit(root)) return false;
  std::vector<Frame> frames{{&root, root.children().begin(), 0}};
  while (!frames.empty()) {
    Frame& top = frames.back();
    if (top.next == top.key->children().end()) {
      path.resize(top.pathLength);
      frames.pop_back();
      continue;
    }
    const Key& child = *(top.next++)->second;
    const std::size_t parentLength = path.size();
    if (!path.empty()) path += L'\\';
    path += child.name;
    if (!emit(child)) return false;
    frames.push_back({&child, child.children().begin(), parentLength});
  }
  return true;
}

// The blank-separated fields of a record, as many as `fields` holds; those
// missing are empty.
template <std::size_t N>
void splitFields(std::string_view line, std::array<std::string_view, N>& fields) {
  const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  std::size_t at = 0;
  for (auto& field : fields) {
    while (at < line.size() && blank(line[at])) ++at;
    const std::size_t start = at;
    while (at < line.size() && !blank(line[at])) ++at;
    field = line.substr(start, at - start);
  }
}

// The names of a key's path ('\' between them; empty names left out), or
// none past kMaxKeyDepth.
std::optional<Path> keyPath(std::wstring_view text) {
  Path parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    const auto end = std::min(text.find(L'\\', start), text.size());
    if (end > start) {
      if (parts.size() == kMaxKeyDepth) return std::nullopt;
      parts.emplace_back(text.substr(start, end - start));
    }
    start = end + 1;
  }
  return parts;
}

// Reads the records that are well formed. A damaged value line (its name,
// type or data unreadable, or a field past its data) is kept with its key as
// it stands: a rewrite writes it back. A damaged key line (or a line of a
// kind this version never writes, which may be one), or a key deeper than
// Windows allows, ends the key above it, so that the values under it go to
// no other key; they are left out, and since a rewrite would lose them the
// hive is never written over. Nor is a hive with two values of one name in a
// key (a rewrite would keep one), or one of a newer version, read by the
// fields this version knows (a rewrite would narrow what the newer one
// wrote). A file that is not a hive, or holds more than kMaxRecords (the keys
// a path makes on its way counted: a few lines of deep paths apart would
// make millions), reads as nothing: every call fails.
std::unique_ptr<Tree> parse(std::string_view bytes) {
  auto tree = std::make_unique<Tree>();
  const auto refused = [&](std::string why) {
    tree = std::make_unique<Tree>();
    tree->unreadable = true;
    tree->keepsFile = ERROR_BADDB;
    tree->keptBecause = why + ": every call fails, never written";
    return std::move(tree);
  };
  const auto keep = [&](LSTATUS why, std::string_view because) {
    if (tree->keepsFile != ERROR_SUCCESS) return;
    tree->keepsFile = why;
    tree->keptBecause = because;
  };
  const StoreText text = parseStoreText(bytes, kFormat);
  if (!text.writable()) return refused(storeRefusal(text, kFormat));
  tree->header = storeHeader(text, kFormat);
  // A newer version may add fields after those this one knows.
  const bool newer = text.state == StoreState::Newer;
  if (newer) keep(ERROR_ACCESS_DENIED, "is of a newer version: read, never written");
  std::size_t records = 1;  // the root's, as encode counts them
  const auto tooMany = "holds more than the " + std::to_string(kMaxRecords) + " records a hive may have";
  Key* current = &tree->root;
  std::array<std::string_view, 5> fields;
  std::wstring name;
  std::string data;
  for (const std::string_view line : text.records) {
    splitFields(line, fields);
    const auto& [kind, first, type, hex, past] = fields;
    if (kind == "K" || !(newer || kind == "V")) {
      current = nullptr;
      if (kind != "K" || !nameOf(first, name) || !(newer || type.empty())) {
        keep(ERROR_BADDB, "has a damaged key line: read without the values under it, never written");
        continue;
      }
      const auto path = keyPath(name);
      if (!path) {
        static_assert(kMaxKeyDepth == 512, "the trace names the bound");
        keep(ERROR_BADDB, "has keys deeper than 512 levels: read without them, never written");
        continue;
      }
      current = &tree->root;
      for (const auto& part : *path) {
        Key* parent = current;
        const std::size_t before = parent->childCount();
        current = &parent->addChild(part);
        if ((records += parent->childCount() - before) > kMaxRecords) return refused(tooMany);
      }
      continue;
    }
    if (!current) continue;  // under a key left out
    // Kept as it stands: a damaged value line, or a newer version's record.
    DWORD typeCode = 0;
    if (kind != "V" || !nameOf(first, name) || !typeOf(type, typeCode) || !fromHex(hex, data) ||
        !(newer || past.empty())) {
      current->keepRecord(line);
      if (++records > kMaxRecords) return refused(tooMany);
      continue;
    }
    // Not kept as a record: it would come back once the first is deleted.
    if (current->value(name)) keep(ERROR_BADDB, "has two values of one name in a key: the last read, never written");
    const std::size_t before = current->values().size();
    Value& value = current->setValue(name);
    value.type = typeCode;
    value.data = std::move(data);
    if ((records += current->values().size() - before) > kMaxRecords) return refused(tooMany);
  }
  return tree;
}

// A hive's parse and the bytes it was parsed from.
struct Cached {
  std::string bytes;
  FileStamp stamp;
  bool settled = false;  // the stamp alone vouches for the parse
  std::unique_ptr<Tree> tree;
};

std::mutex storeMutex;
std::map<fs::path, Cached> cache;  // by hive file: a test may switch machines

// The hive's file; nullopt (errno set) without a machine.
std::optional<fs::path> hiveFile(Hive hive) {
  return machineFile("registry", hive == Hive::LocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER");
}

// Why a hive could not be read, as the registry says it: anything but a
// regular file within the store bound is no hive.
LSTATUS readFailure(int error) {
  switch (error) {
    case EISDIR:
    case EINVAL:
    case ENXIO:
    case ELOOP:
    case EFBIG:
      return ERROR_BADDB;
    case EIO:
      return ERROR_REGISTRY_IO_FAILED;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    default:
      return static_cast<LSTATUS>(errorFromErrno(error));
  }
}

// What a kept parse may be taken on: the file's stamp, when it vouches for
// it (a read), or only the file's bytes (a write, under the hive's lock: an
// attribute cache, as on a network home folder, may answer a stale stamp).
enum class Trust { Stamp, Bytes };

// The current tree of the hive file: the kept parse while the file's bytes
// are those it was parsed from. Null with the failure when the file cannot
// be read, or reads as nothing (Tree::unreadable); only a missing file is an
// empty hive. A file refused is named in the trace, once.
Tree* current(const fs::path& file, Trust trust, LSTATUS& failure) {
  Cached& entry = cache[file];
  // The stamp is taken before the bytes are read, so that a replacement in
  // between leaves a stamp that differs from the next one.
  struct stat st {};
  const bool present = ::lstat(file.c_str(), &st) == 0;
  const FileStamp stamp = present ? FileStamp::of(st) : FileStamp{};
  if (trust == Trust::Bytes || !entry.tree || !entry.settled || entry.stamp != stamp) {
    const std::int64_t now = realTimeNow();
    std::string bytes;
    if (const int error = readWholeFile(file, bytes)) {
      cache.erase(file);
      if (const auto why = refusalOf(error); !why.empty())
        traceRefusedFile(file, std::string(why) + ": every call fails, never written");
      failure = readFailure(error);
      return nullptr;
    }
    if (!entry.tree || entry.bytes != bytes) {
      entry.tree = parse(bytes);
      entry.bytes = std::move(bytes);
      if (!entry.tree->keptBecause.empty()) traceRefusedFile(file, entry.tree->keptBecause);
    }
    if (present) entry.tree->written = toFileTime(st.st_mtim);
    entry.stamp = stamp;
    entry.settled = present && stampVouches(stamp, now);
  }
  if (entry.tree->unreadable) {
    failure = entry.tree->keepsFile;
    return nullptr;
  }
  return entry.tree.get();
}

LSTATUS transactLocked(const fs::path& file, const std::function<LSTATUS(Tree& tree, bool& changed)>& action) {
  LSTATUS failure = ERROR_SUCCESS;
  Tree* tree = current(file, Trust::Bytes, failure);
  if (!tree) return failure;
  bool changed = false;
  const LSTATUS result = action(*tree, changed);
  if (!changed) return result;
  // From here the tree holds the change: unless it is written, the next call
  // reads the file again.
  std::string text;
  LSTATUS written = tree->keepsFile;
  if (written == ERROR_SUCCESS && !encode(*tree, text)) written = ERROR_NOT_ENOUGH_QUOTA;
  if (written == ERROR_SUCCESS) {
    if (const int error = replaceFile(file, text)) written = static_cast<LSTATUS>(errorFromErrno(error));
  }
  if (written != ERROR_SUCCESS) {
    cache.erase(file);
    return written;
  }
  Cached& entry = cache[file];
  struct stat st {};
  entry.stamp = ::lstat(file.c_str(), &st) == 0 ? FileStamp::of(st) : FileStamp{};
  entry.settled = false;  // too fresh to tell from a change made at once by another writer
  entry.bytes = std::move(text);
  tree->written = toFileTime(st.st_mtim);
  return result;
}

}  // namespace

Key::~Key() {
  // A key nested deep would otherwise unwind a call per level.
  std::vector<std::unique_ptr<Key>> doomed;
  const auto takeChildren = [&](Key& key) {
    for (auto& [folded, child] : key.children_) doomed.push_back(std::move(child));
    key.children_.clear();
  };
  takeChildren(*this);
  while (!doomed.empty()) {
    const std::unique_ptr<Key> key = std::move(doomed.back());
    doomed.pop_back();
    takeChildren(*key);
  }
}

Key* Key::child(std::wstring_view childName) const {
  const auto it = children_.find(foldCase(childName));
  return it == children_.end() ? nullptr : it->second.get();
}

Key& Key::addChild(std::wstring_view childName) {
  auto& slot = children_[foldCase(childName)];
  if (!slot) {
    slot = std::make_unique<Key>(childName);
    childOrderStale_ = true;
  }
  return *slot;
}

void Key::keepRecord(std::string_view record) { otherRecords_.emplace_back(record); }

bool Key::removeChild(std::wstring_view childName) {
  if (!children_.erase(foldCase(childName))) return false;
  childOrderStale_ = true;
  return true;
}

const Key* Key::childAt(std::size_t index) const {
  if (index >= children_.size()) return nullptr;
  if (childOrderStale_ || childOrder_.size() != children_.size()) {
    childOrder_.clear();
    for (const auto& [folded, child] : children_) childOrder_.push_back(child.get());
    childOrderStale_ = false;
  }
  return childOrder_[index];
}

Value* Key::value(std::wstring_view valueName) { return const_cast<Value*>(std::as_const(*this).value(valueName)); }

const Value* Key::value(std::wstring_view valueName) const {
  const auto it = valueIndex_.find(foldCase(valueName));
  return it == valueIndex_.end() ? nullptr : &values_[it->second];
}

Value& Key::setValue(std::wstring_view valueName) {
  const auto [it, added] = valueIndex_.try_emplace(foldCase(valueName), values_.size());
  if (added) values_.push_back({std::wstring(valueName), REG_NONE, {}});
  return values_[it->second];
}

bool Key::removeValue(std::wstring_view valueName) {
  const auto it = valueIndex_.find(foldCase(valueName));
  if (it == valueIndex_.end()) return false;
  const std::size_t position = it->second;
  valueIndex_.erase(it);
  values_.erase(values_.begin() + static_cast<std::ptrdiff_t>(position));
  for (auto& [folded, at] : valueIndex_)
    if (at > position) --at;
  return true;
}

bool storable(std::wstring_view name) { return fromUtf8(toUtf8(name)) == name; }

Key* find(Key& root, const Path& path) { return const_cast<Key*>(find(std::as_const(root), path)); }

const Key* find(const Key& root, const Path& path) {
  const Key* key = &root;
  for (const auto& name : path)
    if (!(key = key->child(name))) return nullptr;
  return key;
}

LSTATUS read(Hive hive, const std::function<LSTATUS(const Tree& tree)>& action) {
  const auto found = hiveFile(hive);
  if (!found) return readFailure(errno);
  const fs::path& file = *found;
  std::lock_guard processLock(storeMutex);
  try {
    LSTATUS failure = ERROR_SUCCESS;
    const Tree* tree = current(file, Trust::Stamp, failure);
    return tree ? action(*tree) : failure;
  } catch (const std::bad_alloc&) {
    cache.erase(file);
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

LSTATUS transact(Hive hive, const std::function<LSTATUS(Tree& tree, bool& changed)>& action) {
  const auto found = hiveFile(hive);
  if (!found) return readFailure(errno);
  const fs::path& file = *found;
  // Taken before this process's lock, so that a thread waiting here for
  // another process's writer holds up no reader of this process.
  FileLock machineLock(file.string() + ".lock", FileLock::On::LockFile);
  if (!machineLock.held()) return readFailure(errno);
  std::lock_guard processLock(storeMutex);
  try {
    return transactLocked(file, action);
  } catch (const std::bad_alloc&) {
    cache.erase(file);
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

}  // namespace platform::detail::reg
