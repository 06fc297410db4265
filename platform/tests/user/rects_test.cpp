// Rectangle arithmetic: intersections, unions and empty rectangles; the few
// rectangles the layer keeps of what changed.
#include "../../src/user/rect_union.h"

#include <gtest/gtest.h>
#include <win/user.h>

#include <vector>

namespace {

// EqualRect compares all four edges, so empty rectangles with different coordinates are not the
// same.
bool same(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }

TEST(Rects, IntersectionsAndUnionsTreatEmptyRectanglesAsNothing) {
  struct Case {
    RECT a, b, intersection, unionOf;
  };
  // {5,5,5,5} has no area, and {8,8,2,2} has left above right, so both count as empty: the union
  // of an empty rectangle with another is just the other, and of two empty ones is all zeros.
  const Case cases[] = {
      {{0, 0, 10, 10}, {5, 5, 20, 20}, {5, 5, 10, 10}, {0, 0, 20, 20}},
      {{0, 0, 10, 10}, {10, 0, 20, 10}, {}, {0, 0, 20, 10}},   // touching: no overlap
      {{0, 0, 10, 10}, {30, 30, 30, 40}, {}, {0, 0, 10, 10}},  // an empty one adds nothing
      {{5, 5, 5, 5}, {-3, -2, 4, 1}, {}, {-3, -2, 4, 1}},
      {{8, 8, 2, 2}, {9, 9, 1, 1}, {}, {}},  // both empty
  };
  for (const Case& c : cases) {
    // got starts non-empty, so the test shows that a failed intersection sets it to all zeros
    // rather than leaving it.
    RECT got{1, 2, 3, 4};
    EXPECT_EQ(IntersectRect(&got, &c.a, &c.b) != FALSE, !IsRectEmpty(&c.intersection));
    EXPECT_TRUE(same(got, c.intersection)) << got.left << "," << got.top << "," << got.right << "," << got.bottom;
    EXPECT_EQ(UnionRect(&got, &c.a, &c.b) != FALSE, !IsRectEmpty(&c.unionOf));
    EXPECT_TRUE(same(got, c.unionOf)) << got.left << "," << got.top << "," << got.right << "," << got.bottom;
  }
  RECT r{1, 2, 3, 4};
  EXPECT_TRUE(OffsetRect(&r, 10, -2));
  EXPECT_TRUE(same(r, {11, 0, 13, 2}));
  // A null destination makes IntersectRect return FALSE.
  EXPECT_FALSE(IntersectRect(nullptr, &r, &r));
}

// What a union keeps of the rectangles added: apart where drawing their
// bounding rectangle would draw more, joined where it would not.
TEST(Rects, AUnionKeepsThinStripsApartAndJoinsWhatOverlapsOrTouches) {
  struct Case {
    const char* what;
    std::vector<RECT> added;
    std::vector<RECT> kept;
  };
  const Case cases[] = {
      {"a frame's four edges",
       {{0, 0, 100, 1}, {0, 99, 100, 100}, {0, 0, 1, 100}, {99, 0, 100, 100}},
       {{0, 0, 100, 1}, {0, 99, 100, 100}, {0, 0, 1, 100}, {99, 0, 100, 100}}},
      {"one inside another", {{0, 0, 50, 50}, {10, 10, 20, 20}}, {{0, 0, 50, 50}}},
      {"one around another", {{10, 10, 20, 20}, {0, 0, 50, 50}}, {{0, 0, 50, 50}}},
      {"side by side", {{0, 0, 10, 10}, {10, 0, 20, 10}}, {{0, 0, 20, 10}}},
      {"two that join a third", {{0, 0, 10, 10}, {20, 0, 30, 10}, {10, 0, 20, 10}}, {{0, 0, 30, 10}}},
      {"empty ones", {{5, 5, 5, 9}, {8, 8, 2, 2}}, {}},
  };
  for (const Case& c : cases) {
    platform::RectUnion united;
    // Rectangles are added in the case's order; the kept list is compared in order, so the union's
    // ordering is part of what is tested.
    for (const RECT& r : c.added) united.add(r);
    ASSERT_EQ(united.rects().size(), c.kept.size()) << c.what;
    for (std::size_t i = 0; i < c.kept.size(); ++i)
      EXPECT_TRUE(same(united.rects()[i], c.kept[i])) << c.what << " " << i;
  }
  // More than a few become their bounding rectangle.
  platform::RectUnion many;
  // kMost + 1 one-pixel squares on a diagonal, 10 apart, are one more than the union keeps apart.
  // They collapse into their bounding rectangle, whose right and bottom edges come from the last
  // square, kMost * 10 + 1.
  for (LONG i = 0; i <= static_cast<LONG>(platform::RectUnion::kMost); ++i)
    many.add({i * 10, i * 10, i * 10 + 1, i * 10 + 1});
  ASSERT_EQ(many.rects().size(), 1u);
  const LONG last = static_cast<LONG>(platform::RectUnion::kMost) * 10 + 1;
  EXPECT_TRUE(same(many.bounds(), {0, 0, last, last}));
  // Cut and moved.
  platform::RectUnion frame;
  for (const RECT& edge : {RECT{0, 0, 100, 1}, RECT{0, 99, 100, 100}}) frame.add(edge);
  // Clipping to {50,0,200,50} keeps only the top edge's right half, {50,0,100,1}, since the bottom
  // edge at y 99 lies outside. Shifting by (-50,10) gives {0,10,50,11}.
  const platform::RectUnion cut = frame.within({50, 0, 200, 50}).shifted({-50, 10});
  ASSERT_EQ(cut.rects().size(), 1u);
  EXPECT_TRUE(same(cut.rects()[0], {0, 10, 50, 11}));
  // {10,90,20,120} crosses the bottom edge {0,99,100,100}; {10,10,20,20} lies inside the frame and
  // touches neither edge.
  EXPECT_TRUE(frame.intersects({10, 90, 20, 120}));
  EXPECT_FALSE(frame.intersects({10, 10, 20, 20}));
}

}  // namespace
