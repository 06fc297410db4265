// The layer's side of GDI: surfaces for windows, PNG output, pixels and the
// draw log, for the window manager and for tests.
#pragma once

#include <win/gdi.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

// A device context on a new 32-bit surface of the given size, filled white.
// The window manager makes one per window (its GetDC/BeginPaint hand it out);
// it is destroyed with DeleteDC. Blits from it and compatible bitmaps are
// colour, as from the screen.
HDC createSurfaceDC(int width, int height);

// A DC that draws on part of a surface DC's surface (a child window painting
// into its top-level window's surface): its (0, 0) is the area's top-left
// corner and it never draws outside the area, whatever clip region is
// selected into it. A sub-DC of a sub-DC stays inside its parent's area. The
// surface lives while any DC on it does; destroyed with DeleteDC.
HDC createSubDC(HDC surfaceDC, const RECT& area);

// Cuts the DC's clip to the union of `rects` (logical coordinates), as
// IntersectClipRect cuts it to one rectangle; returns the kind of region
// left (NULLREGION, SIMPLEREGION, COMPLEXREGION) or ERROR.
int intersectClipRects(HDC hdc, const std::vector<RECT>& rects);

// Gives a surface DC (not a sub-DC) a new size, keeping the pixels that still fit (the rest
// is white). FALSE for a memory DC.
BOOL resizeSurfaceDC(HDC hdc, int width, int height);

// The size of what a DC draws on: its surface, or its selected bitmap.
SIZE surfaceSize(HDC hdc);

// Writes what a DC draws on (its surface or its selected bitmap) as a PNG.
bool writePng(HDC hdc, const std::filesystem::path& file);
bool writePng(HBITMAP bitmap, const std::filesystem::path& file);

// The pixels of what a DC draws on, row by row from the top, each 0x00RRGGBB
// (surfaceSize gives the rows' length); nothing for an unknown DC.
std::vector<std::uint32_t> surfacePixels(HDC hdc);
// The pixels of `area` of a surface DC (cut to the surface), row by row.
std::vector<std::uint32_t> surfacePixels(HDC hdc, const RECT& area);

// Reads a PNG into a new 32-bit bitmap; null when the file is not a PNG.
HBITMAP readPng(const std::filesystem::path& file);

// Pixel of a bitmap, as GetPixel reads it from a DC; CLR_INVALID outside.
COLORREF bitmapPixel(HBITMAP bitmap, int x, int y);

// The draw log: one line per drawing call on a DC, in the order made, such as
// "BitBlt 0,0 16x16 src=16x16@0,0 rop=00CC0020" or "TextOutW 4,2 \"OK\"".
// Off until enabled for that DC; a DC that is not logging returns nothing.
void setDrawLog(HDC hdc, bool on);
std::vector<std::string> drawLog(HDC hdc);
void clearDrawLog(HDC hdc);

// What the blits (BitBlt, StretchBlt and their kin) of the process have done
// so far, for tests and benchmarks of what a redraw costs: the destination
// pixels they reached and the pixels of the resized pictures they made.
struct BlitCounts {
  std::uint64_t written = 0;
  std::uint64_t stretched = 0;
};
BlitCounts blitCounts();

// Dialog base units of a font: the average
// width of the Latin letters and the character height, in pixels. A dialog
// unit is a quarter of the first horizontally and an eighth of the second
// vertically. Null gives the units of the dialog font "MS Shell Dlg" 8.
SIZE dialogBaseUnits(HFONT font);

// Converts a rectangle in dialog units to pixels with the given base units, as
// MapDialogRect does for a dialog whose font has them.
RECT dialogUnitsToPixels(const RECT& units, SIZE baseUnits);

// Creates the font of a dialog template: face name and size in points, at the
// layer's 96 pixels per inch.
HFONT createDialogFont(const std::wstring& face, int pointSize, int weight = 400, bool italic = false);

// The font file that a face name draws with (every face maps to one of the
// bundled DejaVu files, so that metrics never depend on the machine).
std::filesystem::path fontFileFor(const std::wstring& face, int weight, bool italic);

}  // namespace platform
