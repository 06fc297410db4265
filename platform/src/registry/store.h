// The registry's tree and its file in the machine-state folder.
#pragma once

#include <platform/registry.h>
#include <win/registry.h>

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::detail::reg {

// Windows' bound on a key's depth below its root.
inline constexpr std::size_t kMaxKeyDepth = 512;

// The most records (keys, values and records of other kinds together) a
// hive holds: far above any real one (the suite's hold hundreds; one key of
// 80,000 values reads in 40 ms), and what keeps a hostile hive's parse within
// a few hundred megabytes: the store bound alone would let a hive of the
// smallest records cost each process's first call 11 s and 2.5 GB. A hive
// past it reads as damaged and is never written over.
inline constexpr std::size_t kMaxRecords = 250'000;

struct Value {
  std::wstring name;
  DWORD type = REG_NONE;
  std::string data;
};

// A key with its subkeys, by case-folded name (Windows' enumeration order),
// and its values, in creation order and found by folded name. Destroyed
// without recursion, whatever its depth.
class Key {
 public:
  explicit Key(std::wstring_view keyName = {}) : name(keyName) {}
  ~Key();
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;

  std::wstring name;

  Key* child(std::wstring_view childName) const;
  Key& addChild(std::wstring_view childName);
  bool removeChild(std::wstring_view childName);
  std::size_t childCount() const { return children_.size(); }
  // The subkey at `index` in name order; null past the end.
  const Key* childAt(std::size_t index) const;
  const std::map<std::wstring, std::unique_ptr<Key>>& children() const { return children_; }

  Value* value(std::wstring_view valueName);
  const Value* value(std::wstring_view valueName) const;
  // The value of that name, added at the end when missing.
  Value& setValue(std::wstring_view valueName);
  bool removeValue(std::wstring_view valueName);
  const std::vector<Value>& values() const { return values_; }

  // A record of a kind this version does not know, kept as it stands.
  void keepRecord(std::string_view record);
  const std::vector<std::string>& otherRecords() const { return otherRecords_; }

 private:
  std::map<std::wstring, std::unique_ptr<Key>> children_;
  mutable std::vector<const Key*> childOrder_;  // children_ by position, rebuilt when stale
  mutable bool childOrderStale_ = false;
  std::vector<Value> values_;
  std::map<std::wstring, std::size_t> valueIndex_;  // folded name to position in values_
  std::vector<std::string> otherRecords_;
};

using Path = std::vector<std::wstring>;

// Whether the hive holds the name as it is: the hive is UTF-8 text, where
// half of a surrogate pair or a code point past Unicode would be written as
// U+FFFD, making two names one.
bool storable(std::wstring_view name);

// Follows a path from `root`; null when a key on the way is missing.
Key* find(Key& root, const Path& path);
const Key* find(const Key& root, const Path& path);

enum class Hive { LocalMachine, CurrentUser };

struct Tree {
  std::string header;  // the header line a rewrite writes
  Key root;
  FILETIME written{};  // when the file was last replaced
  // Why the file must not be written over (ERROR_SUCCESS when it may be): it
  // holds records this reader had to leave out, which a rewrite would lose
  // (ERROR_BADDB), or is of a newer version, which a rewrite would narrow
  // (ERROR_ACCESS_DENIED).
  LSTATUS keepsFile = ERROR_SUCCESS;
  // Nothing of the file reads (it is not a hive, or is past the bounds): every
  // call fails with keepsFile, so that no program takes it for a first run.
  bool unreadable = false;
  std::string keptBecause;  // why keepsFile, for the trace
};

// Runs `action` on a hive's current tree without the hive's lock: the file is
// only ever replaced whole, by a rename. Returns the action's result, or the
// failure to read the hive (nothing is then run; only a missing hive reads as
// empty, and one that is not a hive or is past the bounds fails with
// ERROR_BADDB).
LSTATUS read(Hive hive, const std::function<LSTATUS(const Tree& tree)>& action);

// Runs `action` on the tree of the hive's bytes as read under the hive's lock
// across processes; when it sets `changed`, the tree is written back before
// the lock is released. Returns the action's result, or the failure to read
// the hive (as for read) or to write it (a hive the change would take past
// the store bound or kMaxRecords: ERROR_NOT_ENOUGH_QUOTA; one that must not be
// written over: its keepsFile; the file kept either way).
LSTATUS transact(Hive hive, const std::function<LSTATUS(Tree& tree, bool& changed)>& action);

}  // namespace platform::detail::reg
