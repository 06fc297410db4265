// The registry's tree and its file in the machine-state folder.
#pragma once

#include <platform/registry.h>
#include <win/registry.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform::detail::reg {

struct Value {
  std::wstring name;
  DWORD type = REG_NONE;
  std::string data;
};

struct Key {
  std::wstring name;
  std::map<std::wstring, std::unique_ptr<Key>> children;  // by case-folded name: Windows' order
  std::vector<Value> values;                              // in creation order

  Key* child(std::wstring_view childName) const;
  Key& addChild(std::wstring_view childName);
  Value* value(std::wstring_view valueName);
};

using Path = std::vector<std::wstring>;

// Follows a path from `root`; null when a key on the way is missing.
Key* find(Key& root, const Path& path);

enum class Hive { LocalMachine, CurrentUser };

struct Tree {
  Key root;
  FILETIME written{};  // when the file was last replaced
};

// Runs `action` on a hive's current tree, holding the hive's lock across
// processes; when it sets `changed`, the tree is written back before the lock
// is released. Returns the action's result, or the write's failure.
LSTATUS transact(Hive hive, const std::function<LSTATUS(Tree& tree, bool& changed)>& action);

}  // namespace platform::detail::reg
