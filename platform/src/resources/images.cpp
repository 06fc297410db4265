// Bitmap, icon and cursor resources: building them and loading them as GDI
// objects, .bmp files, and the standard icons and cursors.
#include "../files/atomic.h"
#include "../gdi/dib.h"
#include "../gdi/gdi_internal.h"
#include "resources_internal.h"

#include <platform/files.h>
#include <win/fileio.h>
#include <win/shell.h>
#include <cmath>

#include <map>
#include <new>
#include <string>
#include <tuple>

namespace platform::res {

using namespace platform::gdi;

namespace {
BITMAPINFOHEADER infoHeader(int width, int height, int bitCount, size_t colors) {
  return BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER),   width, height, 1, static_cast<WORD>(bitCount), BI_RGB, 0, 0, 0,
                          static_cast<DWORD>(colors), 0};
}

// Bottom-up rows of `bitCount` bits, each value from `value`.
void writeRows(Writer& w, int width, int height, int bitCount, const std::function<DWORD(int, int)>& value) {
  size_t stride = ((static_cast<size_t>(width) * bitCount + 31) / 32) * 4;
  for (int y = height - 1; y >= 0; --y) {
    std::vector<BYTE> row(stride, 0);
    for (int x = 0; x < width; ++x) {
      DWORD v = value(x, y);
      switch (bitCount) {
        case 1:
        case 4:
        case 8: {
          int perByte = 8 / bitCount;
          row[x / perByte] |= static_cast<BYTE>((v & ((1u << bitCount) - 1)) << (8 - bitCount * (x % perByte + 1)));
          break;
        }
        case 24:
        case 32: {
          BYTE* p = &row[static_cast<size_t>(x) * (bitCount / 8)];
          p[0] = GetBValue(v);
          p[1] = GetGValue(v);
          p[2] = GetRValue(v);
          break;
        }
      }
    }
    w.bytes(row.data(), row.size());
  }
}

Writer dibWriter(int width, int height, int headerHeight, int bitCount, const std::vector<RGBQUAD>& palette,
                 const std::function<DWORD(int, int)>& pixel) {
  Writer w;
  BITMAPINFOHEADER h = infoHeader(width, headerHeight, bitCount, bitCount <= 8 ? palette.size() : 0);
  w.bytes(&h, sizeof h);
  if (bitCount <= 8) w.bytes(palette.data(), palette.size() * sizeof(RGBQUAD));
  writeRows(w, width, height, bitCount, pixel);
  return w;
}
}  // namespace

std::vector<BYTE> makePackedDib(int width, int height, int bitCount, const std::vector<RGBQUAD>& palette,
                                const std::function<DWORD(int, int)>& pixel) {
  return dibWriter(width, height, height, bitCount, palette, pixel).out;
}

std::vector<BYTE> makeIconImage(int width, int height, int bitCount, const std::vector<RGBQUAD>& palette,
                                const std::function<DWORD(int, int)>& pixel,
                                const std::function<bool(int, int)>& transparent) {
  // Transparent pixels must be black in the colour image, or the XOR would
  // tint what shows through.
  DWORD black = 0;
  if (bitCount <= 8)
    for (size_t i = 0; i < palette.size(); ++i)
      if (!palette[i].rgbRed && !palette[i].rgbGreen && !palette[i].rgbBlue) {
        black = static_cast<DWORD>(i);
        break;
      }
  Writer w = dibWriter(width, height, height * 2, bitCount, palette,
                       [&](int x, int y) { return transparent(x, y) ? black : pixel(x, y); });
  writeRows(w, width, height, 1, [&](int x, int y) { return transparent(x, y) ? 1u : 0u; });
  return w.out;
}

namespace {

// The header of an icon or cursor image, with the colour part's height.
std::optional<BITMAPINFOHEADER> imageHeader(const BYTE* data, size_t size) {
  if (size < sizeof(BITMAPINFOHEADER)) return std::nullopt;
  BITMAPINFOHEADER h;
  std::memcpy(&h, data, sizeof h);
  if (h.biHeight <= 0 || h.biHeight % 2) return std::nullopt;
  h.biHeight /= 2;
  if (!dibSupported(h)) return std::nullopt;
  return h;
}

// An HICON from an icon image (colour DIB and AND mask); a monochrome image
// becomes a mask of double height (AND above, XOR below), as GDI keeps it.
HICON iconFromImage(const BYTE* data, size_t size, bool isIcon, WORD hotX, WORD hotY) {
  auto h = imageHeader(data, size);
  if (!h) return nullptr;
  size_t colorsSize = static_cast<size_t>(dibColorCount(*h)) * sizeof(RGBQUAD);
  size_t xorOffset = h->biSize + colorsSize;
  size_t xorSize = dibStride(*h) * h->biHeight;
  BITMAPINFOHEADER maskHeader = infoHeader(h->biWidth, h->biHeight, 1, 2);
  size_t maskSize = dibStride(maskHeader) * h->biHeight;
  if (xorOffset + xorSize + maskSize > size) return nullptr;
  const RGBQUAD blackWhite[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  Guard g(lock());
  auto* icon = new Icon;
  icon->isIcon = isIcon;
  icon->hotX = isIcon ? static_cast<DWORD>(h->biWidth / 2) : hotX;
  icon->hotY = isIcon ? static_cast<DWORD>(h->biHeight / 2) : hotY;
  bool mono = h->biBitCount == 1;
  icon->mask = newBitmap(h->biWidth, mono ? h->biHeight * 2 : h->biHeight, 1);
  untrack(icon->mask);
  BITMAPINFOHEADER maskLayout = infoHeader(h->biWidth, icon->mask->height, 1, 2);
  dibToPixels(maskLayout, blackWhite, data + xorOffset + xorSize, 0, h->biHeight, *icon->mask);
  if (mono) {
    // The XOR image goes below the AND mask: rows counted from the bottom.
    dibToPixels(maskLayout, reinterpret_cast<const RGBQUAD*>(data + h->biSize), data + xorOffset, h->biHeight,
                h->biHeight, *icon->mask);
  } else {
    icon->color = newBitmap(h->biWidth, h->biHeight, h->biBitCount);
    untrack(icon->color);
    dibToPixels(*h, reinterpret_cast<const RGBQUAD*>(data + h->biSize), data + xorOffset, 0, h->biHeight, *icon->color);
  }
  track(icon);
  return reinterpret_cast<HICON>(icon);
}

constexpr WORD kIconType = 1, kCursorType = 2;

// A group directory: its images' sizes, depths and numbers.
struct GroupImage {
  int width, height, bitCount;
  WORD id;
};

std::vector<GroupImage> readGroup(const std::vector<BYTE>& bytes, WORD type) {
  Reader r(bytes.data(), bytes.size());
  std::vector<GroupImage> images;
  if (r.word() != 0 || r.word() != type) return images;
  WORD count = r.word();
  for (WORD i = 0; i < count && r.ok(); ++i) {
    GroupImage g{};
    if (type == kIconType) {
      g.width = r.byte();
      g.height = r.byte();
      r.byte();
      r.byte();
    } else {
      g.width = r.word();
      g.height = r.word() / 2;
    }
    r.word();
    g.bitCount = r.word();
    r.dword();
    g.id = r.word();
    if (r.ok()) images.push_back(g);
  }
  return images;
}

// `resourceSize` is that of the RT_ICON or RT_CURSOR resource, a cursor's hot
// spot included.
void writeGroupEntry(Writer& w, WORD type, const BYTE* image, size_t size, size_t resourceSize, WORD id) {
  auto h = imageHeader(image, size);
  int width = h ? h->biWidth : 0, height = h ? h->biHeight : 0, bits = h ? h->biBitCount : 0;
  if (type == kIconType) {
    w.byte(static_cast<BYTE>(width));
    w.byte(static_cast<BYTE>(height));
    w.byte(static_cast<BYTE>(bits < 8 ? 1 << bits : 0));
    w.byte(0);
  } else {
    w.word(static_cast<WORD>(width));
    w.word(static_cast<WORD>(height * 2));
  }
  w.word(1);
  w.word(static_cast<WORD>(bits));
  w.dword(static_cast<DWORD>(resourceSize));
  w.word(id);
}

// The group's image nearest in size to the wish, the deepest among equals.
const GroupImage* choose(const std::vector<GroupImage>& images, int cx, int cy) {
  const GroupImage* best = nullptr;
  long bestScore = 0;
  for (const GroupImage& g : images) {
    long score = std::abs(g.width - cx) + std::abs(g.height - cy);
    if (!best || score < bestScore || (score == bestScore && g.bitCount > best->bitCount)) {
      best = &g;
      bestScore = score;
    }
  }
  return best;
}

HICON loadGroup(HINSTANCE instance, LPCWSTR name, bool isIcon, int cx, int cy) {
  const Entry* group = findEntry(instance, isIcon ? RT_GROUP_ICON : RT_GROUP_CURSOR, name, LANG_NEUTRAL);
  if (!group) return nullptr;
  auto images = readGroup(group->bytes, isIcon ? kIconType : kCursorType);
  const GroupImage* g = choose(images, cx ? cx : 32, cy ? cy : 32);
  if (!g) return nullptr;
  const Entry* image = findEntry(instance, isIcon ? RT_ICON : RT_CURSOR, MAKEINTRESOURCEW(g->id), group->language);
  if (!image) return nullptr;
  if (isIcon) return iconFromImage(image->bytes.data(), image->bytes.size(), true, 0, 0);
  Reader r(image->bytes.data(), image->bytes.size());
  WORD hotX = r.word(), hotY = r.word();
  if (!r.ok()) return nullptr;
  return iconFromImage(image->bytes.data() + 4, image->bytes.size() - 4, false, hotX, hotY);
}

// The standard icons and cursors: plain shapes of our own, 32 x 32.
HICON standardImage(WORD id, bool isIcon) {
  Guard g(lock());
  static std::map<std::pair<WORD, bool>, HICON> made;
  auto key = std::make_pair(id, isIcon);
  if (auto it = made.find(key); it != made.end()) return it->second;
  bool known = isIcon ? (id >= 32512 && id <= 32516)
                      : ((id >= 32512 && id <= 32516) || (id >= 32642 && id <= 32646) || (id >= 32648 && id <= 32650));
  if (!known) return nullptr;
  std::vector<BYTE> image;
  if (isIcon) {
    // A disc in the colour of its kind: white, red, blue, yellow, blue.
    static const COLORREF colors[] = {RGB(255, 255, 255), RGB(200, 0, 0), RGB(0, 64, 200), RGB(240, 200, 0),
                                      RGB(0, 64, 200)};
    COLORREF c = colors[id - 32512];
    auto inside = [](int x, int y) { return (x - 15.5) * (x - 15.5) + (y - 15.5) * (y - 15.5) <= 14 * 14; };
    image = makeIconImage(
        32, 32, 24, {}, [&](int x, int y) { return inside(x, y) ? c : 0; },
        [&](int x, int y) { return !inside(x, y); });
  } else {
    // An arrow: black, white-edged, pointing to the top left.
    auto inArrow = [](int x, int y) { return y < 20 && x <= y / 2 + 1; };
    auto edge = [&](int x, int y) {
      return inArrow(x, y) && !(inArrow(x - 1, y) && inArrow(x + 1, y) && inArrow(x, y + 1));
    };
    image = makeIconImage(
        32, 32, 24, {}, [&](int x, int y) { return edge(x, y) ? RGB(255, 255, 255) : 0; },
        [&](int x, int y) { return !inArrow(x, y); });
  }
  HICON icon = iconFromImage(image.data(), image.size(), isIcon, 0, 0);
  if (Icon* i = find<Icon>(icon, Kind::Icon)) i->stock = true;  // shared: never destroyed
  return made[key] = icon;
}

// A Windows path, as every file function of the layer takes it.
HBITMAP bitmapFromFile(LPCWSTR path) {
  const std::filesystem::path host = platform::hostPath(path);
  std::string file;
  if (host.empty() || platform::detail::readRegularFile(host, file, platform::detail::kMaxPictureBytes,
                                                        platform::detail::Link::Followed) != 0)
    return nullptr;
  if (file.size() < sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)) return nullptr;
  BITMAPFILEHEADER fh;
  std::memcpy(&fh, file.data(), sizeof fh);
  if (fh.bfType != 0x4D42 || fh.bfOffBits < sizeof fh || fh.bfOffBits > file.size()) return nullptr;
  // Header and colour table, then the bits from where the file header says.
  BITMAPINFOHEADER h;
  std::memcpy(&h, file.data() + sizeof fh, sizeof h);
  if (!dibSupported(h)) return nullptr;
  size_t infoSize = h.biSize + static_cast<size_t>(dibColorCount(h)) * sizeof(RGBQUAD);
  if (sizeof fh + infoSize > fh.bfOffBits) return nullptr;
  std::vector<BYTE> packed;
  try {
    packed.assign(file.begin() + sizeof fh, file.begin() + sizeof fh + infoSize);
    packed.insert(packed.end(), file.begin() + fh.bfOffBits, file.end());
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  Guard g(lock());
  return reinterpret_cast<HBITMAP>(bitmapFromPackedDib(packed.data(), packed.size()));
}

// A copy in another size or as monochrome (nearer black or white), as
// LoadImage's options ask; the original is deleted.
HBITMAP adjust(HBITMAP bitmap, int cx, int cy, bool monochrome) {
  Guard g(lock());
  Bitmap* src = findBitmap(bitmap);
  int w = cx > 0 ? cx : src->width, h = cy > 0 ? cy : src->height;
  if (!sizeAllowed(w, h)) {
    DeleteObject(bitmap);
    return nullptr;
  }
  if (w == src->width && h == src->height && (!monochrome || src->mono())) return bitmap;
  Bitmap* out = newBitmap(w, h, monochrome ? 1 : src->bitsPixel);
  cairo_t* cr = cairo_create(out->surface);
  cairo_scale(cr, static_cast<double>(w) / src->width, static_cast<double>(h) / src->height);
  cairo_set_source_surface(cr, src->surface, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_paint(cr);
  cairo_destroy(cr);
  out->end(true);
  DeleteObject(bitmap);
  return reinterpret_cast<HBITMAP>(out);
}

}  // namespace

namespace {
Writer groupDirectory(WORD type, size_t count) {
  Writer dir;
  dir.word(0);
  dir.word(type);
  dir.word(static_cast<WORD>(count));
  return dir;
}
}  // namespace

ResourceTable& ResourceTable::icon(Name group, WORD language, const std::vector<IconImage>& images) {
  Writer dir = groupDirectory(kIconType, images.size());
  for (const IconImage& i : images) {
    raw(RT_ICON, static_cast<int>(i.imageId), language, i.image);
    writeGroupEntry(dir, kIconType, i.image.data(), i.image.size(), i.image.size(), i.imageId);
  }
  return raw(RT_GROUP_ICON, std::move(group), language, std::move(dir.out));
}

ResourceTable& ResourceTable::cursor(Name group, WORD language, const std::vector<CursorImage>& images) {
  Writer dir = groupDirectory(kCursorType, images.size());
  for (const CursorImage& i : images) {
    Writer data;
    data.word(i.hotX);
    data.word(i.hotY);
    data.bytes(i.image.data(), i.image.size());
    writeGroupEntry(dir, kCursorType, i.image.data(), i.image.size(), data.out.size(), i.imageId);
    raw(RT_CURSOR, static_cast<int>(i.imageId), language, std::move(data.out));
  }
  return raw(RT_GROUP_CURSOR, std::move(group), language, std::move(dir.out));
}

}  // namespace platform::res

using namespace platform::res;

HBITMAP LoadBitmapW(HINSTANCE instance, LPCWSTR name) {
  const Entry* e = findEntry(instance, RT_BITMAP, name, LANG_NEUTRAL);
  if (!e) return nullptr;
  platform::gdi::Guard g(platform::gdi::lock());
  return reinterpret_cast<HBITMAP>(platform::gdi::bitmapFromPackedDib(e->bytes.data(), e->bytes.size()));
}

namespace {
// A shared icon or cursor, as LoadIcon, LoadCursor and LoadImage with
// LR_SHARED give them: one handle per resource and size, made the first time,
// kept for the process's life and never destroyed, so that a program that
// loads its icon on every status change does not make a new one each time.
HICON sharedGroup(HINSTANCE instance, LPCWSTR name, bool isIcon, int cx, int cy) {
  using Key = std::tuple<HINSTANCE, ULONG_PTR, std::wstring, bool, int, int>;
  Guard g(lock());
  static std::map<Key, HICON> loaded;
  const Key key{instance,
                IS_INTRESOURCE(name) ? reinterpret_cast<ULONG_PTR>(name) : 0,
                IS_INTRESOURCE(name) ? std::wstring() : std::wstring(name),
                isIcon,
                cx,
                cy};
  if (auto it = loaded.find(key); it != loaded.end()) return it->second;
  HICON icon = loadGroup(instance, name, isIcon, cx, cy);
  if (!icon) return nullptr;
  if (Icon* i = find<Icon>(icon, Kind::Icon)) i->stock = true;
  return loaded[key] = icon;
}

// A null instance names the standard icons and cursors first, then the
// program's own.
HICON loadIconOrCursor(HINSTANCE instance, LPCWSTR name, bool isIcon, int cx, int cy, bool shared) {
  if (!instance && IS_INTRESOURCE(name))
    if (HICON standard = standardImage(static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name)), isIcon)) return standard;
  return shared ? sharedGroup(instance, name, isIcon, cx, cy) : loadGroup(instance, name, isIcon, cx, cy);
}
}  // namespace

HICON LoadIconW(HINSTANCE instance, LPCWSTR name) { return loadIconOrCursor(instance, name, true, 32, 32, true); }

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name) {
  return reinterpret_cast<HCURSOR>(loadIconOrCursor(instance, name, false, 32, 32, true));
}

HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags) {
  if (!name) return nullptr;
  switch (type) {
    case IMAGE_BITMAP: {
      HBITMAP b = (flags & LR_LOADFROMFILE) ? bitmapFromFile(name) : LoadBitmapW(instance, name);
      return b ? adjust(b, cx, cy, flags & LR_MONOCHROME) : nullptr;
    }
    case IMAGE_ICON:
    case IMAGE_CURSOR:
      return loadIconOrCursor(instance, name, type == IMAGE_ICON, cx, cy, (flags & LR_SHARED) != 0);
    default:
      return nullptr;
  }
}

HICON ExtractIconW(HINSTANCE, LPCWSTR file, UINT index) {
  // An icon file: a 6-byte directory head (0, type 1, count), 16 bytes per
  // image (bytes 8-11 its size, 12-15 where it begins), then the images.
  constexpr DWORD kMaxIconFile = 1 << 20;
  HANDLE handle = CreateFileW(file, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  std::vector<BYTE> bytes(kMaxIconFile);
  DWORD read = 0;
  const BOOL ok = ReadFile(handle, bytes.data(), kMaxIconFile, &read, nullptr);
  CloseHandle(handle);
  if (!ok) return nullptr;
  bytes.resize(read);
  Reader head(bytes.data(), bytes.size());
  const WORD reserved = head.word(), type = head.word(), count = head.word();
  if (!head.ok() || reserved != 0 || type != kIconType || index >= count) return nullptr;
  const size_t entry = 6 + 16 * static_cast<size_t>(index);
  if (entry + 16 > bytes.size()) return nullptr;
  DWORD size = 0, offset = 0;
  std::memcpy(&size, bytes.data() + entry + 8, 4);
  std::memcpy(&offset, bytes.data() + entry + 12, 4);
  if (offset > bytes.size() || size > bytes.size() - offset) return nullptr;
  return iconFromImage(bytes.data() + offset, size, true, 0, 0);
}
