// Mirvo's small pictures, drawn here: a double arrow across (width) and along
// (height), and the unit button's three faces (a ruler with inch, centimetre
// or pixel ticks).
#include <platform/resources.h>
#include "MirvoResources.h"
#include "resource.h"

namespace mirvo::res {

namespace {

constexpr DWORD kWhite = 0xFFFFFF, kBlack = 0x000000, kFace = 0xC0C0C0;

std::vector<BYTE> Arrow(bool across) {
  return platform::res::makePackedDib(12, 12, 24, {}, [across](int x, int y) -> DWORD {
    const int along = across ? x : y, side = across ? y : x;
    const bool shaft = side == 6 && along >= 1 && along <= 10;
    const int head = std::min(along - 1, 10 - along);
    return shaft || (head >= 0 && head < 3 && std::abs(side - 6) <= head) ? kBlack : kWhite;
  });
}

std::vector<BYTE> UnitFace(int tickSpacing) {
  return platform::res::makePackedDib(16, 16, 24, {}, [tickSpacing](int x, int y) -> DWORD {
    if (y == 12) return kBlack;
    if (y > 12 || y < 4) return kFace;
    return x % tickSpacing == 0 && y >= (x % (tickSpacing * 2) == 0 ? 4 : 8) ? kBlack : kFace;
  });
}

}  // namespace

void AddPictures(platform::res::ResourceTable& table, WORD language) {
  table.bitmap(IDB_WIDTH, language, Arrow(true));
  table.bitmap(IDB_HEIGHT, language, Arrow(false));
  table.bitmap(IDB_UNIT_INCH, language, UnitFace(5));
  table.bitmap(IDB_UNIT_CM, language, UnitFace(3));
  table.bitmap(IDB_UNIT_PIXEL, language, UnitFace(2));
}

}  // namespace mirvo::res
