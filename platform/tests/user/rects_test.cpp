// Rectangle arithmetic: intersections, unions and empty rectangles.
#include <gtest/gtest.h>
#include <win/user.h>

namespace {

bool same(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }

TEST(Rects, IntersectionsAndUnionsTreatEmptyRectanglesAsNothing) {
  struct Case {
    RECT a, b, intersection, unionOf;
  };
  const Case cases[] = {
      {{0, 0, 10, 10}, {5, 5, 20, 20}, {5, 5, 10, 10}, {0, 0, 20, 20}},
      {{0, 0, 10, 10}, {10, 0, 20, 10}, {}, {0, 0, 20, 10}},   // touching: no overlap
      {{0, 0, 10, 10}, {30, 30, 30, 40}, {}, {0, 0, 10, 10}},  // an empty one adds nothing
      {{5, 5, 5, 5}, {-3, -2, 4, 1}, {}, {-3, -2, 4, 1}},
      {{8, 8, 2, 2}, {9, 9, 1, 1}, {}, {}},  // both empty
  };
  for (const Case& c : cases) {
    RECT got{1, 2, 3, 4};
    EXPECT_EQ(IntersectRect(&got, &c.a, &c.b) != FALSE, !IsRectEmpty(&c.intersection));
    EXPECT_TRUE(same(got, c.intersection)) << got.left << "," << got.top << "," << got.right << "," << got.bottom;
    EXPECT_EQ(UnionRect(&got, &c.a, &c.b) != FALSE, !IsRectEmpty(&c.unionOf));
    EXPECT_TRUE(same(got, c.unionOf)) << got.left << "," << got.top << "," << got.right << "," << got.bottom;
  }
  RECT r{1, 2, 3, 4};
  EXPECT_TRUE(OffsetRect(&r, 10, -2));
  EXPECT_TRUE(same(r, {11, 0, 13, 2}));
  EXPECT_FALSE(IntersectRect(nullptr, &r, &r));
}

}  // namespace
