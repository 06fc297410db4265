// Lines, shapes, rectangles, edges and frame controls; regions and clipping.
#include "gdi_internal.h"

#include <algorithm>
#include <cmath>

namespace platform::gdi {
namespace {

// Dash patterns of one-pixel pens (on, off, on, off...), in pixels.
std::vector<int> dashes(int style) {
  // Patterns begin with a dash and alternate dash and gap. Solid and unknown styles get an empty
  // pattern, which thinLine treats as period 0, drawing every pixel.
  switch (style) {
    case PS_DASH:
      return {18, 6};
    case PS_DOT:
      return {3, 3};
    case PS_DASHDOT:
      return {9, 6, 3, 6};
    case PS_DASHDOTDOT:
      return {9, 3, 3, 3, 3, 3};
    default:
      return {};
  }
}

// Draws a one-pixel line from a to b without its last point, as GDI does;
// styled pens leave gaps, filled with the background colour in opaque mode.
void thinLine(DeviceContext* dc, POINT a, POINT b, const Pen* pen) {
  // Bresenham with err = dx + dy, where dy is kept negative. The loop stops on reaching b before
  // plotting it, so a zero-length line draws nothing and joined segments share no pixel.
  Bitmap* t = dc->target();
  auto clip = clipRects(dc);
  auto pattern = dashes(pen->style);
  int period = 0;
  for (int d : pattern) period += d;
  Pixel on = toPixel(pen->color), gap = toPixel(dc->s.bkColor);
  bool fillGaps = dc->s.bkMode == OPAQUE;
  int dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y);
  int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
  int err = dx + dy, x = a.x, y = a.y, step = 0;
  t->begin();
  while (x != b.x || y != b.y) {
    bool draw = true;
    if (period) {
      // Walks the pattern to find the entry this step falls in. With {9,6,3,6} (period 24), step
      // 12 has phase 12, passes the 9 and lands in entry 1, a gap.
      int phase = step % period, i = 0;
      while (phase >= pattern[i]) phase -= pattern[i++];
      draw = i % 2 == 0;
    }
    // Pixels are written straight into the target's rows, only where the clip allows. Gaps are
    // painted in the background colour only in opaque mode.
    if ((draw || fillGaps) && inClip(clip, x, y)) t->row(y)[x] = draw ? on : gap;
    ++step;
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
  // Tells cairo its pixels were changed behind its back before the bitmap is ended.
  cairo_surface_mark_dirty(t->surface);
  t->end(true);
}

// Cuts segment a-b to the box (Liang-Barsky); false when nothing is left.
bool clipSegment(POINT& a, POINT& b, const RECT& box) {
  // Each side gives one inequality on t along a + t(b - a). Entering sides (p < 0) raise t0,
  // leaving sides lower t1. For a = (-10,0), b = (10,0) and box.left = 0: p = -20, q = -10, so t0
  // = 0.5 and a becomes (0,0).
  double x0 = a.x, y0 = a.y, dx = double(b.x) - a.x, dy = double(b.y) - a.y, t0 = 0, t1 = 1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x0 - box.left, box.right - x0, y0 - box.top, box.bottom - y0};
  for (int i = 0; i < 4; ++i) {
    // The segment runs parallel to this side: wholly outside when q < 0, otherwise this side sets
    // no limit.
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    double t = q[i] / p[i];
    if (p[i] < 0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  a = {LONG(std::lround(x0 + t0 * dx)), LONG(std::lround(y0 + t0 * dy))};
  b = {LONG(std::lround(x0 + t1 * dx)), LONG(std::lround(y0 + t1 * dy))};
  return true;
}

void strokeSegment(DeviceContext* dc, POINT a, POINT b) {
  const Pen* pen = dc->s.pen;
  // Segments reaching far off the surface are cut to it first, so that no
  // line costs more than the surface's size (their dash phase may shift).
  auto far = [](POINT p) { return std::abs(p.x) > 2 * kMaxSide || std::abs(p.y) > 2 * kMaxSide; };
  if (far(a) || far(b)) {
    const Bitmap* t = dc->target();
    // The box reaches past the surface by the pen width plus 2, so round caps of a wide pen still
    // meet the edge as before.
    RECT box{-pen->width - 2, -pen->width - 2, t->width + pen->width + 2, t->height + pen->width + 2};
    if (!clipSegment(a, b, box)) return;
  }
  // Widths of 0 or 1 take the Bresenham path, which honours dash styles. Wider pens are stroked by
  // cairo as solid lines with round caps, whatever their style.
  if (pen->width <= 1) {
    thinLine(dc, a, b, pen);
    return;
  }
  Canvas canvas(dc);
  cairo_t* cr = canvas.cr();
  setSource(cr, pen->color);
  cairo_set_line_width(cr, pen->width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  // Half-pixel offsets put the line through pixel centres, so odd widths cover whole pixels.
  cairo_move_to(cr, a.x + 0.5, a.y + 0.5);
  cairo_line_to(cr, b.x + 0.5, b.y + 0.5);
  cairo_stroke(cr);
}

// A polyline in device coordinates with the DC's pen.
void strokePath(DeviceContext* dc, const std::vector<POINT>& points, bool closed) {
  const Pen* pen = dc->s.pen;
  // A null pen, PS_NULL or fewer than two points draw nothing. With closed set, the last-to-first
  // segment is added, so the joint at the first point is drawn by that segment.
  if (!pen || pen->style == PS_NULL || points.size() < 2) return;
  for (size_t i = 0; i + 1 < points.size(); ++i) strokeSegment(dc, points[i], points[i + 1]);
  if (closed) strokeSegment(dc, points.back(), points.front());
}

std::vector<POINT> devicePoints(const DeviceContext* dc, const POINT* points, int count) {
  std::vector<POINT> out;
  for (int i = 0; i < count; ++i) out.push_back(device(dc, points[i].x, points[i].y));
  return out;
}

int regionKind(const std::vector<RECT>& rects) {
  // Only rectangles are counted: two touching rectangles that form one box still report
  // COMPLEXREGION.
  return rects.empty() ? NULLREGION : rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

std::optional<RECT> intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  // Touching or disjoint rectangles give nullopt, so intersectAll never stores an empty piece.
  if (r.left >= r.right || r.top >= r.bottom) return std::nullopt;
  return r;
}

// Pairwise, so m by n rectangles can yield up to m * n pieces, and overlapping inputs can yield
// overlapping pieces.
std::vector<RECT> intersectAll(const std::vector<RECT>& a, const std::vector<RECT>& b) {
  std::vector<RECT> out;
  for (const RECT& x : a)
    for (const RECT& y : b)
      if (auto r = intersect(x, y)) out.push_back(*r);
  return out;
}

RECT boundingBox(const std::vector<RECT>& rects) {
  // An empty list gives an all-zero box. Otherwise it starts from the first rectangle and widens
  // to cover the rest.
  if (rects.empty()) return RECT{0, 0, 0, 0};
  RECT box = rects[0];
  for (const RECT& x : rects)
    box = RECT{std::min(box.left, x.left), std::min(box.top, x.top), std::max(box.right, x.right),
               std::max(box.bottom, x.bottom)};
  return box;
}

RECT ordered(int left, int top, int right, int bottom) {
  // Swaps reversed corners: (10,5,0,0) becomes {0,0,10,5}.
  return {std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
}

// FillRect and friends take a system colour index + 1 in place of a brush.
const Brush* brushOrSysColor(HBRUSH h) {
  auto value = reinterpret_cast<UINT_PTR>(h);
  // Handle values 1..COLOR_MENUBAR+1 are read as an index plus one, so 6 means index 5. Any other
  // value must be a live brush.
  if (value > 0 && value <= COLOR_MENUBAR + 1) h = GetSysColorBrush(static_cast<int>(value - 1));
  return find<Brush>(h, Kind::Brush);
}

// A border of the given thickness just inside a rectangle.
void frameDeviceRect(DeviceContext* dc, const RECT& d, const Brush* b, int width, int height) {
  if (d.right <= d.left || d.bottom <= d.top) return;
  // Thickness is capped at the rectangle's size. The top and bottom bands span the full width, and
  // the side bands fill only between them, so corners are not painted twice.
  LONG w = std::min<LONG>(width, d.right - d.left), h = std::min<LONG>(height, d.bottom - d.top);
  fillDeviceRect(dc, RECT{d.left, d.top, d.right, d.top + h}, b);
  fillDeviceRect(dc, RECT{d.left, d.bottom - h, d.right, d.bottom}, b);
  fillDeviceRect(dc, RECT{d.left, d.top + h, d.left + w, d.bottom - h}, b);
  fillDeviceRect(dc, RECT{d.right - w, d.top + h, d.right, d.bottom - h}, b);
}

void fillEdgeRect(DeviceContext* dc, LONG l, LONG t, LONG r, LONG b, int sysColor) {
  // Fills with a system colour's COLORREF directly; no brush object is made.
  fillDeviceRect(dc, RECT{l, t, r, b}, GetSysColor(sysColor));
}

// One ring of an edge: top-left in one colour, bottom-right in another.
void edgeRing(DeviceContext* dc, const RECT& r, int topLeft, int bottomRight, UINT sides) {
  // Bottom and right take their full length, while top and left stop one pixel short. The second
  // colour therefore owns the top-right and bottom-left corner pixels.
  if (sides & BF_BOTTOM) fillEdgeRect(dc, r.left, r.bottom - 1, r.right, r.bottom, bottomRight);
  if (sides & BF_RIGHT) fillEdgeRect(dc, r.right - 1, r.top, r.right, r.bottom, bottomRight);
  if (sides & BF_TOP) fillEdgeRect(dc, r.left, r.top, r.right - 1, r.top + 1, topLeft);
  if (sides & BF_LEFT) fillEdgeRect(dc, r.left, r.top, r.left + 1, r.bottom - 1, topLeft);
}

// Only the flagged sides move inward; the others stay put.
RECT shrink(const RECT& r, UINT sides, int by) {
  return {r.left + ((sides & BF_LEFT) ? by : 0), r.top + ((sides & BF_TOP) ? by : 0),
          r.right - ((sides & BF_RIGHT) ? by : 0), r.bottom - ((sides & BF_BOTTOM) ? by : 0)};
}

// The classic edge: a ring per border flag, outer first. Returns the inside.
RECT drawEdge(DeviceContext* dc, const RECT& rect, UINT edge, UINT flags) {
  RECT r = rect;
  UINT sides = flags & BF_RECT;
  struct Ring {
    UINT raised, sunken;
    int raisedColors[2], sunkenColors[2];
  } rings[2] = {
      {BDR_RAISEDOUTER, BDR_SUNKENOUTER, {COLOR_3DLIGHT, COLOR_3DDKSHADOW}, {COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT}},
      {BDR_RAISEDINNER, BDR_SUNKENINNER, {COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW}, {COLOR_3DDKSHADOW, COLOR_3DLIGHT}}};
  // Each ring whose raised or sunken bit is set draws one pixel and then shrinks r on the flagged
  // sides, so an edge with both outer and inner bits gives a 2-pixel border. Raised wins when a
  // ring has both bits.
  for (const Ring& ring : rings) {
    if (!(edge & (ring.raised | ring.sunken))) continue;
    const int* colors = (edge & ring.raised) ? ring.raisedColors : ring.sunkenColors;
    if (flags & BF_MONO)
      edgeRing(dc, r, COLOR_WINDOWFRAME, COLOR_WINDOWFRAME, sides);
    else if (flags & BF_FLAT)
      edgeRing(dc, r, COLOR_BTNSHADOW, COLOR_BTNSHADOW, sides);
    else
      edgeRing(dc, r, colors[0], colors[1], sides);
    r = shrink(r, sides, 1);
  }
  // Fills what is left inside the rings: the window colour for flat or mono edges, the button face
  // colour otherwise.
  if (flags & BF_MIDDLE)
    fillEdgeRect(dc, r.left, r.top, r.right, r.bottom, (flags & (BF_FLAT | BF_MONO)) ? COLOR_WINDOW : COLOR_BTNFACE);
  return r;
}

void drawCheckBox(DeviceContext* dc, const RECT& rect, UINT state) {
  int side = std::min(rect.right - rect.left, rect.bottom - rect.top);
  // A square of the shorter side at the left, centred vertically: a 13-wide, 20-high rect gives a
  // 13-pixel box 3 pixels down.
  RECT box{rect.left, rect.top + (rect.bottom - rect.top - side) / 2, rect.left + side, 0};
  box.bottom = box.top + side;
  // Flat or mono boxes get a single sunken ring; other boxes get the two-ring sunken edge.
  RECT inside = drawEdge(dc, box, (state & (DFCS_FLAT | DFCS_MONO)) ? BDR_SUNKENOUTER : EDGE_SUNKEN,
                         BF_RECT | ((state & DFCS_FLAT) ? BF_FLAT : 0) | ((state & DFCS_MONO) ? BF_MONO : 0));
  // Inactive or pushed boxes get the button-face fill instead of the window colour.
  bool grey = (state & (DFCS_INACTIVE | DFCS_PUSHED));
  fillEdgeRect(dc, inside.left, inside.top, inside.right, inside.bottom, grey ? COLOR_BTNFACE : COLOR_WINDOW);
  if (!(state & DFCS_CHECKED)) return;
  // A tick of three-pixel-high strokes: down from the left, then up.
  COLORREF ink = GetSysColor((state & DFCS_INACTIVE) ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT);
  int w = inside.right - inside.left, h = inside.bottom - inside.top;
  int x0 = inside.left + w / 5, y0 = inside.top + h * 2 / 5, len = std::max(1, w * 3 / 5);
  for (int i = 0; i < len; ++i) {
    // The first len/3+1 columns step down one row each, the rest climb back up. With len 6,
    // columns 0..2 sit at y0..y0+2, column 3 at y0+1 and column 5 at y0-1.
    int y = i < len / 3 + 1 ? y0 + i : y0 + 2 * (len / 3) - i;
    fillDeviceRect(dc, RECT{x0 + i, y, x0 + i + 1, y + 3}, ink);
  }
}

void drawRadio(DeviceContext* dc, const RECT& rect, UINT state) {
  int side = std::min(rect.right - rect.left, rect.bottom - rect.top);
  double cx = rect.left + side / 2.0, cy = rect.top + (rect.bottom - rect.top) / 2.0, r = side / 2.0;
  Canvas canvas(dc, true);
  cairo_t* cr = canvas.cr();
  // An arc closed back on itself makes a half disc cut along the diagonal. Two rings are drawn,
  // the outer at full radius and the inner one pixel smaller, before the interior.
  auto half = [&](double from, double to, int color, double radius) {
    setSource(cr, GetSysColor(color));
    cairo_new_path(cr);
    cairo_arc(cr, cx, cy, radius, from, to);
    cairo_close_path(cr);
    cairo_fill(cr);
  };
  const double pi = M_PI;
  half(0.75 * pi, 1.75 * pi, COLOR_BTNSHADOW, r);  // upper left
  half(-0.25 * pi, 0.75 * pi, COLOR_BTNHIGHLIGHT, r);
  half(0.75 * pi, 1.75 * pi, COLOR_3DDKSHADOW, r - 1);
  half(-0.25 * pi, 0.75 * pi, COLOR_3DLIGHT, r - 1);
  half(0, 2 * pi, (state & (DFCS_INACTIVE | DFCS_PUSHED)) ? COLOR_BTNFACE : COLOR_WINDOW, r - 2);
  // A checked button gets a dot a third of the radius in size, grey when inactive.
  if (state & DFCS_CHECKED) half(0, 2 * pi, (state & DFCS_INACTIVE) ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT, r / 3);
}

void drawPushButton(DeviceContext* dc, const RECT& rect, UINT state) {
  if (state & DFCS_PUSHED) {
    // Pressed: a dark frame around a shadow line, as a pushed default button.
    RECT r = drawEdge(dc, rect, BDR_SUNKENOUTER, BF_RECT | BF_MONO);
    drawEdge(dc, r, BDR_SUNKENOUTER, BF_RECT | BF_FLAT);
    RECT inner = shrink(r, BF_RECT, 1);
    fillEdgeRect(dc, inner.left, inner.top, inner.right, inner.bottom, COLOR_BTNFACE);
  } else if (state & DFCS_CHECKED) {
    drawEdge(dc, rect, EDGE_SUNKEN, BF_RECT);
    RECT inner = shrink(rect, BF_RECT, 2);
    fillEdgeRect(dc, inner.left, inner.top, inner.right, inner.bottom, COLOR_3DLIGHT);
  } else {
    drawEdge(dc, rect, (state & DFCS_FLAT) ? BDR_RAISEDINNER : EDGE_RAISED,
             BF_RECT | BF_MIDDLE | ((state & DFCS_MONO) ? BF_MONO : 0));
  }
}

}  // namespace
}  // namespace platform::gdi

using namespace platform::gdi;

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT old) {
  Guard g(lock());
  DeviceContext* dc = findDC(hdc);
  if (!dc) return FALSE;
  // The position is kept in logical units in the state, so SaveDC and RestoreDC carry it.
  if (old) *old = dc->s.position;
  dc->s.position = {x, y};
  return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
  Guard g(lock());
  DeviceContext* dc = findDC(hdc);
  if (!dc) return FALSE;
  // The log records logical coordinates, while drawing uses the device points.
  logCall(dc, "LineTo %d,%d-%d,%d", dc->s.position.x, dc->s.position.y, x, y);
  strokePath(dc, {device(dc, dc->s.position.x, dc->s.position.y), device(dc, x, y)}, false);
  // The position moves even when nothing is drawn, for example with a null pen. Since the end
  // point is left unpainted, chained LineTo calls touch each joint once.
  dc->s.position = {x, y};
  return TRUE;
}

BOOL Polyline(HDC hdc, const POINT* points, int count) {
  Guard g(lock());
  DeviceContext* dc = findDC(hdc);
  // Fewer than two points, a null array or a bad DC fail before anything is logged.
  if (!dc || !points || count < 2) return FALSE;
  logCall(dc, "Polyline %d points", count);
  strokePath(dc, devicePoints(dc, points, count), false);
  return TRUE;
}

BOOL Polygon(HDC hdc, const POINT* points, int count) {
  Guard g(lock());
  DeviceContext* dc = findDC(hdc);
  if (!dc || !points || count < 2) return FALSE;
  logCall(dc, "Polygon %d points", count);
  auto pts = devicePoints(dc, points, count);
  {
    Canvas canvas(dc);
    cairo_t* cr = canvas.cr();
    // Fills first with the even-odd rule, then the outline goes on top. If setBrushSource refuses
    // the brush, only the outline is drawn.
    if (setBrushSource(cr, dc, dc->s.brush)) {
      cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
      cairo_move_to(cr, pts[0].x + 0.5, pts[0].y + 0.5);
      for (size_t i = 1; i < pts.size(); ++i) cairo_line_to(cr, pts[i].x + 0.5, pts[i].y + 0.5);
      cairo_close_path(cr);
      cairo_fill(cr);
    }
  }
  strokePath(dc, pts, true);
  return TRUE;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  Guard g(lock());
  DeviceContext* dc = findDC(hdc);
  if (!dc) return FALSE;
  logCall(dc, "Rectangle %d,%d,%d,%d", left, top, right, bottom);
  // Rectangle(0,0,4,3) with a pen fills {1,1,3,2} and outlines columns 0..3 and rows 0..2. Without
  // a pen it fills {0,0,3,2}.
  RECT r = deviceRect(dc, ordered(left, top, right, bottom));
  bool outline = dc->s.pen && dc->s.pen->style != PS_NULL;
  // The outline lies inside the rectangle's last row and column; without a
  // pen the brush fills one pixel less on the right and bottom, as in GDI.
  if (outline)
    fillDeviceRect(dc, RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, dc->s.brush);
  else
    fillDeviceRect(dc, RECT{r.left, r.top, r.right - 1, r.bottom - 1}, dc->s.brush);
  if (outline)
    strokePath(dc, {{r.left, r.top}, {r.right - 1, r.top}, {r.right - 1, r.bottom - 1}, {r.left, r.bottom - 1}}, true);
  return TRUE;
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
  Guard g(lock());
  DeviceContext* dc = findDC(hdc);
  if (!dc) return FALSE;
  logCall(dc, "Ellipse %d,%d,%d,%d", left, top, right, bottom);
  RECT r = deviceRect(dc, ordered(left, top, right, bottom));
  // The size is one less than the box, so a curve through pixel centres stays inside it. Boxes of
  // one pixel or less in either direction draw nothing but still succeed.
  double w = r.right - r.left - 1, h = r.bottom - r.top - 1;
  if (w <= 0 || h <= 0) return TRUE;
  Canvas canvas(dc);
  cairo_t* cr = canvas.cr();
  auto path = [&] {
    cairo_new_path(cr);
    // The scale is undone before stroking, so the pen width stays in device pixels rather than
    // being stretched with the circle.
    cairo_save(cr);
    cairo_translate(cr, r.left + 0.5 + w / 2, r.top + 0.5 + h / 2);
    cairo_scale(cr, w / 2, h / 2);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
  };
  if (setBrushSource(cr, dc, dc->s.brush)) {
    path();
    cairo_fill(cr);
  }
  if (dc->s.pen && dc->s.pen->style != PS_NULL) {
    path();
    setSource(cr, dc->s.pen->color);
    cairo_set_line_width(cr, dc->s.pen->width);
    cairo_stroke(cr);
  }
  return TRUE;
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  Guard g(lock());
  DeviceContext* dc = findDC(hdc);
  const Brush* b = brushOrSysColor(brush);
  // The rectangle is in logical units and is shifted to device units. The result is 1 on success
  // and 0 on a bad DC, rectangle or brush.
  if (!dc || !rect || !b) return 0;
  logCall(dc, "FillRect %d,%d,%d,%d", rect->left, rect->top, rect->right, rect->bottom);
  fillDeviceRect(dc, deviceRect(dc, *rect), b);
  return 1;
}

int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  Guard g(lock());
  DeviceContext* dc = findDC(hdc);
  const Brush* b = brushOrSysColor(brush);
  if (!dc || !rect || !b) return 0;
  logCall(dc, "FrameRect %d,%d,%d,%d", rect->left, rect->top, rect->right, rect->bottom);
  frameDeviceRect(dc, deviceRect(dc, *rect), b, 1, 1);
  return 1;
}

BOOL InvertRect(HDC hdc, const RECT* rect) {
  if (!rect) return FALSE;
  // Converted to PatBlt's origin and size form; a reversed rectangle gives a negative size.
  return PatBlt(hdc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, DSTINVERT);
}

BOOL DrawFocusRect(HDC hdc, const RECT* rect) {
  Guard g(lock());
  DeviceContext* dc = findDC(hdc);
  if (!dc || !rect) return FALSE;
  logCall(dc, "DrawFocusRect %d,%d,%d,%d", rect->left, rect->top, rect->right, rect->bottom);
  // Every other pixel of the border, inverted: drawing it twice removes it.
  RECT r = deviceRect(dc, *rect);
  Bitmap* t = dc->target();
  auto clip = clipRects(dc);
  t->begin();
  auto invert = [&](int x, int y) {
    // The parity of x + y picks the dotted pixels. XOR flips the low 24 bits, so drawing the same
    // pixel again restores it.
    if ((x + y) % 2 == 0 && inClip(clip, x, y)) t->row(y)[x] ^= 0xFFFFFF;
  };
  // The bottom row is inverted only when it differs from the top row. The side loops skip the
  // corner rows already done, so no pixel is flipped twice, which would cancel it.
  for (int x = r.left; x < r.right; ++x) {
    invert(x, r.top);
    if (r.bottom - 1 > r.top) invert(x, r.bottom - 1);
  }
  for (int y = r.top + 1; y < r.bottom - 1; ++y) {
    invert(r.left, y);
    if (r.right - 1 > r.left) invert(r.right - 1, y);
  }
  cairo_surface_mark_dirty(t->surface);
  t->end(true);
  return TRUE;
}

BOOL DrawEdge(HDC hdc, LPRECT rect, UINT edge, UINT flags) {
  Guard g(lock());
  DeviceContext* dc = findDC(hdc);
  if (!dc || !rect) return FALSE;
  logCall(dc, "DrawEdge %d,%d,%d,%d edge=%X flags=%X", rect->left, rect->top, rect->right, rect->bottom, edge, flags);
  RECT inside = drawEdge(dc, deviceRect(dc, *rect), edge, flags);
  // The caller's rectangle becomes the inside left by the rings, converted back to logical units.
  if (flags & BF_ADJUST) *rect = logicalRect(dc, inside);
  return TRUE;
}

BOOL DrawFrameControl(HDC hdc, LPRECT rect, UINT type, UINT state) {
  Guard g(lock());
  DeviceContext* dc = findDC(hdc);
  if (!dc || !rect || type != DFC_BUTTON) return FALSE;
  logCall(dc, "DrawFrameControl %d,%d,%d,%d type=%u state=%X", rect->left, rect->top, rect->right, rect->bottom, type,
          state);
  RECT r = deviceRect(dc, *rect);
  // The low five bits select the button kind. The remaining bits are style flags read by the
  // drawers, and any other kind fails.
  switch (state & 0x1F) {
    case DFCS_BUTTONPUSH:
      drawPushButton(dc, r, state);
      return TRUE;
    case DFCS_BUTTONCHECK:
      drawCheckBox(dc, r, state);
      return TRUE;
    case DFCS_BUTTONRADIO:
      drawRadio(dc, r, state);
      return TRUE;
    default:
      return FALSE;
  }
}

// ---- Regions ----

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  Guard g(lock());
  auto* r = new Region;
  RECT rect = ordered(left, top, right, bottom);
  // A zero-area rectangle, after ordering, gives a region with no rectangles, which reports
  // NULLREGION.
  if (rect.left < rect.right && rect.top < rect.bottom) r->rects.push_back(rect);
  track(r);
  return reinterpret_cast<HRGN>(r);
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
  return rect ? CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom) : nullptr;
}

int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode) {
  Guard g(lock());
  Region* d = find<Region>(dest, Kind::Region);
  Region* a = find<Region>(src1, Kind::Region);
  Region* b = find<Region>(src2, Kind::Region);
  if (!d || !a) return ERROR;
  // Only COPY, AND and OR are handled. Results are built before being assigned, so dest may be one
  // of the sources. OR just concatenates the lists, so overlaps stay.
  switch (mode) {
    case RGN_COPY:
      d->rects = a->rects;
      break;
    case RGN_AND:
      if (!b) return ERROR;
      d->rects = intersectAll(a->rects, b->rects);
      break;
    case RGN_OR: {
      if (!b) return ERROR;
      std::vector<RECT> both = a->rects;
      both.insert(both.end(), b->rects.begin(), b->rects.end());
      d->rects = std::move(both);
      break;
    }
    default:
      return ERROR;
  }
  return regionKind(d->rects);
}

int GetRgnBox(HRGN rgn, LPRECT rect) {
  Guard g(lock());
  Region* r = find<Region>(rgn, Kind::Region);
  if (!r || !rect) return ERROR;
  *rect = boundingBox(r->rects);
  // The box covers all rectangles, and is all-zero for an empty region.
  return regionKind(r->rects);
}

BOOL PtInRegion(HRGN rgn, int x, int y) {
  Guard g(lock());
  Region* r = find<Region>(rgn, Kind::Region);
  return r && inClip(r->rects, x, y);
}

int OffsetRgn(HRGN rgn, int dx, int dy) {
  Guard g(lock());
  Region* r = find<Region>(rgn, Kind::Region);
  if (!r) return ERROR;
  // Moves every rectangle; the kind cannot change.
  for (RECT& x : r->rects) x = RECT{x.left + dx, x.top + dy, x.right + dx, x.bottom + dy};
  return regionKind(r->rects);
}

int SelectClipRgn(HDC hdc, HRGN rgn) {
  Guard g(lock());
  DeviceContext* dc = findDC(hdc);
  if (!dc) return ERROR;
  // A null region removes the clip and reports SIMPLEREGION.
  if (!rgn) {
    dc->s.clip.reset();
    return SIMPLEREGION;
  }
  Region* r = find<Region>(rgn, Kind::Region);
  if (!r) return ERROR;
  // A copy; region coordinates are device units from the DC's own origin.
  dc->s.clip.emplace();
  for (const RECT& x : r->rects)
    dc->s.clip->push_back(
        RECT{x.left + dc->dcOrigin.x, x.top + dc->dcOrigin.y, x.right + dc->dcOrigin.x, x.bottom + dc->dcOrigin.y});
  // Reports the kind of the clip as clipRects returns it for the DC now.
  return regionKind(clipRects(dc));
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
  Guard g(lock());
  DeviceContext* dc = findDC(hdc);
  if (!dc) return ERROR;
  RECT r = deviceRect(dc, ordered(left, top, right, bottom));
  // Narrows the current clip by one logical rectangle. A disjoint rectangle leaves an empty list,
  // which reports NULLREGION.
  dc->s.clip = intersectAll(clipRects(dc), {r});
  return regionKind(*dc->s.clip);
}

int platform::intersectClipRects(HDC hdc, const std::vector<RECT>& rects) {
  Guard g(lock());
  DeviceContext* dc = findDC(hdc);
  if (!dc) return ERROR;
  std::vector<RECT> part;
  for (const RECT& r : rects) part.push_back(deviceRect(dc, ordered(r.left, r.top, r.right, r.bottom)));
  // Each given rectangle is intersected with every clip piece, so the result is the clip inside
  // the union of the rectangles.
  dc->s.clip = intersectAll(clipRects(dc), part);
  return regionKind(*dc->s.clip);
}

BOOL FillRgn(HDC hdc, HRGN rgn, HBRUSH brush) {
  Guard g(lock());
  DeviceContext* dc = findDC(hdc);
  Region* r = find<Region>(rgn, Kind::Region);
  const Brush* b = brushOrSysColor(brush);
  if (!dc || !r || !b) return FALSE;
  logCall(dc, "FillRgn %zu rects", r->rects.size());
  // Each rectangle is filled on its own, so overlapping ones are painted twice.
  for (const RECT& x : r->rects) fillDeviceRect(dc, deviceRect(dc, x), b);
  return TRUE;
}

BOOL FrameRgn(HDC hdc, HRGN rgn, HBRUSH brush, int width, int height) {
  Guard g(lock());
  DeviceContext* dc = findDC(hdc);
  Region* r = find<Region>(rgn, Kind::Region);
  const Brush* b = brushOrSysColor(brush);
  if (!dc || !r || !b || width < 1 || height < 1) return FALSE;
  logCall(dc, "FrameRgn %zu rects %dx%d", r->rects.size(), width, height);
  // Each rectangle is framed separately, so borders also appear where rectangles meet. Widths or
  // heights below 1 fail before anything is logged.
  for (const RECT& x : r->rects) frameDeviceRect(dc, deviceRect(dc, x), b, width, height);
  return TRUE;
}
