// Menus under their Win32 names, as far as the programs use them: the
// window's system menu, its items and their state. There is no screen to
// open a menu on; the scripted user chooses an item (platform/ui.h), and a
// disabled Close item keeps the close box and Alt+F4 from closing the window.
#pragma once

#include <win/user.h>

constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_SEPARATOR = 0x0800;
constexpr WPARAM SC_SIZE = 0xF000;
constexpr WPARAM SC_MOVE = 0xF010;
constexpr WPARAM SC_MAXIMIZE = 0xF030;

// The window's system menu (made on first use with Restore, Move, Size,
// Minimize, Maximize, a separator and Close); with `revert`, the standard
// menu is restored and null returned.
HMENU GetSystemMenu(HWND hwnd, BOOL revert);
BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, LPCWSTR text);
BOOL DeleteMenu(HMENU menu, UINT item, UINT flags);
// The item's previous state (MF_GRAYED, MF_DISABLED), or -1 for no such item.
DWORD EnableMenuItem(HMENU menu, UINT item, UINT flags);
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
int GetMenuItemCount(HMENU menu);
UINT GetMenuItemID(HMENU menu, int position);
int GetMenuStringW(HMENU menu, UINT item, LPWSTR buffer, int maxCount, UINT flags);
#define AppendMenu AppendMenuW
#define GetMenuString GetMenuStringW
