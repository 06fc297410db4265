// The simulated scanner's page as the scan dialog's preview window shows it:
// bands of red, green and blue across the page, read at the middle height of
// each band (a sixth, a half and five sixths of the width).
#pragma once

#include <platform/ui.h>
#include <win/gdi.h>

#include <gtest/gtest.h>

#include <array>

namespace mirvo::test {

inline std::array<COLORREF, 3> PreviewBands(HWND preview) {
  RECT client{};
  GetClientRect(preview, &client);
  HDC picture = platform::ui::render(preview);
  const int width = client.right - client.left, middle = (client.bottom - client.top) / 2;
  const std::array<COLORREF, 3> bands{GetPixel(picture, width / 6, middle), GetPixel(picture, width / 2, middle),
                                      GetPixel(picture, 5 * width / 6, middle)};
  DeleteDC(picture);
  return bands;
}

// The bands in their colours, as a colour preview shows them.
inline void ExpectColourBands(HWND preview) {
  const auto [red, green, blue] = PreviewBands(preview);
  EXPECT_GT(GetRValue(red), 200);
  EXPECT_LT(GetBValue(red), 60);
  EXPECT_GT(GetGValue(green), 200);
  EXPECT_LT(GetRValue(green), 60);
  EXPECT_GT(GetBValue(blue), 200);
  EXPECT_LT(GetRValue(blue), 60);
}

}  // namespace mirvo::test
