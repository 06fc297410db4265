#include "store.h"

#include "../files/atomic.h"
#include "../files/filetime.h"
#include "../files/nocase.h"

#include <platform/files.h>
#include <platform/machine.h>
#include <platform/utf8.h>
#include <win/files.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <mutex>
#include <sstream>

namespace platform::detail::reg {
namespace {

namespace fs = std::filesystem;

// File format, UTF-8 text, one record a line:
//   ORVAN-REGISTRY 1
//   K =<path>                    a key, by its path from the root ('\' between names)
//   V =<name> <type> <hex data>  a value of the key above
// Names are written after '=' (so that an empty name shows), with '%' and
// every byte up to the blank, and DEL, as %XX.
constexpr std::string_view kHeader = "ORVAN-REGISTRY 1";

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

bool nameOf(std::string_view token, std::wstring& name) {
  std::string bytes;
  if (token.empty() || token[0] != '=' || !unescape(token.substr(1), bytes)) return false;
  name = fromUtf8(bytes);
  return true;
}

bool fromHex(std::string_view text, std::string& bytes) {
  bytes.clear();
  if (text.size() % 2) return false;
  for (std::size_t i = 0; i < text.size(); i += 2)
    if (!decodePair(text.substr(i, 2), bytes)) return false;
  return true;
}

std::string toHex(std::string_view bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char byte : bytes) {
    out += digits[byte >> 4];
    out += digits[byte & 0xF];
  }
  return out;
}

void writeKey(const Key& key, const std::wstring& path, std::string& out) {
  out += "K " + escape(path) + "\n";
  for (const auto& value : key.values)
    out += "V " + escape(value.name) + " " + std::to_string(value.type) + " " + toHex(value.data) + "\n";
  for (const auto& [folded, child] : key.children)
    writeKey(*child, path.empty() ? child->name : path + L"\\" + child->name, out);
}

Path split(std::wstring_view path) {
  Path parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    const auto end = std::min(path.find(L'\\', start), path.size());
    if (end > start) parts.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// Reads the records that are well formed; a damaged line is skipped, so a
// damaged file loses only what it damaged.
void parse(std::string_view text, Key& root) {
  std::istringstream in{std::string(text)};
  std::string line;
  if (!std::getline(in, line) || line != kHeader) return;
  Key* current = &root;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string kind, first, type, data;
    fields >> kind >> first;
    std::wstring name;
    if (!nameOf(first, name)) continue;
    if (kind == "K") {
      current = &root;
      for (const auto& part : split(name)) current = &current->addChild(part);
    } else if (kind == "V" && fields >> type) {
      fields >> data;  // empty data has no field
      std::string bytes;
      DWORD typeCode = 0;
      const auto [end, error] = std::from_chars(type.data(), type.data() + type.size(), typeCode);
      if (error != std::errc{} || end != type.data() + type.size() || !fromHex(data, bytes)) continue;
      Value* existing = current->value(name);
      Value& value = existing ? *existing : current->values.emplace_back();
      value = {name, typeCode, bytes};
    }
  }
}

struct Identity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = -1;
  struct timespec modified {};
  bool operator==(const Identity& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
  }
};

Identity identityOf(const struct stat& st) { return {st.st_dev, st.st_ino, st.st_size, st.st_mtim}; }

struct Cached {
  fs::path file;
  Identity identity;
  std::unique_ptr<Tree> tree;
};

std::mutex storeMutex;
std::map<fs::path, Cached> cache;  // by hive file: a test may switch machines

fs::path hiveFile(Hive hive) {
  return machinePath("registry") / (hive == Hive::LocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER");
}

// The current tree of the file, from the cache when the file is unchanged.
Tree& current(const fs::path& file) {
  Cached& entry = cache[file];
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    if (fd >= 0) ::close(fd);
    entry.identity = {};
    entry.tree = std::make_unique<Tree>();
    return *entry.tree;
  }
  if (entry.tree && entry.identity == identityOf(st)) {
    ::close(fd);
    return *entry.tree;
  }
  std::string bytes;
  char chunk[16384];
  for (ssize_t got; (got = ::read(fd, chunk, sizeof chunk)) > 0;) bytes.append(chunk, static_cast<std::size_t>(got));
  ::close(fd);
  entry.identity = identityOf(st);
  entry.tree = std::make_unique<Tree>();
  entry.tree->written = toFileTime(st.st_mtim);
  parse(bytes, entry.tree->root);
  return *entry.tree;
}

}  // namespace

Key* Key::child(std::wstring_view childName) const {
  const auto it = children.find(foldCase(childName));
  return it == children.end() ? nullptr : it->second.get();
}

Key& Key::addChild(std::wstring_view childName) {
  auto& slot = children[foldCase(childName)];
  if (!slot) {
    slot = std::make_unique<Key>();
    slot->name = childName;
  }
  return *slot;
}

Value* Key::value(std::wstring_view valueName) {
  const auto it = std::find_if(values.begin(), values.end(),
                               [&](const Value& value) { return equalsNoCase(value.name, valueName); });
  return it == values.end() ? nullptr : &*it;
}

Key* find(Key& root, const Path& path) {
  Key* key = &root;
  for (const auto& name : path)
    if (!(key = key->child(name))) return nullptr;
  return key;
}

LSTATUS transact(Hive hive, const std::function<LSTATUS(Tree& tree, bool& changed)>& action) {
  std::lock_guard processLock(storeMutex);
  const fs::path file = hiveFile(hive);
  FileLock machineLock(file.string() + ".lock", FileLock::On::LockFile);
  if (!machineLock.held()) return static_cast<LSTATUS>(errorFromErrno(errno));
  Tree& tree = current(file);
  bool changed = false;
  const LSTATUS result = action(tree, changed);
  if (!changed) return result;
  std::string text(kHeader);
  text += "\n";
  writeKey(tree.root, L"", text);
  if (const int error = replaceFile(file, text)) {
    cache.erase(file);  // the next call reads what the file holds
    return static_cast<LSTATUS>(errorFromErrno(error));
  }
  struct stat st {};
  if (::stat(file.c_str(), &st) == 0) {
    cache[file].identity = identityOf(st);
    tree.written = toFileTime(st.st_mtim);
  }
  return result;
}

}  // namespace platform::detail::reg
