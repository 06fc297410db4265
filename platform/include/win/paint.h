// Painting under its Win32 names: WM_PAINT with BeginPaint/EndPaint, window
// DCs, invalidation.
//
// What a window shows is what it paints when asked. A window made invalid
// (InvalidateRect) gets one WM_PAINT through its queue; UpdateWindow paints
// an invalid window at once and, on a display, shows its top-level window
// there at once (RedrawWindow with RDW_UPDATENOW too). The DC a paint or GetDC
// hands out draws on a scratch surface of the client area's size, except
// while the layer takes a picture of the window (platform::ui::render): then
// it draws on the picture, at the window's place. BeginPaint erases first:
// WM_ERASEBKGND, and where the window does not handle it, its class's brush.
#pragma once

#include <win/gdi.h>
#include <win/user.h>

struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
};
using LPPAINTSTRUCT = PAINTSTRUCT*;

constexpr UINT RDW_INVALIDATE = 0x0001;
constexpr UINT RDW_ERASE = 0x0004;
constexpr UINT RDW_VALIDATE = 0x0008;
constexpr UINT RDW_ALLCHILDREN = 0x0080;
constexpr UINT RDW_UPDATENOW = 0x0100;
constexpr UINT RDW_ERASENOW = 0x0200;

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT paint);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint);
HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC hdc);
// A null rectangle is the whole client area.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
BOOL UpdateWindow(HWND hwnd);
BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags);
