// The UI layer's own interface: the contract between dialogs and control
// classes, the scripted user that tests (and a future on-screen front end)
// drive the UI with, and the visible forms of a window (text dump, PNG).
// The Win32 and MFC names live in win/dialogs.h and win/afx*.h.
#pragma once

#include <win/user.h>

// --- Messages every control class of the layer handles ----------------------
// Both lie in the WM_APP range, at its top, away from the programs' own.

// The user chose item `wParam` (list, combo, tab, tree, list view: the index
// in the control's current order; a tree counts its visible items from the
// top). The control selects it and sends exactly the notifications Windows
// sends for a user's choice (CBN_SELCHANGE, LBN_SELCHANGE, TCN_SELCHANGING/
// TCN_SELCHANGE, TVN_SELCHANGING/TVN_SELCHANGED, LVN_ITEMCHANGED...). Returns
// TRUE when the choice was made, FALSE for an index out of range or a control
// that refuses it (disabled, or TCN_SELCHANGING said no).
constexpr UINT PLATFORM_WM_USER_CHOOSE = 0xBF00;

// Appends the control's items for a text dump: lParam points to a
// std::vector<std::wstring>; one line per item, without indentation, such as
// "[1] Letter (data 1) selected". Returns TRUE when the control has items to
// show (a class that does not handle it has none).
constexpr UINT PLATFORM_WM_DUMP_ITEMS = 0xBF01;

// Drawing: a window draws itself for a picture on WM_PRINTCLIENT (wParam the
// HDC, lParam PRF_CLIENT), its client area at the DC's origin, clipped to it.
// Children are drawn afterwards by the layer, each at its own place.
#ifndef PLATFORM_HAS_WM_PRINTCLIENT
constexpr UINT WM_PRINTCLIENT = 0x0318;
constexpr LPARAM PRF_CLIENT = 0x00000004;
#endif
