// Quorra's pictures, drawn here: the image-quality page's picture and its
// three tab images, the scan-task numbers 1 to 10, the mode icons of the
// configuration and mode lists, and the width and height symbols.
#include "QuorraPictures.h"

#include "resource.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

using platform::res::makeIconImage;
using platform::res::makePackedDib;

constexpr DWORD kMagenta = 0xFF00FF;  // the transparent colour of the image strips
constexpr DWORD kBlack = 0x000000, kWhite = 0xFFFFFF, kGrey = 0x808080;

// COLORREF of a hue (0 to 360) at full value and the given saturation (0 to 1).
DWORD HueColour(double hue, double saturation) {
  const double h = std::fmod(hue, 360.0) / 60.0;
  const double x = 1.0 - std::fabs(std::fmod(h, 2.0) - 1.0);
  double r = 0, g = 0, b = 0;
  switch (static_cast<int>(h)) {
    case 0:
      r = 1, g = x;
      break;
    case 1:
      r = x, g = 1;
      break;
    case 2:
      g = 1, b = x;
      break;
    case 3:
      g = x, b = 1;
      break;
    case 4:
      r = x, b = 1;
      break;
    default:
      r = 1, b = x;
      break;
  }
  const auto level = [saturation](double c) {
    return static_cast<DWORD>(std::lround(255 * (1.0 - saturation * (1.0 - c))));
  };
  return level(r) | level(g) << 8 | level(b) << 16;
}

// The picture of the saturation and hue tab: the hues across, saturation
// falling towards the bottom.
std::vector<BYTE> SaturationPicture() {
  constexpr int kWidth = 120, kHeight = 80;
  return makePackedDib(kWidth, kHeight, 24, {}, [](int x, int y) {
    return HueColour(360.0 * x / kWidth, 1.0 - static_cast<double>(y) / kHeight);
  });
}

// Three 42 x 16 tab images: a gamma curve, histogram bars, colour bands.
std::vector<BYTE> QualityTabImages() {
  constexpr int kImage = 42, kHeight = 16;
  return makePackedDib(3 * kImage, kHeight, 24, {}, [](int x, int y) -> DWORD {
    const int image = x / kImage, u = x % kImage;
    if (u < 5 || u > 36 || y < 1 || y > 14) return kMagenta;
    const int across = u - 5;  // 0 to 31
    switch (image) {
      case 0: {
        const int curve = 14 - static_cast<int>(std::lround(13 * std::pow(across / 31.0, 0.5)));
        return std::abs(y - curve) == 0 || y == 14 || u == 5 ? kBlack : kMagenta;
      }
      case 1: {
        const int bar = 14 - (across * 7 + 3) % 13;
        return across % 3 != 2 && y >= bar ? kBlack : kMagenta;
      }
      default:
        return HueColour(360.0 * across / 32, 1.0 - (y - 1) / 14.0);
    }
  });
}

// Digits 0 to 9 on a 3 x 5 grid, one row a line, the leftmost column the
// highest bit.
constexpr BYTE kDigits[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 2, 2}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};

// Whether the pixel (x, y) of a number drawn with pixels of 2 x 2 lies on it.
bool OnNumber(int number, int x, int y) {
  const std::string text = std::to_string(number);
  if (x < 0 || y < 0 || y >= 10) return false;
  const int letter = x / 8, column = (x % 8) / 2;
  if (letter >= static_cast<int>(text.size()) || column > 2) return false;
  return (kDigits[text[static_cast<size_t>(letter)] - '0'][y / 2] >> (2 - column)) & 1;
}

// Ten 15 x 13 images with the numbers 1 to 10, black on magenta.
std::vector<BYTE> ScanTaskNumbers() {
  constexpr int kImage = 15, kHeight = 13;
  return makePackedDib(10 * kImage, kHeight, 24, {}, [](int x, int y) -> DWORD {
    const int number = x / kImage + 1;
    const int width = number < 10 ? 6 : 14;
    const int left = (kImage - width) / 2;
    return OnNumber(number, x % kImage - left, y - 1) ? kBlack : kMagenta;
  });
}

// A 16 x 16 icon of a page whose face shows the mode: black and white halves,
// a grey ramp, or colour bands.
std::vector<BYTE> ModeIcon(int mode) {
  return makeIconImage(
      16, 16, 24, {},
      [mode](int x, int y) -> DWORD {
        if (x == 2 || x == 13 || y == 1 || y == 14) return kBlack;
        const int inside = x - 3;  // 0 to 9
        switch (mode) {
          case IDI_MODE_BLACK_WHITE:
            return (inside + y) % 4 < 2 ? kBlack : kWhite;
          case IDI_MODE_GREY: {
            const DWORD level = static_cast<DWORD>(40 + inside * 22);
            return level | level << 8 | level << 16;
          }
          default:
            return HueColour(36.0 * inside, 1.0);
        }
      },
      [](int x, int y) { return x < 2 || x > 13 || y < 1 || y > 14; });
}

// A 16 x 16 symbol: a double arrow across (width) or along (height) between
// two bars.
std::vector<BYTE> SideSymbol(bool across) {
  return makePackedDib(16, 16, 24, {}, [across](int x, int y) -> DWORD {
    const int along = across ? x : y, side = across ? y : x;
    if (along == 1 || along == 14) return side >= 3 && side <= 12 ? kBlack : kGrey;
    const int head = std::min(along - 2, 13 - along);
    const bool shaft = side == 7 || side == 8;
    return (along >= 2 && along <= 13 && shaft) || (head >= 0 && head < 3 && std::abs(2 * side - 15) <= 2 * head + 1)
               ? kBlack
               : 0xC0C0C0;
  });
}

}  // namespace

void AddQuorraPictures(platform::res::ResourceTable& table, WORD language) {
  table.bitmap(IDB_RESPONSE_PICTURE, language, SaturationPicture());
  table.bitmap(IDB_RESPONSE_TABS, language, QualityTabImages());
  table.bitmap(IDB_SCAN_TASKS, language, ScanTaskNumbers());
  WORD imageId = 1;  // each icon image has a number of its own in the module
  for (int mode : {IDI_MODE_BLACK_WHITE, IDI_MODE_GREY, IDI_MODE_COLOUR})
    table.icon(mode, language, {{imageId++, ModeIcon(mode)}});
  table.bitmap(L"SWIDTHU", language, SideSymbol(true));
  table.bitmap(L"SHEIGHTU", language, SideSymbol(false));
}
