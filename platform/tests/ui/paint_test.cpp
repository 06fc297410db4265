// Painting: WM_PAINT through invalidation and UpdateWindow, the framework's
// paint and client DCs and GDI objects, and painted windows in pictures.
#include "test_resources.h"

#include <gtest/gtest.h>
#include <platform/window_manager.h>
#include <win/afxcmn.h>
#include <win/afxwin.h>

using namespace uitest;
namespace ui = platform::ui;

namespace {

// A window of its own class that paints itself red with a blue diagonal.
class CSwatch : public CWnd {
 public:
  // Counts each WM_PAINT this window handles, so a test can tell whether a paint came through the
  // queue, from UpdateWindow or from a picture.
  int paints = 0;
  BOOL Make(CWnd* parent) {
    // A 40x40 child at (10,10) of the host, id 77; the picture test reads host pixels (45,15) and
    // (20,20), which both fall inside it.
    return CreateEx(0, uitest::plainWindowClass(), L"", WS_CHILD | WS_VISIBLE, CRect(10, 10, 50, 50), parent, 77);
  }

 protected:
  afx_msg void OnPaint() {
    ++paints;
    // CPaintDC begins and ends the paint, which validates the update region; the check that the
    // swatch is no longer invalid after its paint relies on this.
    CPaintDC dc(this);
    CRect r;
    GetClientRect(r);
    dc.FillSolidRect(r, RGB(255, 0, 0));
    CPen pen(PS_SOLID, 1, RGB(0, 0, 255));
    // The old pen is kept and selected back before the scope ends, because the pen is destroyed
    // before the DC, and the DC must not hold it then.
    CPen* old = dc.SelectObject(&pen);
    dc.MoveTo(0, 0);
    // The diagonal runs from the client's top-left to its bottom-right corner, so client (10,10)
    // is on it, which is host (20,20).
    dc.LineTo(r.right, r.bottom);
    dc.SelectObject(old);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CSwatch, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

// A window that paints nothing over its background.
class CBlank : public CWnd {
 protected:
  // Paints nothing, so whatever its picture shows comes from erasing with its class brush.
  afx_msg void OnPaint() { CPaintDC dc(this); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBlank, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

class PaintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registerTestResources();
    // A Static popup, 100x80 at the screen's corner; destroying it in TearDown takes the swatch
    // child with it.
    host.Attach(CreateWindowExW(0, L"Static", L"Host", WS_POPUP | WS_VISIBLE, 0, 0, 100, 80, nullptr, nullptr, nullptr,
                                nullptr));
    ASSERT_TRUE(swatch.Make(&host));
  }
  void TearDown() override { host.DestroyWindow(); }
  CWnd host;
  CSwatch swatch;
};

TEST_F(PaintTest, InvalidationGivesOnePaintThroughTheQueueAndUpdateWindowPaintsAtOnce) {
  // Lets the paint from creation run first, so the count starts at 0 and nothing is left invalid.
  platform::pumpUntilIdle();
  EXPECT_FALSE(ui::isInvalid(swatch.m_hWnd));
  swatch.Invalidate();
  // Both invalidations merge into one update region, which gives a single paint.
  swatch.InvalidateRect(CRect(0, 0, 5, 5));
  EXPECT_TRUE(ui::isInvalid(swatch.m_hWnd));
  EXPECT_EQ(swatch.paints, 0);
  platform::pumpUntilIdle();
  EXPECT_EQ(swatch.paints, 1);
  EXPECT_FALSE(ui::isInvalid(swatch.m_hWnd));

  swatch.Invalidate();
  swatch.UpdateWindow();
  EXPECT_EQ(swatch.paints, 2);
  swatch.UpdateWindow();  // nothing invalid: no paint
  EXPECT_EQ(swatch.paints, 2);
}

TEST_F(PaintTest, APictureShowsWhatAWindowPaintsOnWmPaint) {
  // Draws the host and its children into a memory DC that the caller deletes.
  HDC picture = ui::render(host.m_hWnd);
  ASSERT_TRUE(picture);
  // Host (45,15) is client (35,5) of the swatch, off the diagonal because x and y differ.
  EXPECT_EQ(GetPixel(picture, 45, 15), RGB(255, 0, 0));  // the swatch, at its place
  EXPECT_EQ(GetPixel(picture, 20, 20), RGB(0, 0, 255));  // its diagonal
  // The swatch ends at host x 50, so (60,60) lies outside it.
  EXPECT_NE(GetPixel(picture, 60, 60), RGB(255, 0, 0));  // outside it
  DeleteDC(picture);
  // No paint had run before this point, so the picture's paint is the only one counted.
  EXPECT_EQ(swatch.paints, 1);
}

TEST_F(PaintTest, APaintStartsOnTheClassBackgroundUnlessTheWindowErasesItself) {
  CBlank ruler;
  // Each window of this class erases with green; the ruler spans host 60..90 by 10..30, so (70,20)
  // lies inside it.
  LPCWSTR cls = uitest::plainWindowClass(CreateSolidBrush(RGB(0, 200, 0)));
  ASSERT_TRUE(ruler.CreateEx(0, cls, L"", WS_CHILD | WS_VISIBLE, CRect(60, 10, 90, 30), &host, 78));
  HDC picture = ui::render(host.m_hWnd);
  EXPECT_EQ(GetPixel(picture, 70, 20), RGB(0, 200, 0));
  DeleteDC(picture);
}

TEST_F(PaintTest, TheFrameworksGdiObjectsDrawAndLoadFromTheCallersModule) {
  CClientDC client(&swatch);
  CDC memory;
  ASSERT_TRUE(memory.CreateCompatibleDC(&client));
  CBitmap green;
  ASSERT_TRUE(green.LoadBitmap(kGreenBitmap));
  BITMAP info{};
  green.GetBitmap(&info);
  EXPECT_EQ(info.bmWidth, 4);
  CBitmap* old = memory.SelectObject(&green);
  EXPECT_EQ(memory.GetPixel(1, 1), RGB(0, 255, 0));
  CBrush blue(RGB(0, 0, 255));
  // FillRect leaves out the right and bottom edges, so (1,1) turns blue and (3,3) keeps the
  // bitmap's green.
  CRect r(0, 0, 2, 2);
  memory.FillRect(r, &blue);
  EXPECT_EQ(memory.GetPixel(1, 1), RGB(0, 0, 255));
  EXPECT_EQ(memory.GetPixel(3, 3), RGB(0, 255, 0));
  CFont font;
  ASSERT_TRUE(font.CreatePointFont(80, L"MS Shell Dlg"));
  CFont* before = memory.SelectObject(&font);
  // A longer string measuring wider shows the point font is selected and used.
  EXPECT_GT(memory.GetTextExtent(L"Wide text").cx, memory.GetTextExtent(L"W").cx);
  // The font and bitmap are selected back out before they are destroyed at the end of the scope.
  memory.SelectObject(before);
  memory.SelectObject(old);
}

TEST_F(PaintTest, ABitmapButtonShowsItsBitmapFoundByName) {
  CWnd parent;  // a window of the framework, which hands the drawing back to the button
  ASSERT_TRUE(parent.CreateEx(0, plainWindowClass(), L"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 100, 60), nullptr, 0));
  CBitmapButton button;
  ASSERT_TRUE(button.Create(L"Button", L"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(60, 10, 80, 30), &parent, 79));
  EXPECT_FALSE(button.LoadBitmaps(L"NOSUCHU"));
  ASSERT_TRUE(button.LoadBitmaps(kBlueBitmapName));
  HDC picture = ui::render(parent.m_hWnd);
  // The button's corner is at parent (60,10). Columns 60 and 62 are blue but 63 is not, so the
  // bitmap is drawn at its own width, not stretched to the 20-pixel button.
  EXPECT_EQ(GetPixel(picture, 60, 10), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(picture, 62, 11), RGB(0, 0, 255));
  EXPECT_NE(GetPixel(picture, 63, 11), RGB(0, 0, 255)) << "the bitmap keeps its size";
  DeleteDC(picture);
  parent.DestroyWindow();
}

}  // namespace
