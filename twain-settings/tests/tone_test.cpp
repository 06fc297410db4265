/*
 * Checks the tone tables, how ApplyTones and the render calls move a fake host preview from its
 * source pixels into its adjusted pixels, and the saturation, hue and sharpening operations. Build
 * passes one gamma to all three channels. Preview builds a 24-bit bottom-up DIB header and two
 * same-sized buffers and points a CDib at them. The preview tests call ApplyTones first and then,
 * for grey or black and white, the matching render call.
 */
#include "PreviewImaging.h"
#include "ToneAdjust.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

struct Tables {
  uint8_t red[256], green[256], blue[256];
};

// The same gamma goes to red, green and blue, so a test that needs different curves calls
// BuildToneTables itself.
Tables Build(int brightness, int contrast, double gamma = 1.0) {
  Tables t{};
  BuildToneTables(brightness, contrast, gamma, gamma, gamma, t.red, t.green, t.blue);
  return t;
}

TEST(ToneTables, NeutralValuesGiveIdentityButWhiteIs254) {
  const Tables t = Build(0, 0);
  // The loop stops at 254, and input 255 is checked separately on the red table because it does
  // not map to itself.
  for (int i = 0; i < 255; ++i) EXPECT_EQ(t.green[i], i);
  EXPECT_EQ(t.red[255], 254);
}

TEST(ToneTables, BrightnessAndContrastCases) {
  struct Case {
    int brightness, contrast, input, output;
  };
  const Case cases[] = {
      {100, 0, 0, 255},    // 100 x 2.55 falls below 255 and becomes 256: all white
      {100, 0, 128, 255},  //
      {50, 0, 0, 126},     //
      {-100, 0, 200, 0},   // -255: all black
      {0, 100, 126, 0},    // contrast 127: a hard threshold
      {0, 100, 127, 127},  //
      {0, 100, 128, 128},  //
      {0, 100, 129, 255},  //
      {0, -100, 0, 127},   // contrast -127 pulls everything to the middle
      {0, -100, 250, 128},
  };
  for (const Case& c : cases) {
    // Only the blue table is read, and the streamed values name the case that failed.
    EXPECT_EQ(Build(c.brightness, c.contrast).blue[c.input], c.output)
        << c.brightness << " " << c.contrast << " " << c.input;
  }
}

TEST(ToneTables, GammaShapesEachChannel) {
  Tables t{};
  BuildToneTables(0, 0, 2.0, 1.0, 0.5, t.red, t.green, t.blue);
  EXPECT_EQ(t.red[64], 127);  // 255 x (64/255)^(1/2)
  EXPECT_EQ(t.green[64], 64);
  EXPECT_EQ(t.blue[128], 64);  // 255 x (128/255)^2
}

TEST(ToneTables, AGammaThatCannotShapeACurveCountsAsOne) {
  for (double gamma : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
    const Tables t = Build(0, 0, gamma);
    EXPECT_EQ(t.red[100], 100) << gamma;
  }
}

// A preview of `width` x `height` pixels, every source pixel (blue, green, red).
struct Preview {
  Preview(int width, int height, uint8_t b, uint8_t g, uint8_t r) {
    // Each row is padded to a multiple of four bytes: width 5 gives 15 bytes, and (15 + 3) / 4 * 4
    // = 16.
    stride = (width * 3 + 3) / 4 * 4;
    header.biSize = 40;
    header.biWidth = width;
    header.biHeight = height;
    header.biBitCount = 24;
    header.biPlanes = 1;
    source.assign(static_cast<size_t>(stride * height), 0);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        uint8_t* p = &source[static_cast<size_t>(y * stride + 3 * x)];
        p[0] = b, p[1] = g, p[2] = r;
      }
    // Filling with 0x77 shows any byte the adjustment never wrote, such as row padding.
    adjusted.assign(source.size(), 0x77);
    dib.m_lpBMIH = reinterpret_cast<uint8_t*>(&header);
    dib.m_lpSourceImage = source.data();
    dib.m_lpImage = adjusted.data();
    dib.m_nStride = stride;
    // The size matches the buffers exactly; the bit-depth test shrinks it by one so
    // HasPreviewPixels rejects it.
    dib.m_dwSizeImage = static_cast<int32_t>(source.size());
  }
  ~Preview() {
    // The pointers are cleared before CDib is destroyed because the memory belongs to this
    // object's vectors and header.
    dib.m_lpBMIH = dib.m_lpSourceImage = dib.m_lpImage = nullptr;  // the host's buffers
  }
  const uint8_t* pixel(int x, int y) const { return &adjusted[static_cast<size_t>(y * stride + 3 * x)]; }

  int stride;
  BITMAPINFOHEADER header{};
  std::vector<uint8_t> source, adjusted;
  CDib dib;
};

TEST(TonePreview, ColourPixelsGoThroughTheirOwnTable) {
  Preview p(5, 3, 10, 128, 250);  // stride 16: the row padding stays untouched
  p.dib.m_nBrightness = 50;
  ASSERT_TRUE(HasPreviewPixels(p.dib));
  ApplyTones(p.dib, kModeColour);
  // Pixel (4, 2) is the last one in the last row, so a row stride of 16 must be followed all the
  // way to the end.
  const uint8_t* px = p.pixel(4, 2);
  EXPECT_EQ(px[0], p.dib.m_lutBlue[10]);
  EXPECT_EQ(px[1], p.dib.m_lutGreen[128]);
  EXPECT_EQ(px[2], p.dib.m_lutRed[250]);
  // Byte 15 is the pad byte after row 0's 15 pixel bytes.
  EXPECT_EQ(p.adjusted[15], 0x77);
}

TEST(TonePreview, GreyscaleTakesTheGreenByte) {
  Preview p(4, 2, 10, 128, 250);
  // With neutral brightness and contrast, green 128 maps to itself, so all three bytes come out as
  // 128.
  ApplyTones(p.dib, kModeGrey);
  RenderGrey(p.dib);
  for (int x = 0; x < 4; ++x) {
    const uint8_t* px = p.pixel(x, 1);
    EXPECT_EQ(px[0], 128);
    EXPECT_EQ(px[1], 128);
    EXPECT_EQ(px[2], 128);
  }
}

TEST(TonePreview, BlackAndWhiteThresholdFollowsBrightness) {
  struct Case {
    uint8_t green;
    int brightness;
    uint8_t expected;
  };
  // With brightness 20 the tables brighten by 10 first (194 becomes 199, 195
  // becomes 200) and the threshold is 199.
  const Case cases[] = {{209, 0, 0}, {210, 0, 255}, {194, 20, 0}, {195, 20, 255}};
  for (const Case& c : cases) {
    Preview p(2, 2, 0, c.green, 0);
    p.dib.m_nBrightness = c.brightness;
    p.dib.m_nContrast = 90;  // ignored in black and white
    ApplyTones(p.dib, kModeBlackWhite);
    RenderBlackWhite(p.dib);
    // Blue and red are both checked to show that the whole pixel becomes black or white.
    EXPECT_EQ(p.pixel(1, 1)[0], c.expected) << int(c.green) << " " << c.brightness;
    EXPECT_EQ(p.pixel(1, 1)[2], c.expected);
  }
}

TEST(TonePreview, OnlyA24BitPreviewWithinItsBuffersIsAdjusted) {
  Preview p(4, 4, 1, 2, 3);
  p.header.biBitCount = 8;
  EXPECT_FALSE(HasPreviewPixels(p.dib));
  p.header.biBitCount = 24;
  // The buffer is now one byte short of stride × height.
  p.dib.m_dwSizeImage -= 1;
  EXPECT_FALSE(HasPreviewPixels(p.dib));
}

TEST(ContrastCurve, ClampsItsInput) {
  EXPECT_EQ(ContrastCurve(0, -5), 0);
  EXPECT_EQ(ContrastCurve(0, 300), 255);
  EXPECT_EQ(ContrastCurve(127, 300), 255);
}

// The imaging operations work on the adjusted pixels.
TEST(PreviewImaging, SaturationHueAndSharpness) {
  {
    Preview p(3, 2, 40, 120, 220);
    // Copying the source and re-pointing m_lpImage makes the operations start from the real pixels
    // instead of 0x77.
    p.adjusted = p.source;
    p.dib.m_lpImage = p.adjusted.data();
    SaturatePreview(p.dib, -1000);
    const uint8_t* px = p.pixel(2, 1);
    EXPECT_EQ(px[0], px[1]);
    EXPECT_EQ(px[1], px[2]);
    // 141 matches the 0.299 R + 0.587 G + 0.114 B weighting: 65.78 + 70.44 + 4.56 = 140.78,
    // rounded.
    EXPECT_EQ(px[0], 141) << "the pixel's grey";
  }
  {
    Preview p(2, 2, 0, 0, 255);  // pure red
    p.adjusted = p.source;
    p.dib.m_lpImage = p.adjusted.data();
    TurnPreviewHue(p.dib, 120);
    const uint8_t* px = p.pixel(0, 0);
    EXPECT_EQ(px[2], 0);
    EXPECT_EQ(px[1], 255) << "a third of a turn makes red green";
    EXPECT_EQ(px[0], 0);
  }
  {
    Preview p(4, 4, 100, 100, 100);
    p.adjusted = p.source;
    p.dib.m_lpImage = p.adjusted.data();
    SharpenPreview(p.dib, 1000);
    EXPECT_EQ(p.adjusted, p.source) << "a flat picture has nothing to sharpen";
    // Byte 0 is the blue of pixel (0, 0), and byte 3 is the blue of its right-hand neighbour.
    p.adjusted[0] = 160;  // one brighter byte
    SharpenPreview(p.dib, 1000);
    EXPECT_GT(p.adjusted[0], 160);
    EXPECT_LT(p.adjusted[3], 100) << "its neighbour moves away from it";
    SharpenPreview(p.dib, -1000);
    EXPECT_LT(p.adjusted[0], 160) << "softening pulls it back toward its neighbourhood";
  }
}

}  // namespace
