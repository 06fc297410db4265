// A few rectangles whose union is what changed of a window or a picture:
// the four edges of a frame stay four thin strips rather than the frame's
// whole rectangle, so that what is drawn again for them, and sent to the
// screen, is those strips.
#pragma once

#include <win/user.h>

#include <cstddef>
#include <vector>

namespace platform {

class RectUnion {
 public:
  // More rectangles than this become their bounding rectangle.
  static constexpr std::size_t kMost = 8;

  RectUnion() = default;
  explicit RectUnion(const RECT& r) { add(r); }

  // Adds `r` (an empty one adds nothing). A rectangle whose bounding
  // rectangle with another costs no more to draw than the two apart joins
  // it, so that overlapping or touching parts become one.
  void add(const RECT& r);
  void add(const RectUnion& other);
  void clear() { rects_.clear(); }

  bool empty() const { return rects_.empty(); }
  const std::vector<RECT>& rects() const { return rects_; }
  // The smallest rectangle that holds them all (empty when there is none).
  RECT bounds() const;
  bool intersects(const RECT& r) const;
  // Each rectangle cut to `r`, moved by `by`.
  RectUnion within(const RECT& r) const;
  RectUnion shifted(POINT by) const;

 private:
  std::vector<RECT> rects_;
};

}  // namespace platform
