// Image lists: pictures of one size, each with its transparency, drawn by
// the list view, tree view and tab control and by programs.
#include <win/commctrl.h>
#include <win/resources.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

// The object behind an HIMAGELIST handle. addStrip, ImageList_ReplaceIcon and
// ImageList_SetImageCount each build images of exactly cx by cy pixels in rows of cx, and
// ImageList_Draw relies on that size.
struct IMAGELIST {
  struct Image {
    std::vector<DWORD> pixels;      // 0x00RRGGBB, top row first
    std::vector<bool> transparent;  // with ILC_MASK
  };
  int cx = 0;
  int cy = 0;
  UINT flags = 0;
  // With CLR_NONE, ImageList_Draw lets transparent pixels show what is below; with any other
  // colour it fills them with it, unless ILD_TRANSPARENT is asked.
  COLORREF background = CLR_NONE;
  std::vector<Image> images;
};

namespace {

// The lock guards only the set of live handles, not the contents of any list.
std::mutex& listsLock() {
  static std::mutex lock;
  return lock;
}

// The lists alive, so that a stale handle is refused rather than followed.
std::set<HIMAGELIST>& lists() {
  static std::set<HIMAGELIST> all;
  return all;
}

// Null is refused before the lookup; ImageList_Create adds handles to the set and
// ImageList_Destroy takes them out.
bool alive(HIMAGELIST list) {
  std::lock_guard lock(listsLock());
  return list && lists().contains(list);
}

// The pixels of a bitmap, top row first, as 0x00RRGGBB.
std::vector<DWORD> pixelsOf(HBITMAP bitmap, SIZE& size) {
  BITMAP info{};
  // On failure the result is empty and `size` is left as the caller set it.
  if (!bitmap || !GetObjectW(bitmap, sizeof info, &info)) return {};
  size = {info.bmWidth, info.bmHeight};
  BITMAPINFO header{};
  header.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  header.bmiHeader.biWidth = info.bmWidth;
  // A negative height asks GetDIBits for a top-down DIB, so row 0 comes first, as the images store
  // it.
  header.bmiHeader.biHeight = -info.bmHeight;
  header.bmiHeader.biPlanes = 1;
  // At 32 bits with BI_RGB, each pixel fills one DWORD laid out as 0x00RRGGBB.
  header.bmiHeader.biBitCount = 32;
  header.bmiHeader.biCompression = BI_RGB;
  std::vector<DWORD> pixels(static_cast<std::size_t>(info.bmWidth) * static_cast<std::size_t>(info.bmHeight));
  HDC hdc = CreateCompatibleDC(nullptr);
  const int lines = GetDIBits(hdc, bitmap, 0, static_cast<UINT>(info.bmHeight), pixels.data(), &header, DIB_RGB_COLORS);
  DeleteDC(hdc);
  if (lines <= 0) return {};
  // The top byte is no part of the colour; clearing it lets the mask-colour test and the `!= 0`
  // mask test compare RGB only.
  for (DWORD& p : pixels) p &= 0xFFFFFF;
  return pixels;
}

// COLORREF is 0x00BBGGRR; this swaps the order, so RGB(255,0,128) = 0x008000FF becomes 0x00FF0080.
constexpr DWORD toPixel(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

// Cuts a strip of pictures into images of the list's size; a pixel is
// transparent where the mask test says so.
template <class Transparent>
int addStrip(HIMAGELIST list, const std::vector<DWORD>& pixels, SIZE size, Transparent transparent) {
  // Fails with -1 when the bitmap could not be read, is narrower than one image or has no rows.
  if (pixels.empty() || size.cx < list->cx || size.cy <= 0) return -1;
  const int first = static_cast<int>(list->images.size());
  // Only whole cx-wide blocks become images. A 50-pixel strip in a 16-wide list gives images at
  // left 0, 16 and 32, and its last 2 columns are dropped.
  for (int left = 0; left + list->cx <= size.cx; left += list->cx) {
    IMAGELIST::Image image;
    // Images start black and opaque, so the rows below a strip shorter than cy stay that way.
    image.pixels.assign(static_cast<std::size_t>(list->cx * list->cy), 0);
    image.transparent.assign(image.pixels.size(), false);
    for (int y = 0; y < std::min<int>(list->cy, size.cy); ++y) {
      for (int x = 0; x < list->cx; ++x) {
        // `from` steps through the strip with row stride size.cx; `to` steps through the image
        // with stride cx.
        const std::size_t from = static_cast<std::size_t>(y) * static_cast<std::size_t>(size.cx) + static_cast<std::size_t>(left + x);
        const std::size_t to = static_cast<std::size_t>(y * list->cx + x);
        image.pixels[to] = pixels[from];
        // Without ILC_MASK no pixel is transparent, whatever the test says. The test receives the
        // strip index.
        image.transparent[to] = (list->flags & ILC_MASK) && transparent(from);
      }
    }
    list->images.push_back(std::move(image));
  }
  // Images are appended, so this is the index of the first one added.
  return first;
}

// A 32-bit bitmap of the given pixels.
HBITMAP bitmapOf(HDC hdc, const std::vector<DWORD>& pixels, int cx, int cy) {
  BITMAPINFO header{};
  header.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  header.bmiHeader.biWidth = cx;
  header.bmiHeader.biHeight = -cy;
  header.bmiHeader.biPlanes = 1;
  header.bmiHeader.biBitCount = 32;
  header.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(hdc, &header, DIB_RGB_COLORS, &bits, nullptr, 0);
  // If the DIB section cannot be made, null is returned and nothing is copied.
  if (bitmap && bits) std::copy(pixels.begin(), pixels.end(), static_cast<DWORD*>(bits));
  return bitmap;
}

void blit(HDC target, int x, int y, HDC memory, const std::vector<DWORD>& pixels, int cx, int cy, DWORD rop) {
  HBITMAP bitmap = bitmapOf(memory, pixels, cx, cy);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(target, x, y, cx, cy, memory, 0, 0, rop);
  // The old object goes back into the DC before the temporary bitmap is deleted, so that the
  // bitmap is no longer selected when it is freed.
  SelectObject(memory, old);
  DeleteObject(bitmap);
}

}  // namespace

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int) {
  // The new list starts empty and belongs to the caller until ImageList_Destroy.
  if (cx <= 0 || cy <= 0 || initial < 0) return nullptr;
  auto* list = new IMAGELIST;
  list->cx = cx;
  list->cy = cy;
  list->flags = flags;
  std::lock_guard lock(listsLock());
  lists().insert(list);
  return list;
}

HIMAGELIST ImageList_LoadImageW(HINSTANCE instance, LPCWSTR name, int cx, int grow, COLORREF maskColor, UINT type,
                                UINT flags) {
  if (type != IMAGE_BITMAP || cx <= 0) return nullptr;
  // The bitmap is loaded at its own size; cx slices it, and the image height is the bitmap's
  // height.
  auto bitmap = static_cast<HBITMAP>(LoadImageW(instance, name, IMAGE_BITMAP, 0, 0, flags | LR_CREATEDIBSECTION));
  BITMAP info{};
  if (!bitmap || !GetObjectW(bitmap, sizeof info, &info)) return nullptr;
  const bool masked = maskColor != CLR_NONE;
  // A 64x16 bitmap with cx 16 gives a 16x16 list with an initial count of 4.
  HIMAGELIST list = ImageList_Create(cx, info.bmHeight, ILC_COLOR32 | (masked ? ILC_MASK : 0), info.bmWidth / cx, grow);
  // If ImageList_Create returned null, the add fails with -1 and ImageList_Destroy refuses null,
  // so null comes back.
  const int added = masked ? ImageList_AddMasked(list, bitmap, maskColor) : ImageList_Add(list, bitmap, nullptr);
  // The add has already copied the pixels, so the bitmap is freed in every case.
  DeleteObject(bitmap);
  if (added < 0) {
    ImageList_Destroy(list);
    return nullptr;
  }
  return list;
}

BOOL ImageList_Destroy(HIMAGELIST list) {
  {
    std::lock_guard lock(listsLock());
    // Erasing under the lock means a second destroy of the same handle returns FALSE and does not
    // reach `delete`.
    if (!list || !lists().erase(list)) return FALSE;
  }
  delete list;
  return TRUE;
}

int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask) {
  if (!alive(list)) return -1;
  SIZE size{}, maskSize{};
  const std::vector<DWORD> pixels = pixelsOf(image, size);
  const std::vector<DWORD> maskPixels = mask ? pixelsOf(mask, maskSize) : std::vector<DWORD>{};
  // The mask is used only when it has the image's exact size. Otherwise, or with no mask, every
  // pixel is opaque; a non-black mask pixel marks a transparent one.
  const bool masked = maskSize.cx == size.cx && maskSize.cy == size.cy && !maskPixels.empty();
  return addStrip(list, pixels, size, [&](std::size_t i) { return masked && maskPixels[i] != 0; });
}

int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF maskColor) {
  if (!alive(list)) return -1;
  SIZE size{};
  const std::vector<DWORD> pixels = pixelsOf(image, size);
  const DWORD key = toPixel(maskColor);
  // Only exact matches become transparent, e.g. key 0xFF00FF for RGB(255,0,255). Those colour
  // pixels are kept, and Draw blacks them out when it draws transparently.
  return addStrip(list, pixels, size, [&](std::size_t i) { return pixels[i] == key; });
}

int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon) {
  // An index of -1 appends; an existing index replaces that image; anything else fails.
  if (!alive(list) || index < -1 || index >= static_cast<int>(list->images.size())) return -1;
  ICONINFO info{};
  // GetIconInfo hands out bitmaps the caller must delete, which is done once their pixels are
  // read.
  if (!GetIconInfo(icon, &info)) return -1;
  SIZE colorSize{}, maskSize{};
  std::vector<DWORD> color = info.hbmColor ? pixelsOf(info.hbmColor, colorSize) : std::vector<DWORD>{};
  const std::vector<DWORD> mask = pixelsOf(info.hbmMask, maskSize);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  if (!info.hbmColor) {  // monochrome: the mask over the image
    // The mask bitmap is twice as tall: the AND mask on top and the image below. A 32x64 mask
    // gives a 32x32 image from rows 32 to 63.
    colorSize = {maskSize.cx, maskSize.cy / 2};
    color.assign(mask.begin() + static_cast<std::ptrdiff_t>(colorSize.cx * colorSize.cy), mask.end());
  }
  if (color.empty() || mask.empty()) return -1;
  // The icon is scaled to the list's size, nearest pixel.
  IMAGELIST::Image image;
  image.pixels.resize(static_cast<std::size_t>(list->cx * list->cy));
  image.transparent.resize(image.pixels.size());
  for (int y = 0; y < list->cy; ++y) {
    for (int x = 0; x < list->cx; ++x) {
      // Nearest pixel: a 32x32 icon in a 16x16 list reads icon pixel (10,6), index 202, for list
      // pixel (5,3). The mask uses the same index, so a monochrome icon reads its top (AND) half.
      const std::size_t from = static_cast<std::size_t>((y * colorSize.cy / list->cy) * colorSize.cx + x * colorSize.cx / list->cx);
      const std::size_t to = static_cast<std::size_t>(y * list->cx + x);
      image.pixels[to] = color[from];
      // The icon's mask marks transparency here whether or not the list has ILC_MASK.
      image.transparent[to] = mask[from] != 0;
    }
  }
  if (index == -1) {
    list->images.push_back(std::move(image));
    return static_cast<int>(list->images.size()) - 1;
  }
  list->images[static_cast<std::size_t>(index)] = std::move(image);
  return index;
}

BOOL ImageList_Remove(HIMAGELIST list, int index) {
  if (!alive(list)) return FALSE;
  // -1 empties the list; erasing one image shifts every later index down by one.
  if (index == -1) {
    list->images.clear();
    return TRUE;
  }
  if (index < 0 || index >= static_cast<int>(list->images.size())) return FALSE;
  list->images.erase(list->images.begin() + index);
  return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST list) { return alive(list) ? static_cast<int>(list->images.size()) : 0; }

BOOL ImageList_SetImageCount(HIMAGELIST list, UINT count) {
  if (!alive(list)) return FALSE;
  IMAGELIST::Image blank;
  blank.pixels.assign(static_cast<std::size_t>(list->cx * list->cy), 0);
  blank.transparent.assign(blank.pixels.size(), false);
  // Growing adds black, opaque images of the list's size; shrinking drops images from the end.
  list->images.resize(count, blank);
  return TRUE;
}

BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy) {
  if (!alive(list) || !cx || !cy) return FALSE;
  *cx = list->cx;
  *cy = list->cy;
  return TRUE;
}

COLORREF ImageList_SetBkColor(HIMAGELIST list, COLORREF color) {
  if (!alive(list)) return CLR_NONE;
  // Returns the previous colour.
  return std::exchange(list->background, color);
}

COLORREF ImageList_GetBkColor(HIMAGELIST list) { return alive(list) ? list->background : CLR_NONE; }

// Draws an image: its transparent pixels show what is below, unless the
// list has a background colour and ILD_TRANSPARENT is not asked, when they
// take that colour. ILD_MASK draws the mask in black and white.
BOOL ImageList_Draw(HIMAGELIST list, int index, HDC hdc, int x, int y, UINT style) {
  if (!alive(list) || index < 0 || index >= static_cast<int>(list->images.size())) return FALSE;
  const IMAGELIST::Image& image = list->images[static_cast<std::size_t>(index)];
  const int cx = list->cx, cy = list->cy;
  HDC memory = CreateCompatibleDC(hdc);
  std::vector<DWORD> mask(image.pixels.size());
  // The mask is white where a pixel is transparent and black where it is opaque.
  for (std::size_t i = 0; i < mask.size(); ++i) mask[i] = image.transparent[i] ? 0xFFFFFF : 0;
  if (style & ILD_MASK) {
    blit(hdc, x, y, memory, mask, cx, cy, SRCCOPY);
  } else if ((style & ILD_TRANSPARENT) || list->background == CLR_NONE) {
    std::vector<DWORD> colour = image.pixels;
    for (std::size_t i = 0; i < colour.size(); ++i) {
      if (image.transparent[i]) colour[i] = 0;
    }
    // AND with the mask keeps the target under transparent pixels and blacks out the opaque area.
    // OR then paints the colour, whose transparent pixels are black, into that area only.
    blit(hdc, x, y, memory, mask, cx, cy, SRCAND);
    blit(hdc, x, y, memory, colour, cx, cy, SRCPAINT);
  } else {
    std::vector<DWORD> colour = image.pixels;
    for (std::size_t i = 0; i < colour.size(); ++i) {
      if (image.transparent[i]) colour[i] = toPixel(list->background);
    }
    blit(hdc, x, y, memory, colour, cx, cy, SRCCOPY);
  }
  DeleteDC(memory);
  return TRUE;
}
