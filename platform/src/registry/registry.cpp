// The registry functions over the store: handles name a key by its path, so
// that a handle sees what other processes change and learns when its key is
// gone.
#include "store.h"

#include "../files/atomic.h"

#include <platform/registry.h>
#include <win/registry.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

using namespace platform::detail::reg;

// What a handle resolves to: a hive, the names on the path from its root, and the access asked for
// at opening, which opened() checks for each call.
struct OpenKey {
  Hive hive;
  Path path;
  REGSAM access;
};

// Guards handles and nextHandle.
std::mutex handleMutex;
std::map<ULONG_PTR, OpenKey> handles;
// Only ever grows, by 4 for each handle, so a closed handle's value is not handed out again.
ULONG_PTR nextHandle = 0x1000;

// The longest name a path component may have; names() rejects a path with a longer one.
constexpr std::size_t kMaxKeyName = 255;

// Predefined roots resolve without the lock and with full access. Other handles are copied out of
// the map, so the caller works without holding the lock.
std::optional<OpenKey> resolve(HKEY key) {
  if (key == HKEY_LOCAL_MACHINE) return OpenKey{Hive::LocalMachine, {}, KEY_ALL_ACCESS};
  if (key == HKEY_CURRENT_USER) return OpenKey{Hive::CurrentUser, {}, KEY_ALL_ACCESS};
  // The machine's view of the classes, as the system shows it by default.
  if (key == HKEY_CLASSES_ROOT) return OpenKey{Hive::LocalMachine, {L"SOFTWARE", L"Classes"}, KEY_ALL_ACCESS};
  std::lock_guard lock(handleMutex);
  const auto it = handles.find(reinterpret_cast<ULONG_PTR>(key));
  if (it == handles.end()) return std::nullopt;
  return it->second;
}

HKEY addHandle(OpenKey key) {
  std::lock_guard lock(handleMutex);
  const ULONG_PTR value = nextHandle;
  nextHandle += 4;
  handles.emplace(value, std::move(key));
  return reinterpret_cast<HKEY>(value);
}

// The names of a subkey path; a trailing or doubled '\' adds no name.
std::optional<Path> names(LPCWSTR subKey) {
  Path parts;
  std::wstring_view text = subKey ? subKey : L"";
  std::size_t start = 0;
  // The condition start <= size also handles the last component. "A\\\\B\\" gives {"A", "B"}, and
  // a null or empty subKey gives an empty Path, which is the key itself.
  while (start <= text.size()) {
    const auto end = std::min(text.find(L'\\', start), text.size());
    // A single component of 256 characters fails the whole path.
    if (end - start > kMaxKeyName) return std::nullopt;
    if (end > start) parts.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// A handle's key and the full path of a subkey below it.
struct Target {
  OpenKey base;
  Path path;
};

// Only joins the paths; whether the key is there is checked later by lookUp or under a
// transaction.
LSTATUS locate(HKEY key, LPCWSTR subKey, Target& target) {
  const auto base = resolve(key);
  if (!base) return ERROR_INVALID_HANDLE;
  const auto sub = names(subKey);
  if (!sub) return ERROR_INVALID_PARAMETER;
  target = {*base, base->path};
  target.path.insert(target.path.end(), sub->begin(), sub->end());
  return ERROR_SUCCESS;
}

// The key of an open handle that has `needed` access, or nothing with why.
std::optional<OpenKey> opened(HKEY handle, REGSAM needed, LSTATUS& status) {
  auto open = resolve(handle);
  // Every bit of needed must be in the handle's access.
  status = !open ? ERROR_INVALID_HANDLE : (open->access & needed) != needed ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
  if (status != ERROR_SUCCESS) open.reset();
  return open;
}

// Whether the target's key is there: ERROR_FILE_NOT_FOUND when it is not,
// ERROR_KEY_DELETED when the handle's own key is gone.
LSTATUS lookUp(const Target& target) {
  return read(target.base.hive, [&](const Tree& tree) -> LSTATUS {
    // The handle's own key is checked first, so a deleted base reports ERROR_KEY_DELETED and not
    // ERROR_FILE_NOT_FOUND.
    if (!find(tree.root, target.base.path)) return ERROR_KEY_DELETED;
    return find(tree.root, target.path) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  });
}

// Runs `action` on the key of an open handle that has `needed` access.
LSTATUS readKey(HKEY handle, REGSAM needed, const std::function<LSTATUS(const Key& key, const Tree& tree)>& action) {
  LSTATUS status = ERROR_SUCCESS;
  const auto open = opened(handle, needed, status);
  if (!open) return status;
  return read(open->hive, [&](const Tree& tree) -> LSTATUS {
    // The key is found by its path on each call, so the action sees the current tree.
    const Key* key = find(tree.root, open->path);
    return key ? action(*key, tree) : LSTATUS{ERROR_KEY_DELETED};
  });
}

// Runs `action` on the key of an open handle that has `needed` access, under
// the hive's lock; the hive is written when it sets `changed`.
LSTATUS changeKey(HKEY handle, REGSAM needed, const std::function<LSTATUS(Key& key, bool& changed)>& action) {
  LSTATUS status = ERROR_SUCCESS;
  const auto open = opened(handle, needed, status);
  if (!open) return status;
  return transact(open->hive, [&](Tree& tree, bool& changed) -> LSTATUS {
    // The search happens inside the transaction, so a key removed meanwhile gives
    // ERROR_KEY_DELETED and nothing is written.
    Key* key = find(tree.root, open->path);
    return key ? action(*key, changed) : LSTATUS{ERROR_KEY_DELETED};
  });
}

// Windows' data rule: NULL data asks for the size; a short buffer gets
// ERROR_MORE_DATA and the size needed.
LSTATUS copyData(const Value& value, LPDWORD type, LPBYTE data, LPDWORD size) {
  // Data without a size pointer is refused before anything is written.
  if (data && !size) return ERROR_INVALID_PARAMETER;
  if (type) *type = value.type;
  const auto needed = static_cast<DWORD>(value.data.size());
  if (!data) {
    if (size) *size = needed;
    return ERROR_SUCCESS;
  }
  const DWORD room = *size;
  *size = needed;
  if (room < needed) return ERROR_MORE_DATA;
  std::memcpy(data, value.data.data(), needed);
  return ERROR_SUCCESS;
}

// Copies a name into a buffer counted in characters, terminator included.
LSTATUS copyName(const std::wstring& name, LPWSTR buffer, LPDWORD length) {
  if (!buffer || !length) return ERROR_INVALID_PARAMETER;
  // *length must count the terminator, so a 5-character name needs 6. On failure *length stays as
  // given; on success it excludes the terminator.
  if (name.size() + 1 > *length) return ERROR_MORE_DATA;
  std::copy(name.begin(), name.end(), buffer);
  buffer[name.size()] = L'\0';
  *length = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

}  // namespace

LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM access, PHKEY result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  Target target;
  if (const LSTATUS status = locate(key, subKey, target); status != ERROR_SUCCESS) return status;
  const LSTATUS status = lookUp(target);
  // The access asked for is recorded here and enforced by later calls, not at opening.
  if (status == ERROR_SUCCESS) *result = addHandle({target.base.hive, target.path, access});
  return status;
}

LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM access, const void*, PHKEY result,
                        LPDWORD disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  Target target;
  if (const LSTATUS status = locate(key, subKey, target); status != ERROR_SUCCESS) return status;
  // The depth is limited to kMaxKeyDepth names.
  if (target.path.size() > kMaxKeyDepth) return ERROR_INVALID_PARAMETER;
  // below marks the first name that is not part of the handle's own path.
  const auto below = target.path.begin() + static_cast<std::ptrdiff_t>(target.base.path.size());
  // Creating below a handle needs KEY_CREATE_SUB_KEY on it; an empty subKey only opens the
  // handle's own key.
  if (below != target.path.end() && !(target.base.access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
  if (!std::all_of(below, target.path.end(), [](const std::wstring& name) { return storable(name); }))
    return ERROR_INVALID_PARAMETER;
  bool created = false;
  // A key that is there is opened as a read does it, without the lock.
  LSTATUS status = lookUp(target);
  if (status == ERROR_FILE_NOT_FOUND) {
    status = transact(target.base.hive, [&](Tree& tree, bool& changed) -> LSTATUS {
      Key* parent = find(tree.root, target.base.path);
      if (!parent) return ERROR_KEY_DELETED;
      for (auto name = below; name != target.path.end(); ++name) {
        // Only names with no existing child set created and changed. If another writer made the
        // key between lookUp and this transaction, nothing is written and the disposition reports
        // an existing key.
        if (!parent->child(*name)) created = changed = true;
        parent = &parent->addChild(*name);
      }
      return ERROR_SUCCESS;
    });
  }
  if (status != ERROR_SUCCESS) return status;
  *result = addHandle({target.base.hive, target.path, access});
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return ERROR_SUCCESS;
}

LSTATUS RegCloseKey(HKEY key) {
  // The predefined roots are never in the map, so closing them always succeeds.
  if (key == HKEY_LOCAL_MACHINE || key == HKEY_CURRENT_USER || key == HKEY_CLASSES_ROOT) return ERROR_SUCCESS;
  std::lock_guard lock(handleMutex);
  return handles.erase(reinterpret_cast<ULONG_PTR>(key)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LSTATUS RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size) {
  return readKey(key, KEY_QUERY_VALUE, [&](const Key& found, const Tree&) -> LSTATUS {
    // A null name reads the default value, stored under the empty name.
    const Value* value = found.value(name ? name : L"");
    return value ? copyData(*value, type, data, size) : ERROR_FILE_NOT_FOUND;
  });
}

LSTATUS RegSetValueExW(HKEY key, LPCWSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) {
  // The name and the data are checked before the hive is locked.
  if ((!data && size) || !storable(name ? name : L"")) return ERROR_INVALID_PARAMETER;
  return changeKey(key, KEY_SET_VALUE, [&](Key& found, bool& changed) -> LSTATUS {
    // Its text alone (two digits a byte) would pass the store bound.
    if (size > platform::detail::kMaxStoreBytes / 2) return ERROR_NOT_ENOUGH_QUOTA;
    Value* value = &found.setValue(name ? name : L"");
    value->type = type;
    // Null data with size 0 stores empty data of the given type.
    value->data.assign(reinterpret_cast<const char*>(data), data ? size : 0);
    changed = true;
    return ERROR_SUCCESS;
  });
}

LSTATUS RegDeleteValueW(HKEY key, LPCWSTR name) {
  return changeKey(key, KEY_SET_VALUE, [&](Key& found, bool& changed) -> LSTATUS {
    // A missing value leaves changed unset, so the hive is not written.
    if (!found.removeValue(name ? name : L"")) return ERROR_FILE_NOT_FOUND;
    changed = true;
    return ERROR_SUCCESS;
  });
}

LSTATUS RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD, LPWSTR keyClass,
                      LPDWORD classLength, FILETIME* lastWriteTime) {
  // Children are counted by position through childAt; an index past the last one gives
  // ERROR_NO_MORE_ITEMS.
  return readKey(key, KEY_ENUMERATE_SUB_KEYS, [&](const Key& found, const Tree& tree) -> LSTATUS {
    const Key* child = found.childAt(index);
    if (!child) return ERROR_NO_MORE_ITEMS;
    const LSTATUS status = copyName(child->name, name, nameLength);
    if (status != ERROR_SUCCESS) return status;
    // The class is always empty, and its terminator is written only when the buffer has room for
    // it.
    if (keyClass && classLength && *classLength) keyClass[0] = L'\0';
    if (classLength) *classLength = 0;
    // Every child reports the tree's single written time.
    if (lastWriteTime) *lastWriteTime = tree.written;
    return ERROR_SUCCESS;
  });
}

namespace platform::registry {
namespace {

// Runs `use` on the key at `path`, created when `create` is set.
template <class Use>
bool withKey(HKEY root, std::wstring_view path, bool create, Use use) {
  const std::wstring text(path);
  HKEY key = nullptr;
  // Creating asks for KEY_ALL_ACCESS, while opening asks only for KEY_READ.
  const LSTATUS opened =
      create ? RegCreateKeyExW(root, text.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr)
             : RegOpenKeyExW(root, text.c_str(), 0, KEY_READ, &key);
  if (opened != ERROR_SUCCESS) return false;
  const bool done = use(key);
  // Closed whatever use returns, so no handle is left in the map.
  RegCloseKey(key);
  return done;
}

bool setValue(HKEY root, std::wstring_view path, std::wstring_view name, DWORD type, const void* data, DWORD size) {
  return withKey(root, path, true, [&](HKEY key) {
    return RegSetValueExW(key, std::wstring(name).c_str(), 0, type, static_cast<const BYTE*>(data), size) ==
           ERROR_SUCCESS;
  });
}

}  // namespace

bool setString(HKEY root, std::wstring_view path, std::wstring_view name, std::wstring_view value, DWORD type) {
  const std::wstring text(value);
  // The size counts the terminator in bytes: "ab" gives (2 + 1) * 2 = 6.
  return setValue(root, path, name, type, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR)));
}

bool setDword(HKEY root, std::wstring_view path, std::wstring_view name, DWORD value) {
  return setValue(root, path, name, REG_DWORD, &value, sizeof value);
}

std::optional<std::wstring> getString(HKEY root, std::wstring_view path, std::wstring_view name) {
  std::optional<std::wstring> result;
  withKey(root, path, false, [&](HKEY key) {
    const std::wstring valueName(name);
    DWORD type = 0, size = 0;
    // The first query passes no buffer, which yields only the type and the size; any type other
    // than the two string types gives no result.
    if (RegQueryValueExW(key, valueName.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
      return false;
    std::wstring text(size / sizeof(WCHAR), L'\0');
    size = static_cast<DWORD>(text.size() * sizeof(WCHAR));
    // If the value grew between the two queries, this one fails with ERROR_MORE_DATA and no result
    // is given.
    if (RegQueryValueExW(key, valueName.c_str(), nullptr, nullptr, reinterpret_cast<LPBYTE>(text.data()), &size) !=
        ERROR_SUCCESS)
      return false;
    // Cuts at the first NUL, which drops the terminator and anything stored after it.
    result = text.substr(0, text.find(L'\0'));
    return true;
  });
  return result;
}

LSTATUS readDword(HKEY root, std::wstring_view path, std::wstring_view name, DWORD& value) {
  const std::wstring text(path);
  HKEY key = nullptr;
  LSTATUS status = RegOpenKeyExW(root, text.c_str(), 0, KEY_READ, &key);
  if (status != ERROR_SUCCESS) return status;
  DWORD type = 0, number = 0, size = sizeof number;
  status = RegQueryValueExW(key, std::wstring(name).c_str(), nullptr, &type, reinterpret_cast<LPBYTE>(&number), &size);
  RegCloseKey(key);
  // A value of another type or size, or one too large for 4 bytes (ERROR_MORE_DATA), is reported
  // as missing. value changes only on success.
  if (status == ERROR_MORE_DATA || (status == ERROR_SUCCESS && (type != REG_DWORD || size != sizeof number)))
    return ERROR_FILE_NOT_FOUND;
  if (status == ERROR_SUCCESS) value = number;
  return status;
}

std::optional<DWORD> getDword(HKEY root, std::wstring_view path, std::wstring_view name) {
  DWORD value = 0;
  return readDword(root, path, name, value) == ERROR_SUCCESS ? std::optional(value) : std::nullopt;
}

bool deleteTree(HKEY root, std::wstring_view path) {
  Target target;
  // An empty path is refused, so the handle's own root key is never deleted by this call.
  if (locate(root, std::wstring(path).c_str(), target) != ERROR_SUCCESS || target.path.empty()) return false;
  return transact(target.base.hive, [&](Tree& tree, bool& changed) -> LSTATUS {
           Key* parent = find(tree.root, Path(target.path.begin(), target.path.end() - 1));
           // changed is set only when a child was removed; a missing key still gives true.
           if (parent) changed = parent->removeChild(target.path.back());
           return ERROR_SUCCESS;
         }) == ERROR_SUCCESS;
}

}  // namespace platform::registry
