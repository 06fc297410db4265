// Menus: each a list of items kept by the layer; the system menus by window.
#include <win/menus.h>

#include <platform/text.h>
#include <platform/window_manager.h>
#include <win/text.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Separators are stored with empty text, and a lookup by command id skips them whatever their id.
struct Item {
  UINT flags;
  UINT_PTR id;
  std::wstring text;
};

// All menu state sits under one mutex. Handles are made from `next`, which starts at 1 and only
// grows, so no handle is null and none is given twice.
struct Menus {
  std::mutex mutex;
  std::map<HMENU, std::vector<Item>> items;
  std::map<HWND, HMENU> systemMenus;
  ULONG_PTR next = 1;
};

Menus& menus() {
  // Allocated once and never destroyed, so calls made while statics are torn down still find it.
  static Menus& m = *new Menus;
  return m;
}

std::vector<Item> standardSystemMenu() {
  return {{MF_STRING, SC_RESTORE, L"&Restore"},    {MF_STRING, SC_MOVE, L"&Move"},
          {MF_STRING, SC_SIZE, L"&Size"},          {MF_STRING, SC_MINIMIZE, L"Mi&nimize"},
          {MF_STRING, SC_MAXIMIZE, L"Ma&ximize"},  {MF_SEPARATOR, 0, L""},
          {MF_STRING, SC_CLOSE, L"&Close\tAlt+F4"}};
}

// The item a command id or position names; null when there is none.
Item* findLocked(HMENU menu, UINT item, UINT flags) {
  // The caller must hold the mutex. By position, 2 in a three-item list names the third item and 3
  // names none; by command, the first non-separator with that id wins.
  auto it = menus().items.find(menu);
  if (it == menus().items.end()) return nullptr;
  auto& list = it->second;
  if (flags & MF_BYPOSITION) return item < list.size() ? &list[item] : nullptr;
  for (auto& entry : list)
    if (!(entry.flags & MF_SEPARATOR) && entry.id == item) return &entry;
  return nullptr;
}

}  // namespace

HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
  if (!IsWindow(hwnd)) return nullptr;
  auto& m = menus();
  std::lock_guard lock(m.mutex);
  auto found = m.systemMenus.find(hwnd);
  // Reverting puts back the standard items and answers null, and creates no menu for a window that
  // has none.
  if (revert) {
    if (found != m.systemMenus.end()) m.items[found->second] = standardSystemMenu();
    return nullptr;
  }
  if (found != m.systemMenus.end()) return found->second;
  // Created on the first call for a window; later calls return the same handle.
  auto menu = reinterpret_cast<HMENU>(m.next++);
  m.items[menu] = standardSystemMenu();
  m.systemMenus[hwnd] = menu;
  return menu;
}

BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, LPCWSTR text) {
  std::lock_guard lock(menus().mutex);
  auto it = menus().items.find(menu);
  if (it == menus().items.end()) return FALSE;
  it->second.push_back({flags, id, (flags & MF_SEPARATOR) || !text ? L"" : text});
  return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT item, UINT flags) {
  std::lock_guard lock(menus().mutex);
  Item* found = findLocked(menu, item, flags);
  if (!found) return FALSE;
  auto& list = menus().items[menu];
  // The item's index is its offset from the list's start; the item was found, so the list exists.
  list.erase(list.begin() + (found - list.data()));
  return TRUE;
}

DWORD EnableMenuItem(HMENU menu, UINT item, UINT flags) {
  std::lock_guard lock(menus().mutex);
  Item* found = findLocked(menu, item, flags);
  if (!found) return static_cast<DWORD>(-1);
  // Only the grayed and disabled bits change: an item with MF_GRAYED, given MF_ENABLED, returns
  // MF_GRAYED and is left with neither.
  const DWORD previous = found->flags & (MF_GRAYED | MF_DISABLED);
  found->flags = (found->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
  return previous;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  std::lock_guard lock(menus().mutex);
  Item* found = findLocked(menu, item, flags);
  return found ? found->flags : static_cast<UINT>(-1);
}

int GetMenuItemCount(HMENU menu) {
  std::lock_guard lock(menus().mutex);
  auto it = menus().items.find(menu);
  return it == menus().items.end() ? -1 : static_cast<int>(it->second.size());
}

UINT GetMenuItemID(HMENU menu, int position) {
  std::lock_guard lock(menus().mutex);
  Item* found = findLocked(menu, static_cast<UINT>(position), MF_BYPOSITION);
  return found && !(found->flags & MF_SEPARATOR) ? static_cast<UINT>(found->id) : static_cast<UINT>(-1);
}

int GetMenuStringW(HMENU menu, UINT item, LPWSTR buffer, int maxCount, UINT flags) {
  std::lock_guard lock(menus().mutex);
  Item* found = findLocked(menu, item, flags);
  if (!found) return 0;
  // With no room, the full length is returned and nothing copied; else lstrcpynW keeps maxCount -
  // 1 characters, so "&Restore" with maxCount 4 gives "&Re" and 3.
  if (!buffer || maxCount <= 0) return static_cast<int>(found->text.size());
  lstrcpynW(buffer, found->text.c_str(), maxCount);
  return lstrlenW(buffer);
}
