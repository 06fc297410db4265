// The preview window: its picture's colour modes, and the scan area drawn,
// resized and moved with the mouse as the General page hears it.
#include "Preview.h"
#include <platform/files.h>
#include <platform/resources.h>
#include "res/resource.h"

#include "scoped_machine.h"

#include <platform/clock.h>
#include <platform/draw.h>
#include <platform/ui.h>
#include <win/files.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

namespace mirvo {
namespace {

namespace ui = platform::ui;

std::array<int, 3> At(CImageEx& image, int x, int y) {
  const BYTE* p = static_cast<BYTE*>(image.GetBits()) + static_cast<ptrdiff_t>(y) * image.GetPitch() + 3 * x;
  return {p[0], p[1], p[2]};
}
void Put(CImageEx& image, int x, int y, std::array<int, 3> bgr) {
  BYTE* p = static_cast<BYTE*>(image.GetBits()) + static_cast<ptrdiff_t>(y) * image.GetPitch() + 3 * x;
  for (int c = 0; c < 3; ++c) p[c] = static_cast<BYTE>(bgr[c]);
}

// A picture under another name: a 40 x 40 bitmap whose left half is red, the right green.
void WriteHalvesPicture(LPCWSTR path) {
  const auto dib =
      platform::res::makePackedDib(40, 40, 24, {}, [](int x, int) -> DWORD { return x < 20 ? 0x0000FF : 0x00FF00; });
  BITMAPFILEHEADER header{0x4D42, static_cast<DWORD>(14 + dib.size()), 0, 0, 54};
  std::ofstream out(platform::hostPath(path), std::ios::binary);
  out.write(reinterpret_cast<const char*>(&header), sizeof header);
  out.write(reinterpret_cast<const char*>(dib.data()), static_cast<std::streamsize>(dib.size()));
}

TEST(PreviewImage, ColourModes) {
  CImageEx image;
  EXPECT_FALSE(image.ConvertToGrey());
  EXPECT_FALSE(image.FillWhite());
  ASSERT_TRUE(image.CreateBlank(3, 1));
  EXPECT_EQ(image.m_nColourMode, 24);
  Put(image, 0, 0, {10, 128, 30});
  Put(image, 1, 0, {10, 129, 30});
  Put(image, 2, 0, {10, 200, 30});
  CImageEx grey;
  ASSERT_TRUE(grey.CopyFrom(image));
  ASSERT_TRUE(grey.ConvertToGrey());
  EXPECT_EQ(At(grey, 2, 0), (std::array<int, 3>{200, 200, 200}));
  EXPECT_EQ(grey.m_nColourMode, 8);
  ASSERT_TRUE(image.ConvertToBlackWhite());
  EXPECT_EQ(At(image, 0, 0), (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(At(image, 1, 0), (std::array<int, 3>{255, 255, 255}));
  EXPECT_EQ(image.m_nColourMode, 1);
}

// A preview window of 501 x 689 pixels at 59 pixels per inch in a parent
// that records the selections reported.
class PreviewWindow : public ScopedMachine {
 protected:
  void SetUp() override {
    ScopedMachine::SetUp();
    WNDCLASSW parentClass{};
    parentClass.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      if (m == res::WM_SELECTION_CHANGED) {
        notices.push_back(*reinterpret_cast<const SelectionNotice*>(w));
        return 0;
      }
      return DefWindowProcW(h, m, w, l);
    };
    parentClass.lpszClassName = L"PreviewTestParent";
    RegisterClassW(&parentClass);
    parent_ = CreateWindowExW(0, L"PreviewTestParent", L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 700, 800, nullptr,
                              nullptr, nullptr, nullptr);
    parentObject_.Attach(parent_);
    ASSERT_TRUE(preview_.Create(&parentObject_, res::IDC_PREVIEW_WINDOW));
    preview_.MoveWindow(0, 0, 501, 689);
    preview_.m_dScale = 59;
    preview_.m_nMaxAreas = 1;
    preview_.m_bFinished = 0;
    preview_.m_hNotify = parent_;
    preview_.ClearPreview();
    notices.clear();
  }
  void TearDown() override {
    preview_.DestroyWindow();
    parentObject_.Detach();
    DestroyWindow(parent_);
    ScopedMachine::TearDown();
  }
  static inline std::vector<SelectionNotice> notices;
  HWND parent_ = nullptr;
  CWnd parentObject_;
  CPreview preview_;
};

TEST_F(PreviewWindow, ANewAreaIsDrawnAndReported) {
  ASSERT_TRUE(ui::drag(preview_.m_hWnd, {59, 118}, {177, 236}));
  ASSERT_FALSE(notices.empty());
  const SelectionNotice& last = notices.back();
  EXPECT_EQ(last.kind, 2);
  EXPECT_EQ(CRect(last.left, last.top, last.right, last.bottom), CRect(59, 118, 177, 236));
  EXPECT_DOUBLE_EQ(last.scale, 59);
  ASSERT_EQ(preview_.Areas().size(), 1u);
  EXPECT_EQ(preview_.Areas()[0], CRect(59, 118, 177, 236));

  // Drawn: the frame's stripes in blue and yellow, the page white inside.
  HDC picture = ui::render(preview_.m_hWnd);
  const COLORREF edge = GetPixel(picture, 100, 118), inside = GetPixel(picture, 100, 150);
  EXPECT_TRUE(edge == 0xFF0000 || edge == 0x00FFFF) << std::hex << edge;
  EXPECT_EQ(inside, 0xFFFFFFu);
  DeleteDC(picture);
}

TEST_F(PreviewWindow, TooSmallAnAreaBecomesTheWholePage) {
  // S = ceil(0.3 x 59) = 18 pixels; 17 is too small.
  ASSERT_TRUE(ui::drag(preview_.m_hWnd, {100, 100}, {117, 200}));
  ASSERT_FALSE(notices.empty());
  EXPECT_EQ(notices.back().kind, 2);
  EXPECT_EQ(CRect(notices.back().left, notices.back().top, notices.back().right, notices.back().bottom),
            CRect(0, 0, 501, 689));
  EXPECT_EQ(preview_.Areas()[0], CRect(0, 0, 501, 689));
}

TEST_F(PreviewWindow, EdgesSwapWhenDraggedPastAndMovesStayInside) {
  preview_.SetSelectionPixels(100, 100, 200, 200);
  // The left edge dragged past the right one: the report stays ordered.
  ASSERT_TRUE(ui::drag(preview_.m_hWnd, {100, 150}, {300, 150}));
  const SelectionNotice resized = notices.back();
  EXPECT_EQ(resized.kind, 0);
  EXPECT_EQ(CRect(resized.left, resized.top, resized.right, resized.bottom), CRect(200, 100, 300, 200));
  // Moved from inside, far past the right edge: pushed back to the page.
  notices.clear();
  ASSERT_TRUE(ui::drag(preview_.m_hWnd, {250, 150}, {650, 160}));
  const SelectionNotice moved = notices.back();
  EXPECT_EQ(moved.kind, 3);
  EXPECT_EQ(CRect(moved.left, moved.top, moved.right, moved.bottom), CRect(401, 110, 501, 210));
  // A press outside the area discards it and starts a new one there.
  notices.clear();
  ASSERT_TRUE(ui::drag(preview_.m_hWnd, {10, 400}, {110, 500}));
  EXPECT_EQ(preview_.Areas().size(), 1u);
  EXPECT_EQ(preview_.Areas()[0], CRect(10, 400, 110, 500));
}

TEST_F(PreviewWindow, SelectionsSetByValuesAndTheMouseSwitchedOff) {
  EXPECT_EQ(preview_.SetSelectionInches(1, 2, 3, 4), 1);
  EXPECT_EQ(preview_.SelectionRect(), CRect(59, 118, 236, 354));
  EXPECT_EQ(preview_.SetSelectionPixels(10, 10, 10, 10), 0);
  EXPECT_FALSE(preview_.HasSelection());
  preview_.m_bInteractive = 0;
  ASSERT_TRUE(ui::drag(preview_.m_hWnd, {59, 118}, {177, 236}));
  EXPECT_TRUE(notices.empty());
}

TEST_F(PreviewWindow, ThePreviewFileByItsContentOrABlankPage) {
  WriteHalvesPicture(L"C:\\preview.tif");
  preview_.LoadPreviewFile(L"C:\\preview.tif", 0);
  HDC picture = ui::render(preview_.m_hWnd);
  EXPECT_EQ(GetPixel(picture, 100, 300), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(picture, 400, 300), RGB(0, 255, 0));
  DeleteDC(picture);
  // Grey from the colour picture, black and white, and back to grey from colour.
  preview_.SetPreviewColourMode(2);
  EXPECT_EQ(preview_.ShownImage().m_nColourMode, 1);
  preview_.SetPreviewColourMode(1);
  picture = ui::render(preview_.m_hWnd);
  EXPECT_EQ(GetPixel(picture, 400, 300), RGB(255, 255, 255));  // green 255 is grey 255
  EXPECT_EQ(GetPixel(picture, 100, 300), RGB(0, 0, 0));
  DeleteDC(picture);
  // A file that is no picture gives a blank page.
  std::ofstream(platform::hostPath(L"C:\\preview.tif")) << "no picture";
  preview_.LoadPreviewFile(L"C:\\preview.tif", 0);
  picture = ui::render(preview_.m_hWnd);
  EXPECT_EQ(GetPixel(picture, 100, 300), RGB(255, 255, 255));
  DeleteDC(picture);
}

// The flash of the current area ten times a second: each tick repaints the
// frame's four edges from the picture scaled once, never the picture inside
// it nor the whole picture, and the picture shows the same around the
// frame, whose stripes move on.
TEST_F(PreviewWindow, AFlashRedrawsOnlyTheFramesEdges) {
  WriteHalvesPicture(L"C:\\preview.tif");
  preview_.LoadPreviewFile(L"C:\\preview.tif", 0);
  const CRect area(100, 100, 200, 160);
  preview_.SetSelectionPixels(area.left, area.top, area.right, area.bottom);
  const SIZE size{501, 689};
  auto picture = [&] {
    HDC dc = ui::render(preview_.m_hWnd);
    std::vector<std::uint32_t> pixels = platform::surfacePixels(dc);
    DeleteDC(dc);
    return pixels;
  };
  const platform::BlitCounts beforeFirst = platform::blitCounts();
  const std::vector<std::uint32_t> first = picture();
  EXPECT_EQ(platform::blitCounts().stretched - beforeFirst.stretched, std::uint64_t(size.cx) * size.cy);
  EXPECT_EQ(first[300 * size.cx + 100], 0xFF0000u);
  EXPECT_EQ(first[300 * size.cx + 400], 0x00FF00u);

  platform::clock::setStepping(true);
  std::vector<std::uint32_t> last = first;
  for (int tick = 0; tick < 3; ++tick) {
    platform::clock::advance(100);
    const platform::BlitCounts before = platform::blitCounts();
    preview_.SendMessage(WM_TIMER, 1);
    UpdateWindow(preview_.m_hWnd);
    const platform::BlitCounts painted = platform::blitCounts();
    EXPECT_EQ(painted.written - before.written, std::uint64_t(2 * area.Width() + 2 * (area.Height() - 2))) << tick;
    const std::vector<std::uint32_t> now = picture();
    EXPECT_EQ(platform::blitCounts().stretched, before.stretched) << tick;
    // Changed on the frame's edges only, and there somewhere.
    int changed = 0;
    for (int y = 0; y < size.cy; ++y)
      for (int x = 0; x < size.cx; ++x) {
        const std::size_t at = std::size_t(y) * size.cx + x;
        if (now[at] == last[at]) continue;
        ++changed;
        const bool onEdge = area.PtInRect(CPoint(x, y)) &&
                            (x == area.left || x == area.right - 1 || y == area.top || y == area.bottom - 1);
        ASSERT_TRUE(onEdge) << x << "," << y << " tick " << tick;
      }
    EXPECT_GT(changed, 0) << tick;
    EXPECT_EQ(now[130 * size.cx + 150], first[130 * size.cx + 150]);  // inside the frame
    last = now;
  }
  platform::clock::setStepping(false);

  // A new picture is scaled again, once.
  const platform::BlitCounts beforeNew = platform::blitCounts();
  preview_.SetPreviewColourMode(2);
  const std::vector<std::uint32_t> blackWhite = picture();
  EXPECT_EQ(platform::blitCounts().stretched - beforeNew.stretched, std::uint64_t(size.cx) * size.cy);
  EXPECT_EQ(blackWhite[300 * size.cx + 100], 0x000000u);
  EXPECT_EQ(blackWhite[300 * size.cx + 400], 0xFFFFFFu);
}

}  // namespace
}  // namespace mirvo
