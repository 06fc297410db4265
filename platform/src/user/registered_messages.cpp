// Registered window messages: one number per name (case-insensitive), in
// 0xC000..0xFFFF. The number comes from a hash of the name, so that separate
// processes that register the same name agree; a clash within a process
// moves to the next free number.
#include "state.h"

#include <map>

namespace {

struct Registry {
  std::mutex mutex;
  std::map<std::wstring, UINT> byName;
  std::map<UINT, std::wstring> byNumber;
};

Registry& registry() {
  static Registry& r = *new Registry;
  return r;
}

constexpr UINT kFirst = 0xC000;
constexpr UINT kCount = 0x4000;

UINT hashOf(const std::wstring& name) {
  std::uint32_t hash = 2166136261u;  // FNV-1a
  for (wchar_t c : name) {
    hash ^= static_cast<std::uint32_t>(c);
    hash *= 16777619u;
  }
  return hash % kCount;
}

}  // namespace

UINT RegisterWindowMessageW(LPCWSTR name) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::wstring key = platform::wm::upperCase(name);
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  if (auto it = r.byName.find(key); it != r.byName.end()) return it->second;
  if (r.byNumber.size() == kCount) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  UINT slot = hashOf(key);
  while (r.byNumber.contains(kFirst + slot)) slot = (slot + 1) % kCount;
  r.byName.emplace(key, kFirst + slot);
  r.byNumber.emplace(kFirst + slot, key);
  return kFirst + slot;
}
