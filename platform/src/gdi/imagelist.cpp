// Image lists: pictures of one size with optional masks, drawn as the
// common controls draw them (mask with AND, then the picture, black where
// masked, with OR).
#include "gdi_internal.h"

#include <platform/resources.h>
#include <win/resources.h>

#include <unordered_set>

namespace platform::gdi {
namespace {

// One picture of the list; `image` is black wherever `mask` is white.
struct Picture {
  std::unique_ptr<Bitmap> image;
  std::unique_ptr<Bitmap> mask;  // white where transparent; null without ILC_MASK
};

// `pictures` is indexed by image number; a `bk` of CLR_NONE means ImageList_Draw fills no
// background.
struct ImageList {
  int cx, cy;
  bool masked;
  COLORREF bk = CLR_NONE;
  std::vector<Picture> pictures;
};

std::unordered_set<const void*>& lists() {
  static auto* set = new std::unordered_set<const void*>;  // see lock()
  return *set;
}

// A handle is dereferenced only once it is found in the set of live lists.
ImageList* findList(HIMAGELIST h) { return lists().count(h) ? reinterpret_cast<ImageList*>(h) : nullptr; }

// Taken out of the handle registry, so only the unique_ptr owns it and no GDI handle can reach it.
std::unique_ptr<Bitmap> untracked(int w, int h, int bits) {
  std::unique_ptr<Bitmap> b(newBitmap(w, h, bits));
  untrack(b.get());
  return b;
}

// Cuts a picture of the list's size out of `source` at column `x`; its mask
// comes from `transparent`, and masked pixels are stored black.
Picture cut(const ImageList& list, Bitmap& source, int x, const std::function<bool(int, int)>& transparent) {
  Picture p{untracked(list.cx, list.cy, 32), list.masked ? untracked(list.cx, list.cy, 1) : nullptr};
  source.begin();
  for (int j = 0; j < list.cy; ++j)
    for (int i = 0; i < list.cx; ++i) {
      // Parts of the picture beyond the source's edges come out black and are never transparent.
      bool inside = x + i < source.width && j < source.height;
      Pixel px = inside ? source.at(x + i, j) : kBlack;
      bool clear = list.masked && inside && transparent(x + i, j);
      p.image->row(j)[i] = clear ? kBlack : px;
      if (p.mask) p.mask->row(j)[i] = clear ? kWhite : kBlack;
    }
  // Only read from, so nothing is written back.
  source.end(false);
  cairo_surface_mark_dirty(p.image->surface);
  if (p.mask) cairo_surface_mark_dirty(p.mask->surface);
  return p;
}

int addStrip(ImageList& list, Bitmap& source, const std::function<bool(int, int)>& transparent) {
  int first = static_cast<int>(list.pictures.size());
  // Whole columns of the list's width only: a 48-wide strip with cx 16 gives 3 pictures, a 40-wide
  // one gives 2 and drops its last 8 columns, and a 10-wide one gives one picture padded with
  // black.
  int count = std::max(1, source.width / list.cx);
  for (int k = 0; k < count; ++k) list.pictures.push_back(cut(list, source, k * list.cx, transparent));
  // The index of the first picture added.
  return first;
}

}  // namespace
}  // namespace platform::gdi

using namespace platform::gdi;

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int, int) {
  Guard g(lock());
  if (cx <= 0 || cy <= 0 || !sizeAllowed(cx, cy)) return nullptr;
  auto* list = new ImageList{cx, cy, (flags & ILC_MASK) != 0, CLR_NONE, {}};
  lists().insert(list);
  return reinterpret_cast<HIMAGELIST>(list);
}

BOOL ImageList_Destroy(HIMAGELIST h) {
  Guard g(lock());
  ImageList* list = findList(h);
  if (!list) return FALSE;
  lists().erase(list);
  delete list;
  return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST h) {
  Guard g(lock());
  ImageList* list = findList(h);
  return list ? static_cast<int>(list->pictures.size()) : 0;
}

BOOL ImageList_GetIconSize(HIMAGELIST h, int* cx, int* cy) {
  Guard g(lock());
  ImageList* list = findList(h);
  if (!list || !cx || !cy) return FALSE;
  *cx = list->cx;
  *cy = list->cy;
  return TRUE;
}

// A mask handle that is given but unknown fails with -1; with no mask nothing is transparent, and
// for a list made without ILC_MASK the mask is ignored.
int ImageList_Add(HIMAGELIST h, HBITMAP image, HBITMAP mask) {
  Guard g(lock());
  ImageList* list = findList(h);
  Bitmap* source = findBitmap(image);
  Bitmap* maskSource = mask ? findBitmap(mask) : nullptr;
  if (!list || !source || (mask && !maskSource)) return -1;
  if (maskSource) maskSource->begin();
  int first = addStrip(*list, *source, [&](int x, int y) {
    // Any non-black mask pixel marks the image pixel transparent.
    return maskSource && x < maskSource->width && y < maskSource->height && maskSource->at(x, y) != kBlack;
  });
  if (maskSource) maskSource->end(false);
  return first;
}

int ImageList_AddMasked(HIMAGELIST h, HBITMAP image, COLORREF maskColor) {
  Guard g(lock());
  ImageList* list = findList(h);
  Bitmap* source = findBitmap(image);
  if (!list || !source) return -1;
  Pixel key = toPixel(maskColor);
  // Only an exact colour match is transparent; `source` is already inside begin() here, as cut()
  // calls it before testing.
  return addStrip(*list, *source, [&](int x, int y) { return source->at(x, y) == key; });
}

int ImageList_ReplaceIcon(HIMAGELIST h, int index, HICON hicon) {
  Guard g(lock());
  ImageList* list = findList(h);
  Icon* icon = find<Icon>(hicon, Kind::Icon);
  // An index of -1 appends; any other index must name an existing picture, which is replaced.
  if (!list || !icon || index < -1 || index >= static_cast<int>(list->pictures.size())) return -1;
  // The icon's image and mask at the list's size.
  Bitmap& mask = *icon->mask;
  // A colour icon's height is its image's; a monochrome icon's mask holds the AND mask on top and
  // the image below, each half its height.
  int height = icon->color ? icon->color->height : mask.height / 2;
  Picture p{untracked(list->cx, list->cy, 32), untracked(list->cx, list->cy, 1)};
  // A DC on the stack, pointed in turn at the new image and mask so drawBitmap and drawMask
  // stretch the icon to the list's size.
  DeviceContext scratch;
  scratch.s.bitmap = p.image.get();
  if (icon->color)
    drawBitmap(&scratch, 0, 0, list->cx, list->cy, *icon->color, 0, 0, icon->color->width, height, 0, SRCCOPY);
  else
    drawMask(&scratch, 0, 0, list->cx, list->cy, mask, 0, height, mask.width, height, SRCCOPY);
  scratch.s.bitmap = p.mask.get();
  drawMask(&scratch, 0, 0, list->cx, list->cy, mask, 0, 0, mask.width, height, SRCCOPY);
  // Cleared before `scratch` goes out of scope so it no longer refers to the picture's bitmap.
  scratch.s.bitmap = nullptr;
  if (list->masked) {
    p.image->begin();
    p.mask->begin();
    for (int y = 0; y < list->cy; ++y)
      for (int x = 0; x < list->cx; ++x)
        if (p.mask->at(x, y) != kBlack) p.image->row(y)[x] = kBlack;
    p.image->end(true);
    p.mask->end(false);
  } else {
    // A list without ILC_MASK keeps no mask, so its pictures are drawn opaque.
    p.mask.reset();
  }
  if (index == -1) {
    list->pictures.push_back(std::move(p));
    return static_cast<int>(list->pictures.size()) - 1;
  }
  list->pictures[index] = std::move(p);
  return index;
}

BOOL ImageList_Remove(HIMAGELIST h, int index) {
  Guard g(lock());
  ImageList* list = findList(h);
  if (!list || index < -1 || index >= static_cast<int>(list->pictures.size())) return FALSE;
  if (index == -1)
    list->pictures.clear();
  else
    list->pictures.erase(list->pictures.begin() + index);
  return TRUE;
}

COLORREF ImageList_SetBkColor(HIMAGELIST h, COLORREF color) {
  Guard g(lock());
  ImageList* list = findList(h);
  if (!list) return CLR_NONE;
  COLORREF old = list->bk;
  list->bk = color;
  // Returns the previous colour.
  return old;
}

BOOL ImageList_Draw(HIMAGELIST h, int index, HDC hdc, int x, int y, UINT style) {
  Guard g(lock());
  ImageList* list = findList(h);
  DeviceContext* dc = findDC(hdc);
  if (!list || !dc || index < 0 || index >= static_cast<int>(list->pictures.size())) return FALSE;
  logCall(dc, "ImageList_Draw %d %d,%d style=%X", index, x, y, style);
  Picture& p = list->pictures[index];
  int w = list->cx, hgt = list->cy;
  if (style & ILD_MASK) {
    if (p.mask) drawMask(dc, x, y, w, hgt, *p.mask, 0, 0, w, hgt, SRCCOPY);
    // With ILD_MASK only the mask is drawn, and a picture without one draws nothing yet still
    // succeeds.
    return TRUE;
  }
  if (!p.mask) {
    drawBitmap(dc, x, y, w, hgt, *p.image, 0, 0, w, hgt, 0, SRCCOPY);
    return TRUE;
  }
  if (list->bk != CLR_NONE && !(style & ILD_TRANSPARENT)) {
    POINT d = device(dc, x, y);
    // fillDeviceRect takes surface pixels, hence the conversion; ILD_TRANSPARENT leaves the
    // destination as it is.
    fillDeviceRect(dc, RECT{d.x, d.y, d.x + w, d.y + hgt}, list->bk);
  }
  // AND with the mask keeps the destination where it is white and clears it where black; OR with
  // the image then leaves the kept part unchanged, as the image is black there.
  drawMask(dc, x, y, w, hgt, *p.mask, 0, 0, w, hgt, SRCAND);
  drawBitmap(dc, x, y, w, hgt, *p.image, 0, 0, w, hgt, 0, SRCPAINT);
  return TRUE;
}

HIMAGELIST ImageList_LoadImageW(HINSTANCE instance, LPCWSTR name, int cx, int grow, COLORREF crMask, UINT type,
                                UINT flags) {
  if (type != IMAGE_BITMAP) return nullptr;
  // LR_SHARED is dropped so the bitmap is this call's own and can be deleted once copied.
  HBITMAP bitmap = static_cast<HBITMAP>(LoadImageW(instance, name, IMAGE_BITMAP, 0, 0, flags & ~LR_SHARED));
  if (!bitmap) return nullptr;
  Guard g(lock());
  Bitmap* b = findBitmap(bitmap);
  // With cx of zero or less the pictures are square, as wide as the bitmap is high.
  HIMAGELIST list = ImageList_Create(cx > 0 ? cx : b->height, b->height, crMask == CLR_NONE ? 0 : ILC_MASK, 0, grow);
  if (list) {
    if (crMask == CLR_NONE)
      ImageList_Add(list, bitmap, nullptr);
    else {
      b->begin();
      // CLR_DEFAULT takes the bitmap's top-left pixel as the transparent colour.
      COLORREF key = crMask == CLR_DEFAULT ? toColorref(b->at(0, 0)) : crMask;
      b->end(false);
      ImageList_AddMasked(list, bitmap, key);
    }
  }
  // The pictures are copies, so the loaded bitmap goes even when no list could be made.
  DeleteObject(bitmap);
  return list;
}
