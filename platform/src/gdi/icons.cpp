// Icons and cursors: an AND mask and an XOR colour image, drawn as GDI draws
// them (destination AND mask, then XOR colour).
#include "gdi_internal.h"

namespace platform::gdi {

Icon::~Icon() {
  for (Bitmap* b : {mask, color})
    if (b) {
      untrack(b);
      delete b;
    }
}

}  // namespace platform::gdi

using namespace platform::gdi;

namespace {
Icon* findIcon(const void* h) { return find<Icon>(h, Kind::Icon); }

// The drawn size: the colour image, or the top half of a monochrome icon's mask.
SIZE iconSize(const Icon& icon) {
  if (icon.color) return {icon.color->width, icon.color->height};
  return {icon.mask->width, icon.mask->height / 2};
}

BOOL destroy(const void* h) {
  Guard g(lock());
  Icon* icon = findIcon(h);
  if (!icon) return FALSE;
  if (icon->stock) return TRUE;  // shared icons live for ever
  untrack(icon);
  delete icon;
  return TRUE;
}
}  // namespace

BOOL GetIconInfo(HICON h, ICONINFO* info) {
  Guard g(lock());
  Icon* icon = findIcon(h);
  if (!icon || !info) return FALSE;
  // The caller owns the bitmaps it is given, as in GDI.
  info->fIcon = icon->isIcon;
  info->xHotspot = icon->hotX;
  info->yHotspot = icon->hotY;
  info->hbmMask = reinterpret_cast<HBITMAP>(copyBitmap(*icon->mask));
  info->hbmColor = icon->color ? reinterpret_cast<HBITMAP>(copyBitmap(*icon->color)) : nullptr;
  return TRUE;
}

BOOL DestroyIcon(HICON icon) { return destroy(icon); }

BOOL DrawIconEx(HDC hdc, int x, int y, HICON h, int width, int height, UINT, HBRUSH, UINT flags) {
  Guard g(lock());
  DeviceContext* dc = findDC(hdc);
  Icon* icon = findIcon(h);
  if (!dc || !icon) return FALSE;
  SIZE size = iconSize(*icon);
  if (width <= 0) width = size.cx;
  if (height <= 0) height = size.cy;
  logCall(dc, "DrawIconEx %d,%d %dx%d flags=%X", x, y, width, height, flags);
  if (flags & DI_MASK) drawMask(dc, x, y, width, height, *icon->mask, 0, 0, size.cx, size.cy, SRCAND);
  if (flags & DI_IMAGE) {
    if (icon->color)
      drawBitmap(dc, x, y, width, height, *icon->color, 0, 0, size.cx, size.cy, RGB(255, 255, 255), SRCINVERT);
    else
      drawMask(dc, x, y, width, height, *icon->mask, 0, size.cy, size.cx, size.cy, SRCINVERT);
  }
  return TRUE;
}

BOOL DrawIcon(HDC hdc, int x, int y, HICON icon) { return DrawIconEx(hdc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL); }
