// Rectangle arithmetic (win/user.h).
#include <win/user.h>

#include <algorithm>

// A null pointer, or a zero or inverted width or height, counts as empty.
BOOL IsRectEmpty(const RECT* rect) { return !rect || rect->right <= rect->left || rect->bottom <= rect->top; }

BOOL EqualRect(const RECT* a, const RECT* b) {
  return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

BOOL IntersectRect(LPRECT result, const RECT* a, const RECT* b) {
  if (!result || !a || !b) return FALSE;
  // Disjoint inputs give inverted edges, which are stored zeroed so the result reads as empty; the
  // return says whether they overlap.
  const RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
               std::min(a->bottom, b->bottom)};
  *result = IsRectEmpty(&r) ? RECT{} : r;
  return !IsRectEmpty(result);
}

BOOL UnionRect(LPRECT result, const RECT* a, const RECT* b) {
  if (!result || !a || !b) return FALSE;
  // An empty operand is ignored rather than stretched into: an empty 5,5,5,5 with 10,10,20,20
  // gives 10,10,20,20, not 5,5,20,20.
  if (IsRectEmpty(a))
    *result = IsRectEmpty(b) ? RECT{} : *b;
  else if (IsRectEmpty(b))
    *result = *a;
  else
    *result = {std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
               std::max(a->bottom, b->bottom)};
  return !IsRectEmpty(result);
}

BOOL OffsetRect(LPRECT rect, int dx, int dy) {
  if (!rect) return FALSE;
  rect->left += dx;
  rect->right += dx;
  rect->top += dy;
  rect->bottom += dy;
  return TRUE;
}
