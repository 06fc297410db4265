/*
 * Draws bitmaps with one colour left transparent by using a mask. A monochrome mask marks the
 * transparent pixels, and a colour copy has those pixels blacked out. Both are stretched, then
 * combined with the target by AND and then OR. DrawPictureLayers stacks resource bitmaps this way
 * over white. KeptDevicePicture keeps the stacked result in a memory bitmap and copies that out
 * until the size or the layer list changes.
 */
#include "DevicePicture.h"

#include <win/resources.h>

namespace {

constexpr DWORD kAndNotSource = 0x00220326;  // DSna: turns the transparent pixels black
constexpr COLORREF kWhite = RGB(255, 255, 255);

// A memory DC holding a new bitmap of its own; both go with it.
class MemoryPicture {
 public:
  MemoryPicture(HDC compatible, int width, int height, bool monochrome) {
    dc_ = CreateCompatibleDC(compatible);
    bitmap_ =
        monochrome ? CreateBitmap(width, height, 1, 1, nullptr) : CreateCompatibleBitmap(compatible, width, height);
    // The bitmap is selected only when both objects exist, and ok() rests on that selection.
    if (dc_ && bitmap_) old_ = SelectObject(dc_, bitmap_);
  }
  ~MemoryPicture() {
    // The old bitmap goes back in before the new one is deleted, because GDI does not delete a
    // bitmap that is still selected into a DC.
    if (dc_ && old_) SelectObject(dc_, old_);
    if (bitmap_) DeleteObject(bitmap_);
    if (dc_) DeleteDC(dc_);
  }
  MemoryPicture(const MemoryPicture&) = delete;
  MemoryPicture& operator=(const MemoryPicture&) = delete;
  bool ok() const { return old_ != nullptr; }
  HDC dc() const { return dc_; }

 private:
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

// Monochrome pixels turn into black (0) and white (1) when blitted to colour.
void blackAndWhite(HDC dc) {
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkColor(dc, kWhite);
}

}  // namespace

BOOL DrawTransparentBitmap(HDC target, const RECT& targetRect, HBITMAP source, const RECT& sourceRect,
                           COLORREF transparent) {
  const int width = sourceRect.right - sourceRect.left, height = sourceRect.bottom - sourceRect.top;
  const int targetWidth = targetRect.right - targetRect.left, targetHeight = targetRect.bottom - targetRect.top;
  if (width <= 0 || height <= 0 || targetWidth <= 0 || targetHeight <= 0) return FALSE;

  HDC sourceDC = CreateCompatibleDC(target);
  if (!sourceDC) return FALSE;
  // A bitmap already selected into another DC cannot be selected here; oldSource is then null and
  // nothing is drawn.
  HGDIOBJ oldSource = SelectObject(sourceDC, source);
  MemoryPicture copy(target, width, height, false);
  MemoryPicture mask(target, width, height, true);
  MemoryPicture stretchedCopy(target, targetWidth, targetHeight, false);
  MemoryPicture stretchedMask(target, targetWidth, targetHeight, true);
  const bool ready = oldSource && copy.ok() && mask.ok() && stretchedCopy.ok() && stretchedMask.ok();
  if (ready) {
    BitBlt(copy.dc(), 0, 0, width, height, sourceDC, sourceRect.left, sourceRect.top, SRCCOPY);
    // The mask is white where the copy has the transparent colour.
    SetBkColor(copy.dc(), transparent);
    BitBlt(mask.dc(), 0, 0, width, height, copy.dc(), 0, 0, SRCCOPY);
    blackAndWhite(copy.dc());
    // With black text and a white background, the mask maps 1 to white and 0 to black. DSna then
    // clears the copy where the mask is white, so transparent pixels become black.
    BitBlt(copy.dc(), 0, 0, width, height, mask.dc(), 0, 0, kAndNotSource);
    for (const MemoryPicture* stretched : {&stretchedMask, &stretchedCopy}) {
      // COLORONCOLOR drops pixels instead of blending them, so the stretched mask stays pure black
      // and white and lines up with the stretched copy.
      SetStretchBltMode(stretched->dc(), COLORONCOLOR);
      StretchBlt(stretched->dc(), 0, 0, targetWidth, targetHeight, stretched == &stretchedMask ? mask.dc() : copy.dc(),
                 0, 0, width, height, SRCCOPY);
    }
    const COLORREF oldText = SetTextColor(target, RGB(0, 0, 0));
    const COLORREF oldBack = SetBkColor(target, kWhite);
    // SRCAND keeps the target where the mask is white and blacks it out under opaque pixels. The
    // OR then paints the copy in, and the copy's black leaves transparent places as they were.
    BitBlt(target, targetRect.left, targetRect.top, targetWidth, targetHeight, stretchedMask.dc(), 0, 0, SRCAND);
    BitBlt(target, targetRect.left, targetRect.top, targetWidth, targetHeight, stretchedCopy.dc(), 0, 0, SRCPAINT);
    SetTextColor(target, oldText);
    SetBkColor(target, oldBack);
  }
  // The caller's bitmap is deselected before the DC goes, so the caller can use it or delete it
  // afterwards.
  if (oldSource) SelectObject(sourceDC, oldSource);
  DeleteDC(sourceDC);
  return ready ? TRUE : FALSE;
}

void DrawPictureLayers(HDC target, const RECT& rect, const std::vector<int>& layers) {
  FillRect(target, &rect, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  for (int id : layers) {
    HBITMAP layer = LoadBitmapW(nullptr, MAKEINTRESOURCEW(id));
    if (!layer) continue;
    BITMAP info{};
    GetObjectW(layer, sizeof info, &info);
    DrawTransparentBitmap(target, rect, layer, RECT{0, 0, info.bmWidth, info.bmHeight}, kWhite);
    DeleteObject(layer);
  }
}

KeptDevicePicture::~KeptDevicePicture() { Release(); }

void KeptDevicePicture::Release() {
  if (old_) SelectObject(dc_, old_);
  if (bitmap_) DeleteObject(bitmap_);
  if (dc_) DeleteDC(dc_);
  dc_ = nullptr;
  bitmap_ = nullptr;
  old_ = nullptr;
  size_ = {};
  layers_.reset();
}

void KeptDevicePicture::Draw(HDC target, const RECT& rect, const std::vector<int>& layers) {
  const SIZE size{rect.right - rect.left, rect.bottom - rect.top};
  if (size.cx <= 0 || size.cy <= 0) return;
  // A first draw, an earlier failure or a new size builds a fresh memory bitmap.
  if (!old_ || size.cx != size_.cx || size.cy != size_.cy) {
    Release();
    dc_ = CreateCompatibleDC(target);
    bitmap_ = CreateCompatibleBitmap(target, size.cx, size.cy);
    if (dc_ && bitmap_) old_ = SelectObject(dc_, bitmap_);
    // If the bitmap cannot be made, the picture is drawn straight onto the target, uncached.
    if (!old_) {
      Release();
      DrawPictureLayers(target, rect, layers);
      return;
    }
    size_ = size;
  }
  // An empty layers_ never equals a list, so a fresh bitmap is composed before it is first copied.
  if (layers != layers_) {
    DrawPictureLayers(dc_, RECT{0, 0, size.cx, size.cy}, layers);
    layers_ = layers;
  }
  BitBlt(target, rect.left, rect.top, size.cx, size.cy, dc_, 0, 0, SRCCOPY);
}
