// The handle table, stock objects, device contexts and their attributes.
#include "gdi_internal.h"

#include <platform/utf8.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <unordered_set>

namespace platform::gdi {

// Never destroyed: static objects of other modules may release GDI objects
// while the process exits.
std::recursive_mutex& lock() {
  // Recursive because locked entry points call each other while holding it: SelectObject calls
  // SelectClipRgn, and brushOrSysColor calls GetSysColorBrush from inside locked drawing calls.
  static auto* m = new std::recursive_mutex;
  return *m;
}

namespace {
// Addresses of every registered object. A handle counts as valid only while its address is in this
// set, so lookups can reject stale or made-up pointers without dereferencing them. It is leaked
// like the lock, for the same reason.
std::unordered_set<const void*>& live() {
  static auto* set = new std::unordered_set<const void*>;
  return *set;
}
}  // namespace

// Zero width or height passes. The product is formed in long long, so two sides that each pass the
// kMaxSide test cannot overflow int before they are compared with kMaxPixels.
bool sizeAllowed(int width, int height) {
  return width >= 0 && height >= 0 && width <= kMaxSide && height <= kMaxSide &&
         static_cast<long long>(width) * height <= kMaxPixels;
}

// Only registers or forgets the address. Ownership stays with the caller, and untrack never frees
// anything.
void track(Object* object) { live().insert(object); }
void untrack(Object* object) { live().erase(object); }

// The live set is checked before the cast, so a freed or unknown handle yields nullptr instead of
// a dangling Object. The kind is not checked here; callers switch on it.
Object* findAny(const void* handle) {
  if (!handle || !live().count(handle)) return nullptr;
  return static_cast<Object*>(const_cast<void*>(handle));
}

// Typed lookups that pass the expected Kind to find, so a handle of the wrong kind is refused.
DeviceContext* findDC(HDC hdc) { return find<DeviceContext>(hdc, Kind::DC); }
Bitmap* findBitmap(HBITMAP h) { return find<Bitmap>(h, Kind::Bitmap); }

// Counts one reference from a DC state, current or saved. Null is ignored, so empty slots can be
// passed without checks.
void hold(Object* o) {
  if (o) ++o->holders;
}

// The only place a pending deletion completes: the object is freed when its last holder lets go
// after DeleteObject marked it. An object that was never deleted stays alive at zero holders.
// Stock objects are never marked, so they survive.
void release(Object* o) {
  if (!o) return;
  --o->holders;
  if (o->holders == 0 && o->deletePending) {
    untrack(o);
    delete o;
  }
}

// Treats the mapping as a pure offset: only device(0,0) is consulted. For example, an origin
// landing at (10,5) turns {0,0,4,4} into {10,5,14,9}. logicalRect below undoes it.
RECT deviceRect(const DeviceContext* dc, const RECT& r) {
  POINT o = device(dc, 0, 0);
  return {r.left + o.x, r.top + o.y, r.right + o.x, r.bottom + o.y};
}

RECT logicalRect(const DeviceContext* dc, const RECT& r) {
  POINT o = device(dc, 0, 0);
  return {r.left - o.x, r.top - o.y, r.right - o.x, r.bottom - o.y};
}

// ---- Stock objects ----

namespace {
// Marks and registers the object but takes no hold. Stock objects survive because DeleteObject
// returns before marking them, so release never finds them pending.
template <class T>
T* makeStock(T* o) {
  o->stock = true;
  track(o);
  return o;
}

// Returns an unregistered pen; CreatePen tracks it directly and the stock table tracks it through
// makeStock.
Pen* makePen(int style, int width, COLORREF color) {
  auto* p = new Pen;
  p->style = style;
  p->width = width;
  p->color = color;
  return p;
}

Brush* makeSolidBrush(COLORREF color) {
  auto* b = new Brush;
  b->color = color;
  return b;
}
}  // namespace

// Built once, on the first call. The array follows the order WHITE_PEN, BLACK_PEN, NULL_PEN, so
// index - WHITE_PEN picks the matching pen. Any other index gives nullptr.
Pen* stockPen(int index) {
  static Pen* pens[3] = {makeStock(makePen(PS_SOLID, 1, RGB(255, 255, 255))),
                         makeStock(makePen(PS_SOLID, 1, RGB(0, 0, 0))), makeStock(makePen(PS_NULL, 1, 0))};
  return index >= WHITE_PEN && index <= NULL_PEN ? pens[index - WHITE_PEN] : nullptr;
}

// Indexed with the stock constant itself, so the array runs from WHITE_BRUSH through NULL_BRUSH:
// five solid greys from white down to black, then the null-style brush.
Brush* stockBrush(int index) {
  static Brush* brushes[6] = {makeStock(makeSolidBrush(RGB(255, 255, 255))),
                              makeStock(makeSolidBrush(RGB(192, 192, 192))),
                              makeStock(makeSolidBrush(RGB(128, 128, 128))),
                              makeStock(makeSolidBrush(RGB(64, 64, 64))),
                              makeStock(makeSolidBrush(RGB(0, 0, 0))),
                              [] {
                                // The null brush keeps the default colour; only its style differs
                                // from the solid ones.
                                auto* b = makeStock(new Brush);
                                b->style = BS_NULL;
                                return b;
                              }()};
  return index >= WHITE_BRUSH && index <= NULL_BRUSH ? brushes[index] : nullptr;
}

// The 1x1, one-bit bitmap that every new memory DC starts with. Because it is stock, SelectObject
// and RestoreDC never set its selectedInto, so any number of DCs can share it.
Bitmap* stockMonoBitmap() {
  static Bitmap* bitmap = [] {
    Bitmap* b = newBitmap(1, 1, 1);
    b->stock = true;
    return b;
  }();
  return bitmap;
}

// ---- Device contexts ----

DeviceContext::~DeviceContext() {
  // Drops the references a state holds and frees a selected bitmap for use by another DC. Saved
  // states are released first, then the current one, each exactly once per hold taken by newDC,
  // SaveDC or SelectObject.
  auto releaseState = [](DcState& st) {
    release(st.pen);
    release(st.brush);
    release(st.font);
    if (st.bitmap && st.bitmap->selectedInto) st.bitmap->selectedInto = nullptr;
    release(st.bitmap);
  };
  for (auto& st : saved) releaseState(st);
  releaseState(s);
}

namespace {
// Starts a DC with the stock black pen, white brush and system font, each held once so that later
// swaps and the destructor can release them uniformly. The bitmap slot is left to the caller: a
// memory DC gets the stock mono bitmap, a surface DC its own surface.
DeviceContext* newDC(bool memory) {
  auto* dc = new DeviceContext;
  dc->memory = memory;
  dc->s.pen = stockPen(BLACK_PEN);
  dc->s.brush = stockBrush(WHITE_BRUSH);
  dc->s.font = stockFont(SYSTEM_FONT);
  dc->s.textColor = RGB(0, 0, 0);
  dc->s.bkColor = RGB(255, 255, 255);
  dc->s.bkMode = OPAQUE;
  dc->s.stretchMode = BLACKONWHITE;
  dc->s.textAlign = TA_LEFT | TA_TOP;
  hold(dc->s.pen);
  hold(dc->s.brush);
  hold(dc->s.font);
  track(dc);
  return dc;
}

// Adds one reference for every object a copied state names. It runs after SaveDC pushes a copy and
// before RestoreDC installs one, so each stored state owns its references independently.
void holdState(DcState& st) {
  hold(st.pen);
  hold(st.brush);
  hold(st.font);
  hold(st.bitmap);
}
}  // namespace

}  // namespace platform::gdi

using namespace platform::gdi;

// A null hdc is accepted. A non-null one must be a live DC, but nothing else is taken from it.
HDC CreateCompatibleDC(HDC hdc) {
  Guard g(lock());
  if (hdc && !findDC(hdc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  DeviceContext* dc = newDC(true);
  dc->s.bitmap = stockMonoBitmap();
  hold(dc->s.bitmap);
  return reinterpret_cast<HDC>(dc);
}

// Untracking first invalidates the handle. The destructor then releases every held object, which
// can free objects whose deletion was pending.
BOOL DeleteDC(HDC hdc) {
  Guard g(lock());
  DeviceContext* dc = findDC(hdc);
  if (!dc) return FALSE;
  untrack(dc);
  delete dc;
  return TRUE;
}

// Returns the new stack depth, which is the positive number RestoreDC takes: two saves in a row
// return 1, then 2.
int SaveDC(HDC hdc) {
  Guard g(lock());
  DeviceContext* dc = findDC(hdc);
  if (!dc) return 0;
  dc->saved.push_back(dc->s);
  holdState(dc->saved.back());
  return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int savedDC) {
  Guard g(lock());
  DeviceContext* dc = findDC(hdc);
  if (!dc) return FALSE;
  int count = static_cast<int>(dc->saved.size());
  // With 3 saved states, -1 gives index 2 and 2 gives index 1. A savedDC of 0 maps to -1 and is
  // refused.
  int index = savedDC < 0 ? count + savedDC : savedDC - 1;  // -1 is the latest
  if (index < 0 || index >= count) return FALSE;
  // Copied before the stack is trimmed beneath it. A saved bitmap that has since been selected
  // into another DC blocks the restore.
  DcState restored = dc->saved[index];
  if (restored.bitmap != dc->s.bitmap && restored.bitmap->selectedInto && restored.bitmap->selectedInto != dc)
    return FALSE;
  // Holds the restored objects before any release, so an object named by both the old and restored
  // states never drops to zero and gets freed while deletion is pending.
  holdState(restored);
  DcState old = dc->s;
  // Bitmap ownership moves: the outgoing bitmap is freed for other DCs, and a non-stock bitmap
  // restored into a memory DC is claimed by it.
  if (old.bitmap != restored.bitmap) {
    old.bitmap->selectedInto = nullptr;
    if (dc->memory && !restored.bitmap->stock) restored.bitmap->selectedInto = dc;
  }
  dc->s = restored;
  // Releases the chosen slot and every later one. The restored copy carries its own holds from
  // holdState, so the objects it names stay referenced.
  for (int i = count - 1; i >= index; --i) {
    DcState& st = dc->saved[i];
    release(st.pen);
    release(st.brush);
    release(st.font);
    release(st.bitmap);
  }
  dc->saved.resize(index);
  release(old.pen);
  release(old.brush);
  release(old.font);
  release(old.bitmap);
  return TRUE;
}

// Width, height and depth come from the DC's target bitmap. Resolution is fixed at 96 on both
// axes, planes at 1, and unknown indexes give 0.
int GetDeviceCaps(HDC hdc, int index) {
  Guard g(lock());
  DeviceContext* dc = findDC(hdc);
  if (!dc) return 0;
  switch (index) {
    case HORZRES:
      return dc->target()->width;
    case VERTRES:
      return dc->target()->height;
    case BITSPIXEL:
      return dc->target()->bitsPixel;
    case PLANES:
      return 1;
    case LOGPIXELSX:
    case LOGPIXELSY:
      return 96;
    default:
      return 0;
  }
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h) {
  Guard g(lock());
  DeviceContext* dc = findDC(hdc);
  Object* o = findAny(h);
  // Handles whose deletion is pending are refused, so a dying object cannot be put back into use.
  if (!dc || !o || o->deletePending) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Holds the new object before releasing the old one, so reselecting the same object never lets
  // its count touch zero. Returns the previous object as the result handle.
  auto swap = [&](auto*& slot, auto* value) -> HGDIOBJ {
    auto* old = slot;
    hold(value);
    slot = value;
    release(old);
    return old;
  };
  switch (o->kind) {
    case Kind::Pen:
      return swap(dc->s.pen, static_cast<Pen*>(o));
    case Kind::Brush:
      return swap(dc->s.brush, static_cast<Brush*>(o));
    case Kind::Font:
      return swap(dc->s.font, static_cast<Font*>(o));
    case Kind::Bitmap: {
      auto* bitmap = static_cast<Bitmap*>(o);
      // Only a memory DC takes a bitmap, and a bitmap sits in one DC at a time.
      if (!dc->memory) return nullptr;
      if (bitmap->selectedInto && bitmap->selectedInto != dc) return nullptr;
      // Reselecting the current bitmap returns it without touching counts or ownership.
      if (bitmap == dc->s.bitmap) return bitmap;
      // Frees the outgoing bitmap for other DCs. Stock bitmaps are never marked as selected, which
      // keeps the shared 1x1 bitmap selectable everywhere.
      dc->s.bitmap->selectedInto = nullptr;
      if (!bitmap->stock) bitmap->selectedInto = dc;
      return swap(dc->s.bitmap, bitmap);
    }
    case Kind::Region: {
      // The region is copied into the clip, not held. The region kind is returned, cast into the
      // handle value.
      int kind = SelectClipRgn(hdc, reinterpret_cast<HRGN>(h));
      return reinterpret_cast<HGDIOBJ>(static_cast<INT_PTR>(kind));
    }
    default:
      return nullptr;
  }
}

BOOL DeleteObject(HGDIOBJ h) {
  Guard g(lock());
  Object* o = findAny(h);
  // DCs must go through DeleteDC, and icons are refused. An object still held by a current or
  // saved state is only marked, and release frees it later.
  if (!o || o->kind == Kind::DC || o->kind == Kind::Icon) return FALSE;
  if (o->stock) return TRUE;  // stock objects live for ever
  if (o->holders > 0) {
    o->deletePending = true;
    return TRUE;
  }
  untrack(o);
  delete o;
  return TRUE;
}

HGDIOBJ GetStockObject(int index) {
  Guard g(lock());
  // The ranges are tested in order. DEFAULT_PALETTE is excluded from the font range because it
  // falls inside it, and it gets its own case below.
  if (index >= WHITE_BRUSH && index <= NULL_BRUSH) return stockBrush(index);
  if (index >= WHITE_PEN && index <= NULL_PEN) return stockPen(index);
  if (index >= OEM_FIXED_FONT && index <= DEFAULT_GUI_FONT && index != DEFAULT_PALETTE) return stockFont(index);
  if (index == DEFAULT_PALETTE) {
    static Palette* palette = [] {
      auto* p = makeStock(new Palette);
      // i * 255 / 19 spreads the 20 steps over 0..255: i = 1 gives 13, and i = 19 gives 255.
      for (int i = 0; i < 20; ++i) {  // black to white: the 20 reserved colours stand for the rest
        auto v = static_cast<BYTE>(i * 255 / 19);
        p->entries.push_back({v, v, v, 0});
      }
      return p;
    }();
    return palette;
  }
  // Map onto the same stock objects that a new DC starts with.
  if (index == DC_BRUSH) return stockBrush(WHITE_BRUSH);
  if (index == DC_PEN) return stockPen(BLACK_PEN);
  return nullptr;
}

int GetObjectW(HGDIOBJ h, int size, LPVOID out) {
  Guard g(lock());
  Object* o = findAny(h);
  if (!o) return 0;
  // With no buffer, reports the record's full size. Otherwise at most size bytes are copied and
  // their count returned, so a short buffer gets a truncated record, and a size of zero or less
  // gives 0.
  auto give = [&](const auto& record) -> int {
    int n = static_cast<int>(sizeof(record));
    if (!out) return n;
    n = size < n ? size : n;
    if (n <= 0) return 0;
    std::memcpy(out, &record, n);
    return n;
  };
  switch (o->kind) {
    case Kind::Pen: {
      auto* p = static_cast<Pen*>(o);
      return give(LOGPEN{static_cast<UINT>(p->style), {p->width, 0}, p->color});
    }
    case Kind::Brush: {
      auto* b = static_cast<Brush*>(o);
      return give(LOGBRUSH{b->style, b->color, 0});
    }
    case Kind::Font:
      return give(static_cast<Font*>(o)->log);
    case Kind::Palette:
      // A palette's record is only its entry count, as a WORD.
      return give(static_cast<WORD>(static_cast<Palette*>(o)->entries.size()));
    case Kind::Bitmap: {
      auto* b = static_cast<Bitmap*>(o);
      // Rounds the bits per row up to 16 and converts to bytes: width 10 at one bit gives (10 +
      // 15) / 16 * 2 = 2.
      LONG bytes = ((b->width * b->bitsPixel + 15) / 16) * 2;  // BITMAP rows are word aligned
      BITMAP bm{0, b->width, b->height, bytes, 1, static_cast<WORD>(b->bitsPixel), b->dibBits.get()};
      // DIB-backed bitmaps report DWORD-aligned rows, for example width 10 at 24 bits gives (240 +
      // 31) / 32 * 4 = 32. The full DIBSECTION is returned only when the buffer can hold it.
      if (b->dibBits && size >= static_cast<int>(sizeof(DIBSECTION))) {
        bm.bmWidthBytes = ((b->width * b->bitsPixel + 31) / 32) * 4;
        DIBSECTION ds{bm, b->dibHeader, {0, 0, 0}, nullptr, 0};
        return give(ds);
      }
      if (b->dibBits) bm.bmWidthBytes = ((b->width * b->bitsPixel + 31) / 32) * 4;
      return give(bm);
    }
    default:
      return 0;
  }
}

// A DC attribute's setter, which refuses values that fail `valid` and returns
// the old value, and its getter.
#define DC_SETTER(Setter, Type, field, failure, valid) \
  Type Setter(HDC hdc, Type value) {                   \
    Guard g(lock());                                   \
    DeviceContext* dc = findDC(hdc);                   \
    if (!dc || !(valid)) return failure;               \
    Type old = dc->s.field;                            \
    dc->s.field = value;                               \
    return old;                                        \
  }
#define DC_GETTER(Getter, Type, field, failure) \
  Type Getter(HDC hdc) {                        \
    Guard g(lock());                            \
    DeviceContext* dc = findDC(hdc);            \
    return dc ? dc->s.field : failure;          \
  }

// Colours are stored as given, without masking. SetTextAlign accepts any flags, SetBkMode only
// TRANSPARENT or OPAQUE, and SetStretchBltMode only BLACKONWHITE through HALFTONE. Refused values
// return the listed failure value and leave the state unchanged.
DC_SETTER(SetTextColor, COLORREF, textColor, CLR_INVALID, true)
DC_GETTER(GetTextColor, COLORREF, textColor, CLR_INVALID)
DC_SETTER(SetBkColor, COLORREF, bkColor, CLR_INVALID, true)
DC_GETTER(GetBkColor, COLORREF, bkColor, CLR_INVALID)
DC_SETTER(SetTextAlign, UINT, textAlign, 0xFFFFFFFF, true)
DC_SETTER(SetBkMode, int, bkMode, 0, value == TRANSPARENT || value == OPAQUE)
DC_SETTER(SetStretchBltMode, int, stretchMode, 0, value >= BLACKONWHITE && value <= HALFTONE)
#undef DC_SETTER
#undef DC_GETTER

BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT old) {
  // Stored in the current state, so SaveDC and RestoreDC save and bring it back along with the pen
  // and brush.
  Guard g(lock());
  DeviceContext* dc = findDC(hdc);
  if (!dc) return FALSE;
  if (old) *old = dc->s.origin;
  dc->s.origin = {x, y};
  return TRUE;
}

// Drawing is never batched here: every call reaches the surface at once.
DWORD GdiSetBatchLimit(DWORD) { return 1; }

// ---- Pens and brushes ----

HPEN CreatePen(int style, int width, COLORREF color) {
  Guard g(lock());
  // Styles outside PS_SOLID..PS_INSIDEFRAME fail. Widths below 1, zero included, become 1, and the
  // colour's top byte is cleared.
  if (style < PS_SOLID || style > PS_INSIDEFRAME) return nullptr;
  Pen* p = makePen(style, width < 1 ? 1 : width, color & 0xFFFFFF);
  track(p);
  return reinterpret_cast<HPEN>(p);
}

HBRUSH CreateSolidBrush(COLORREF color) {
  Guard g(lock());
  Brush* b = makeSolidBrush(color & 0xFFFFFF);
  track(b);
  return reinterpret_cast<HBRUSH>(b);
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
  Guard g(lock());
  Bitmap* source = findBitmap(bitmap);
  if (!source || source->width < 1 || source->height < 1) return nullptr;
  // Samples a fixed 8x8 tile, repeating smaller bitmaps: from a 3x2 source, tile column x reads x
  // % 3 and row y reads y % 2. Larger bitmaps contribute only their top-left 8x8. The brush keeps
  // copied pixels, not the bitmap.
  auto* b = new Brush;
  b->style = BS_PATTERN;
  b->monoTile = source->mono();
  source->begin();
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) b->tile[y * 8 + x] = source->at(x % source->width, y % source->height);
  source->end(false);
  track(b);
  return reinterpret_cast<HBRUSH>(b);
}

// ---- Palettes ----

HPALETTE CreatePalette(const LOGPALETTE* palette) {
  Guard g(lock());
  // Only this version with at least one entry is accepted. The entries are copied, so the caller's
  // buffer can go.
  if (!palette || palette->palVersion != 0x300 || palette->palNumEntries == 0) return nullptr;
  auto* p = new Palette;
  p->entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
  track(p);
  return p;
}

// ---- System colours: the classic grey scheme, fixed ----

namespace {
// Indexed by COLOR_* value, so order matters: entry n is colour n for both GetSysColor and
// GetSysColorBrush.
constexpr COLORREF kSysColors[] = {
    RGB(212, 208, 200),  // SCROLLBAR
    RGB(58, 110, 165),   // BACKGROUND
    RGB(10, 36, 106),    // ACTIVECAPTION
    RGB(128, 128, 128),  // INACTIVECAPTION
    RGB(212, 208, 200),  // MENU
    RGB(255, 255, 255),  // WINDOW
    RGB(0, 0, 0),        // WINDOWFRAME
    RGB(0, 0, 0),        // MENUTEXT
    RGB(0, 0, 0),        // WINDOWTEXT
    RGB(255, 255, 255),  // CAPTIONTEXT
    RGB(212, 208, 200),  // ACTIVEBORDER
    RGB(212, 208, 200),  // INACTIVEBORDER
    RGB(128, 128, 128),  // APPWORKSPACE
    RGB(10, 36, 106),    // HIGHLIGHT
    RGB(255, 255, 255),  // HIGHLIGHTTEXT
    RGB(212, 208, 200),  // BTNFACE
    RGB(128, 128, 128),  // BTNSHADOW
    RGB(128, 128, 128),  // GRAYTEXT
    RGB(0, 0, 0),        // BTNTEXT
    RGB(212, 208, 200),  // INACTIVECAPTIONTEXT
    RGB(255, 255, 255),  // BTNHIGHLIGHT
    RGB(64, 64, 64),     // 3DDKSHADOW
    RGB(212, 208, 200),  // 3DLIGHT
    RGB(0, 0, 0),        // INFOTEXT
    RGB(255, 255, 225),  // INFOBK
    RGB(181, 181, 181),  // (unused slot)
    RGB(0, 0, 128),      // HOTLIGHT
    RGB(166, 202, 240),  // GRADIENTACTIVECAPTION
    RGB(192, 192, 192),  // GRADIENTINACTIVECAPTION
    RGB(10, 36, 106),    // MENUHILIGHT
    RGB(212, 208, 200),  // MENUBAR
};
constexpr int kSysColorCount = sizeof(kSysColors) / sizeof(kSysColors[0]);
}  // namespace

// Out-of-range indexes give 0, which is black.
COLORREF GetSysColor(int index) { return index >= 0 && index < kSysColorCount ? kSysColors[index] : 0; }

HBRUSH GetSysColorBrush(int index) {
  Guard g(lock());
  if (index < 0 || index >= kSysColorCount) return nullptr;
  // One brush per index, made on the first request and marked stock, so DeleteObject on it returns
  // TRUE but keeps it.
  static std::array<Brush*, kSysColorCount> brushes{};
  if (!brushes[index]) brushes[index] = makeStock(makeSolidBrush(kSysColors[index]));
  return reinterpret_cast<HBRUSH>(brushes[index]);
}

// ---- The layer's side ----

namespace platform {
namespace {
// A window surface: 32 bits, white until drawn on.
Bitmap* newSurface(int width, int height) {
  Bitmap* b = newBitmap(width, height, 32);
  untrack(b);  // no handle of its own
  // Painted through cairo, so the pixels start white rather than whatever the new buffer held.
  cairo_t* cr = cairo_create(b->surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_destroy(cr);
  return b;
}
}  // namespace

// A window DC, not a memory DC. Its surface is owned by a shared pointer that sub-DCs share too,
// and the current state also holds it once, like any selected bitmap.
HDC createSurfaceDC(int width, int height) {
  Guard g(lock());
  if (!sizeAllowed(width, height)) return nullptr;
  DeviceContext* dc = newDC(false);
  dc->surface.reset(newSurface(width, height));
  dc->s.bitmap = dc->surface.get();
  hold(dc->s.bitmap);
  return reinterpret_cast<HDC>(dc);
}

BOOL resizeSurfaceDC(HDC hdc, int width, int height) {
  Guard g(lock());
  DeviceContext* dc = findDC(hdc);
  // Memory DCs and sub-DCs, which are the ones with a visible rectangle, are refused. The old
  // contents are copied to the top-left of the new white surface, so growing adds white and
  // shrinking crops.
  if (!dc || dc->memory || dc->visible || !sizeAllowed(width, height)) return FALSE;
  std::shared_ptr<Bitmap> fresh(newSurface(width, height));
  cairo_t* cr = cairo_create(fresh->surface);
  cairo_set_source_surface(cr, dc->surface->surface, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  // Every saved state refers to the one surface; point them all at the new one.
  // Sub-DCs made before keep drawing on the old surface until they are deleted.
  Bitmap* old = dc->surface.get();
  for (auto& st : dc->saved)
    if (st.bitmap == old) st.bitmap = fresh.get();
  dc->s.bitmap = fresh.get();
  // Moves the count: one hold per saved state plus the current one now sits on the new surface and
  // is taken off the old one. The old surface stays alive through any sub-DC's shared pointer.
  fresh->holders = static_cast<int>(dc->saved.size()) + 1;
  old->holders -= fresh->holders;
  dc->surface = std::move(fresh);
  return TRUE;
}

HDC createSubDC(HDC surfaceDC, const RECT& area) {
  Guard g(lock());
  DeviceContext* parent = findDC(surfaceDC);
  if (!parent || parent->memory) return nullptr;
  DeviceContext* dc = newDC(false);
  dc->surface = parent->surface;
  dc->s.bitmap = dc->surface.get();
  hold(dc->s.bitmap);
  // Offsets accumulate: area (10,10) under a parent whose dcOrigin is (5,0) gives (15,10) on the
  // surface.
  dc->dcOrigin = {parent->dcOrigin.x + area.left, parent->dcOrigin.y + area.top};
  RECT r = {dc->dcOrigin.x, dc->dcOrigin.y, dc->dcOrigin.x + (area.right - area.left),
            dc->dcOrigin.y + (area.bottom - area.top)};
  // A sub-DC of a sub-DC stays inside its parent's part.
  if (parent->visible)
    r = RECT{std::max(r.left, parent->visible->left), std::max(r.top, parent->visible->top),
             std::min(r.right, parent->visible->right), std::min(r.bottom, parent->visible->bottom)};
  // The part of the surface in surface coordinates. Having one marks the DC as a sub-DC, which
  // resizeSurfaceDC refuses.
  dc->visible = r;
  return reinterpret_cast<HDC>(dc);
}

SIZE surfaceSize(HDC hdc) {
  Guard g(lock());
  DeviceContext* dc = findDC(hdc);
  if (!dc) return {0, 0};
  return {dc->target()->width, dc->target()->height};
}

// Only flips the flag that logCall checks. Lines already recorded stay until clearDrawLog.
void setDrawLog(HDC hdc, bool on) {
  Guard g(lock());
  if (DeviceContext* dc = findDC(hdc)) dc->logging = on;
}

std::vector<std::string> drawLog(HDC hdc) {
  Guard g(lock());
  DeviceContext* dc = findDC(hdc);
  // Returns a copy, so later drawing does not change what the caller holds.
  return dc ? dc->log : std::vector<std::string>{};
}

void clearDrawLog(HDC hdc) {
  Guard g(lock());
  if (DeviceContext* dc = findDC(hdc)) dc->log.clear();
}

}  // namespace platform

namespace platform::gdi {

void logCall(DeviceContext* dc, const char* format, ...) {
  if (!dc->logging) return;
  char line[512];
  va_list args;
  va_start(args, format);
  // Lines longer than 511 bytes are cut; vsnprintf still terminates the buffer.
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  dc->log.emplace_back(line);
}

std::string quoted(const wchar_t* text, int count) {
  // Exactly count wide characters are converted, embedded nulls included, then wrapped in double
  // quotes without any escaping.
  std::wstring wide(text, static_cast<size_t>(count));
  return "\"" + platform::toUtf8(wide) + "\"";
}

}  // namespace platform::gdi
