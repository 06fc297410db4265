/*
 * Keeps a few rectangles whose union is a changed area. add joins a new rectangle with listed ones
 * while their bounding rectangle costs no more area than the two apart, and collapses the list to
 * its bounds once it passes kMost.
 */
#include "rect_union.h"

#include <algorithm>
#include <cstdint>

namespace platform {
namespace {

std::int64_t areaOf(const RECT& r) {
  // The product is taken in 64 bits, so large rectangles do not overflow int.
  return static_cast<std::int64_t>(r.right - r.left) * static_cast<std::int64_t>(r.bottom - r.top);
}

RECT boundsOf(const RECT& a, const RECT& b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

}  // namespace

void RectUnion::add(const RECT& r) {
  if (IsRectEmpty(&r)) return;
  RECT adding = r;
  // The scan starts again after each join: erasing ends the iteration, and the grown rectangle may
  // now join one already passed.
  for (bool joined = true; joined;) {
    joined = false;
    for (auto it = rects_.begin(); it != rects_.end(); ++it) {
      const RECT both = boundsOf(*it, adding);
      // For example, 0,0,10,10 with 10,0,20,10 bounds 200, which equals 100+100, so they join;
      // frame strips 0,0,100,2 and 0,0,2,100 bound 10000, which exceeds 400, so they stay apart.
      if (areaOf(both) > areaOf(*it) + areaOf(adding)) continue;
      adding = both;
      rects_.erase(it);
      joined = true;
      break;
    }
  }
  rects_.push_back(adding);
  if (rects_.size() > kMost) rects_ = {bounds()};
}

void RectUnion::add(const RectUnion& other) {
  for (const RECT& r : other.rects_) add(r);
}

RECT RectUnion::bounds() const {
  if (rects_.empty()) return {};
  RECT all = rects_.front();
  for (const RECT& r : rects_) all = boundsOf(all, r);
  return all;
}

bool RectUnion::intersects(const RECT& r) const {
  RECT common{};
  return std::any_of(rects_.begin(), rects_.end(), [&](const RECT& mine) { return IntersectRect(&common, &mine, &r); });
}

RectUnion RectUnion::within(const RECT& r) const {
  RectUnion cut;
  RECT common{};
  for (const RECT& mine : rects_)
    if (IntersectRect(&common, &mine, &r)) cut.add(common);
  return cut;
}

RectUnion RectUnion::shifted(POINT by) const {
  RectUnion moved;
  for (RECT r : rects_) {
    OffsetRect(&r, by.x, by.y);
    moved.rects_.push_back(r);
  }
  return moved;
}

}  // namespace platform
