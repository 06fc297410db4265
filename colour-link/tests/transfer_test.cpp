// Pixel transfer: white, direct conversion, grey to black, object links, the
// one-pixel cache, tone curves, halving, ink limits and XYZ input, on links
// whose grids make the expected output plain.

#include "profile_writer.h"
#include "tincal/tincal.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace tincal::test {
namespace {

using Pixel = std::array<uint8_t, 4>;

// The value of node i of 17 along one input, at full scale top.
uint16_t nodeValue(uint64_t i, uint16_t top) { return uint16_t(i * top / 16); }

// A grid whose outputs repeat the inputs (C = first input ...; K = 0 for three inputs).
LutSpec identityGrid(int inputs, bool lut8) {
  LutSpec spec;
  spec.lut8 = lut8;
  spec.inputs = inputs;
  // Two entries make the lut16 curves the identity ramp 0, 65535 and keep the tag small; lut8
  // ignores these counts.
  spec.inEntries = spec.outEntries = 2;
  const uint16_t top = lut8 ? 255 : 65535;
  // Node indices run with the last input fastest, so dividing inputs-1-k times by 17 and taking
  // the remainder gives input k's node. For example, with three inputs n = 672 and k = 0: 672/17 =
  // 39, 39/17 = 2, and nodeValue(2, 255) = 31.
  spec.grid = [inputs, top](uint64_t n, int k) {
    if (k >= inputs) return uint16_t(0);
    for (int skip = inputs - 1 - k; skip > 0; --skip) n /= 17;
    return nodeValue(n % 17, top);
  };
  return spec;
}

// A grid that gives the same CMYK for every input.
LutSpec constantGrid(Pixel cmyk, bool lut8, int inputs = 3) {
  LutSpec spec;
  spec.lut8 = lut8;
  spec.inputs = inputs;
  spec.inEntries = spec.outEntries = 2;
  // For lut16 each byte is scaled by 257, so 255 maps to 65535 and the constant keeps the same
  // value at 8-bit scale.
  spec.grid = [cmyk, lut8](uint64_t, int k) { return uint16_t(lut8 ? cmyk[k] : cmyk[k] * 257); };
  return spec;
}

class TransferTest : public ::testing::Test {
 protected:
  // Loads a link of the given grid; it lives as long as the test.
  DLink* link(const LutSpec& spec) {
    // Files are numbered by how many links exist, so each link in a test gets its own file.
    const std::string path = dir_.file("link" + std::to_string(links_.size()) + ".icc");
    writeFile(path, rgbToCmykLink(spec));
    // Keeping each DLink behind a unique_ptr leaves its address stable while links_ grows, because
    // contexts keep raw pointers to earlier links.
    auto& l = links_.emplace_back(std::make_unique<DLink>());
    *l = DLink{};
    EXPECT_EQ(kolr_CreateInstantFromDLink(l.get(), path.c_str()), KOLR_LINK_LOADED);
    return l.get();
  }
  void TearDown() override {
    for (auto& l : links_) kolr_DLinkDestroy(l.get());
  }

  // Converts pixels of inChannels bytes each; returns the CMYK pixels.
  std::vector<Pixel> transfer(const TransferContext& ctx, std::vector<uint8_t> src,
                              const std::vector<uint8_t>& tags = {}, int32_t mode = 0) {
    // The pixel count comes from the source size and the link's input channels. Output pixels are
    // written as consecutive 4-byte CMYK values into out's storage.
    const int32_t count = int32_t(src.size() / ctx.link->inChannels);
    std::vector<Pixel> out(count);
    EXPECT_EQ(
        kolr_ColorTransferProc(&ctx, mode, count, src.data(), out.front().data(), tags.empty() ? nullptr : tags.data()),
        count);
    return out;
  }

  TempDir dir_;
  std::vector<std::unique_ptr<DLink>> links_;
};

TransferContext contextFor(DLink* link) {
  // Value-initialising the context leaves every option at zero and the object links null unless a
  // test sets them.
  TransferContext ctx{};
  ctx.link = link;
  return ctx;
}

TEST_F(TransferTest, WhiteGivesNoInkWithoutTouchingTheCache) {
  TransferContext rgb = contextFor(link(constantGrid({9, 9, 9, 9}, true)));
  EXPECT_EQ(transfer(rgb, {255, 255, 255}), (std::vector<Pixel>{{0, 0, 0, 0}}));
  // After only a white pixel, the cache is expected to still hold key 0xFFFFFF and value 0.
  EXPECT_EQ(rgb.link->cacheKey, 0xFFFFFFu);
  EXPECT_EQ(rgb.link->cacheValue, 0u);

  TransferContext cmyk = contextFor(link(constantGrid({9, 9, 9, 9}, false, 4)));
  // An all-zero CMYK pixel gives no ink even though the grid says 9, while a K of 1 is enough to
  // go through the link.
  EXPECT_EQ(transfer(cmyk, {0, 0, 0, 0, 0, 0, 0, 1}), (std::vector<Pixel>{{0, 0, 0, 0}, {9, 9, 9, 9}}));
}

TEST_F(TransferTest, DirectConversionTagBypassesTheLink) {
  TransferContext ctx = contextFor(link(constantGrid({9, 9, 9, 9}, true)));
  ctx.halve = 1;
  ctx.inkLimit = 10;
  // Tags 0x40 and 0x41 are expected to ignore the link's constant 9s. The 0xC0 pixel comes out as
  // 4s, which is the link's 9 halved.
  EXPECT_EQ(transfer(ctx, {0, 0, 0, 128, 128, 128, 0, 0, 0}, {0x40, 0x41, 0xC0}),
            (std::vector<Pixel>{{128, 128, 128, 127}, {64, 64, 64, 63}, {4, 4, 4, 4}}));
}

TEST_F(TransferTest, GreyToBlackOnLut8ForUntaggedAndObjectTypesTwoAndThree) {
  DLink* lut8 = link(identityGrid(3, true));
  DLink* lut16 = link(identityGrid(3, false));
  struct Case {
    DLink* link;
    std::vector<uint8_t> tags;
    bool blackOnly;
  };
  // On a lut8 link, untagged pixels and types 2 and 3 are expected to become pure black. Type 1,
  // and any pixel on a lut16 link, keeps the link's result.
  const Case cases[] = {
      {lut8, {}, true}, {lut8, {0x01}, false}, {lut8, {0x02}, true}, {lut8, {0x03}, true}, {lut16, {}, false},
  };
  for (const Case& c : cases) {
    TransferContext ctx = contextFor(c.link);
    ctx.link2 = ctx.link3 = c.link;
    const Pixel throughLink = transfer(ctx, {100, 100, 100}, c.tags)[0];
    EXPECT_NE(throughLink[0], 0);
    ctx.greyToBlack = 1;
    // Grey 100 becomes K = 255 - 100 = 155 with no colour ink.
    EXPECT_EQ(transfer(ctx, {100, 100, 100}, c.tags)[0], (c.blackOnly ? Pixel{0, 0, 0, 155} : throughLink));
  }
}

TEST_F(TransferTest, GreyToBlackLeavesCmykInputToTheLink) {
  TransferContext ctx = contextFor(link(identityGrid(4, true)));
  struct Case {
    std::vector<uint8_t> cmyk;
    Pixel expected;
  };
  const Case cases[] = {
      {{255, 255, 255, 0}, {255, 255, 255, 0}},  // a rich black keeps its ink
      {{0, 0, 0, 128}, {0, 0, 0, 128}},          // black stays black, not 255
      {{100, 100, 100, 100}, {100, 100, 100, 100}},
  };
  // With four inputs, grey to black is expected to change nothing, so each output matches the
  // identity grid within one level.
  ctx.greyToBlack = 1;
  for (const Case& c : cases) {
    const Pixel out = transfer(ctx, c.cmyk)[0];
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(out[k], c.expected[k], 1) << int(c.cmyk[0]) << " channel " << k;
  }
}

TEST_F(TransferTest, EachObjectTypeUsesItsLinkAndRepeatsComeFromTheCache) {
  TransferContext ctx = contextFor(link(constantGrid({10, 20, 30, 40}, true)));
  ctx.link2 = link(constantGrid({50, 60, 70, 80}, true));
  ctx.link3 = link(constantGrid({90, 91, 92, 93}, true));
  const std::vector<uint8_t> px = {5, 6, 7, 5, 6, 7, 5, 6, 7, 5, 6, 7};
  // All four pixels are equal, so each different result shows a separate link being chosen. Tag
  // 0x13 is expected to pick link3, just as 0x03 does.
  EXPECT_EQ(transfer(ctx, px, {0x01, 0x02, 0x02, 0x13}),
            (std::vector<Pixel>{{10, 20, 30, 40}, {50, 60, 70, 80}, {50, 60, 70, 80}, {90, 91, 92, 93}}));
  // Pixels are visited last to first: the type-2 link last converted pixel 2.
  EXPECT_EQ(ctx.link2->cacheKey, 0x070605u);
  // The key packs the source bytes with the first input lowest, so 5, 6, 7 gives 0x070605. The
  // value packs C in the lowest byte up to K in the highest.
  EXPECT_EQ(ctx.link2->cacheValue, 50u | 60u << 8 | 70u << 16 | 80u << 24);
}

TEST_F(TransferTest, ARunOfMixedTagsConvertsEachPixelAsItWouldAlone) {
  // Object types with and without work after their link (type 2: an ink
  // limit; types 2 and 3: grey to black), direct pixels, white and repeats,
  // in runs of equal tags as a driver sends them and single pixels between.
  TransferContext ctx = contextFor(link(identityGrid(3, true)));
  ctx.link2 = link(constantGrid({200, 150, 100, 50}, true));
  ctx.link3 = link(identityGrid(3, true));
  ctx.greyToBlack = 1;
  ctx.inkLimit2 = 150;
  const std::vector<std::array<uint8_t, 3>> palette = {{255, 255, 255}, {128, 128, 128}, {10, 200, 30},
                                                       {0, 0, 0},       {90, 90, 91},    {250, 5, 60}};
  // The choices mix untagged pixels, types 1 to 3, variants with higher bits set, and direct tags.
  const uint8_t tagChoices[] = {0x00, 0x01, 0x02, 0x03, 0x12, 0x83, 0x40, 0x41};
  std::mt19937 random(32);
  std::vector<uint8_t> src, tags;
  // Runs of 1 to 6 equal tags are added until there are at least 4000 pixels, so the last run can
  // go past 4000.
  while (tags.size() < 4000) {
    const uint8_t tag = tagChoices[random() % std::size(tagChoices)];
    for (size_t n = 1 + random() % 6; n > 0; --n) {
      tags.push_back(tag);
      const auto& px = palette[random() % palette.size()];
      src.insert(src.end(), px.begin(), px.end());
    }
  }
  const std::vector<Pixel> whole = transfer(ctx, src, tags);
  for (size_t i = 0; i < tags.size(); ++i) {
    const std::vector<uint8_t> one(src.begin() + 3 * i, src.begin() + 3 * i + 3);
    // Each one-pixel call reuses the same context and links, so cache state left over from the
    // long run must not change any answer.
    ASSERT_EQ(transfer(ctx, one, {tags[i]})[0], whole[i]) << "pixel " << i << ", tag " << int(tags[i]);
  }
}

TEST_F(TransferTest, MissingOrMismatchedObjectLinksFallBackToTheDefaultLink) {
  TransferContext ctx = contextFor(link(constantGrid({10, 20, 30, 40}, true)));
  // The lut16 link2 differs in precision from the lut8 default link, and link3 is missing. Both
  // tagged pixels are expected to fall back to the default link's values.
  ctx.link2 = link(constantGrid({50, 60, 70, 80}, false));  // other precision
  ctx.link3 = nullptr;
  EXPECT_EQ(transfer(ctx, {5, 6, 7, 5, 6, 7}, {0x02, 0x03}), (std::vector<Pixel>{{10, 20, 30, 40}, {10, 20, 30, 40}}));
}

TEST_F(TransferTest, CacheNeverAnswersUnderOtherSettings) {
  // Across calls: the same pixel after halving, tone curves or XYZ input is switched on.
  TransferContext ctx = contextFor(link(identityGrid(3, true)));
  const std::vector<uint8_t> px = {200, 100, 40};
  const Pixel plain = transfer(ctx, px)[0];
  ctx.halve = 1;
  const Pixel halved = transfer(ctx, px)[0];
  // Halving is expected to shift each output channel of the plain result right by one bit.
  for (int k = 0; k < 4; ++k) EXPECT_EQ(halved[k], plain[k] >> 1);
  EXPECT_NE(halved, plain);
  ctx.halve = 0;
  // XYZ mode on the same untagged bytes must not be answered from the plain conversion's cache
  // entry.
  EXPECT_NE(transfer(ctx, px, {}, KOLR_INPUT_XYZ)[0], plain);

  // Within one call: one link serving two object types with different limits.
  TransferContext heavy = contextFor(link(constantGrid({200, 200, 200, 210}, true)));
  heavy.link2 = heavy.link;
  heavy.inkLimit2 = 200;
  // Both types share one link and one source pixel, yet only type 2 has its CMY halved by
  // inkLimit2. Each pixel is expected to take its own type's setting, not the previous pixel's
  // cached answer.
  EXPECT_EQ(transfer(heavy, {1, 2, 3, 1, 2, 3, 1, 2, 3}, {0x01, 0x02, 0x01}),
            (std::vector<Pixel>{{200, 200, 200, 210}, {100, 100, 100, 210}, {200, 200, 200, 210}}));
}

TEST_F(TransferTest, InkLimitRulesOfEachPath) {
  const Pixel heavy = {200, 200, 200, 210};
  const Pixel limited = {100, 100, 100, 210};
  TransferContext lut8 = contextFor(link(constantGrid(heavy, true)));
  TransferContext lut16 = contextFor(link(constantGrid(heavy, false)));
  struct Limits {
    int32_t limit, limit2, limit3;
    uint8_t tag;
    Pixel lut8, lut16, postProcess;
  };
  // A lut8 link limits with the pixel's own type's limit. The lut16 link and plain post-processing
  // are expected to limit only in the rows where all three limits are non-zero.
  const Limits cases[] = {
      {200, 0, 0, 0x00, limited, heavy, heavy},          // default limit only
      {0, 200, 0, 0x02, limited, heavy, heavy},          // type 2's own limit only
      {0, 200, 0, 0x01, heavy, heavy, heavy},            // another type's limit only
      {200, 300, 300, 0x00, limited, limited, limited},  // all three set
      {300, 200, 300, 0x02, limited, limited, limited}, {300, 300, 200, 0x03, limited, limited, limited},
  };
  for (const Limits& c : cases) {
    SCOPED_TRACE(testing::Message() << c.limit << "/" << c.limit2 << "/" << c.limit3 << " tag " << int(c.tag));
    for (TransferContext* ctx : {&lut8, &lut16}) {
      ctx->inkLimit = c.limit, ctx->inkLimit2 = c.limit2, ctx->inkLimit3 = c.limit3;
      // Every object type uses the same link, so only the limits differ between types.
      ctx->link2 = ctx->link3 = ctx->link;
    }
    EXPECT_EQ(transfer(lut8, {1, 2, 3}, {c.tag})[0], c.lut8);
    EXPECT_EQ(transfer(lut16, {1, 2, 3}, {c.tag})[0], c.lut16);
    Pixel px = heavy;
    EXPECT_EQ(CMYKtoCMYK_byObject(&lut8, 1, px.data(), &c.tag), 1);
    EXPECT_EQ(px, c.postProcess);
  }
}

TEST_F(TransferTest, InkLimitArithmetic) {
  TransferContext ctx{};
  struct Case {
    int32_t limit;
    Pixel in, out;
  };
  const Case cases[] = {
      {200, {200, 200, 200, 210}, {100, 100, 100, 210}},        // T 510, f 0.5
      {250, {200, 200, 200, 37}, {200, 200, 200, 37}},          // S 637 = T
      {250, {200, 200, 200, 38}, {199, 199, 199, 38}},          // f = 1 - 1/600
      {50, {0, 0, 0, 255}, {0, 0, 0, 255}},                     // no colour to take away
      {10, {100, 50, 25, 200}, {0, 0, 0, 200}},                 // negative factor
      {INT32_MAX, {200, 200, 200, 210}, {200, 200, 200, 210}},  // threshold beyond 32 bits
  };
  for (const Case& c : cases) {
    // All three limits are set alike, so the result does not depend on the null tags.
    ctx.inkLimit = ctx.inkLimit2 = ctx.inkLimit3 = c.limit;
    Pixel px = c.in;
    CMYKtoCMYK_byObject(&ctx, 1, px.data(), nullptr);
    EXPECT_EQ(px, c.out) << c.limit;
  }
}

TEST_F(TransferTest, ToneCurvesThenHalvingInPlace) {
  std::array<std::array<uint8_t, 256>, 4> curves;
  for (int k = 0; k < 4; ++k)
    for (int i = 0; i < 256; ++i) curves[k][i] = uint8_t(k == 1 ? 255 - i : i);
  TransferContext ctx{};
  ctx.halve = 1;
  std::vector<uint8_t> px = {255, 254, 1, 0, 10, 10, 10, 10};
  // Halving truncates: 255 and 254 both become 127, 1 becomes 0, and 10 becomes 5.
  EXPECT_EQ(CMYKtoCMYK_byObject(&ctx, 2, px.data(), nullptr), 2);
  EXPECT_EQ(px, (std::vector<uint8_t>{127, 127, 0, 0, 5, 5, 5, 5}));
  for (int k = 0; k < 4; ++k) ctx.toneCurve[k] = curves[k].data();
  EXPECT_EQ(CMYKtoCMYK_byObject(&ctx, 2, px.data(), nullptr), 2);
  // Curves apply before halving. Channel 1's inverted curve turns 127 into 128, then 64, and turns
  // 5 into 250, then 125; the identity channels just halve, for example 127 to 63.
  EXPECT_EQ(px, (std::vector<uint8_t>{63, 64, 0, 0, 2, 125, 2, 2}));
}

TEST_F(TransferTest, CmykPassThroughPostProcessesTheSourceAndCopiesIt) {
  TransferContext ctx = contextFor(link(constantGrid({9, 9, 9, 9}, true, 4)));
  // 0x100 is expected to act as off, so both pixels come from the link's constant 9s.
  ctx.cmykPassThrough = 0x100;  // only the lowest byte counts
  std::vector<uint8_t> src = {40, 80, 120, 160, 2, 4, 6, 8};
  std::vector<uint8_t> dst(8);
  EXPECT_EQ(kolr_ColorTransferProc(&ctx, 0, 2, src.data(), dst.data(), nullptr), 2);
  EXPECT_EQ(dst, (std::vector<uint8_t>{9, 9, 9, 9, 9, 9, 9, 9}));

  ctx.cmykPassThrough = 1;
  ctx.halve = 1;
  // This call is expected to return 8, the four bytes of each of the two pixels, rather than the
  // pixel count. The source is halved in place before being copied to dst.
  EXPECT_EQ(kolr_ColorTransferProc(&ctx, 0, 2, src.data(), dst.data(), nullptr), 8);
  EXPECT_EQ(src, (std::vector<uint8_t>{20, 40, 60, 80, 1, 2, 3, 4}));
  EXPECT_EQ(dst, src);
  // With src as the destination the pixels are halved again, for example 3 becomes 1 and 1 becomes
  // 0.
  EXPECT_EQ(kolr_ColorTransferProc(&ctx, 0, 2, src.data(), src.data(), nullptr), 8);
  EXPECT_EQ(src, (std::vector<uint8_t>{10, 20, 30, 40, 0, 1, 1, 2}));
}

TEST_F(TransferTest, InPlaceRunEqualsSeparateBuffer) {
  for (bool lut8 : {true, false}) {
    LutSpec spec = identityGrid(3, lut8);
    // Channel 0 gets a squaring curve on both the input and the output side, for example 128 * 128
    // / 255 = 64.
    if (lut8) spec.inCurve = spec.outCurve = [](int c, int i) { return uint16_t(c == 0 ? i * i / 255 : i); };
    TransferContext ctx = contextFor(link(spec));
    std::mt19937 random(7);
    std::vector<uint8_t> buffer(400);
    // The first six bytes of every 30 are 77, which makes two equal RGB pixels in a row. The
    // buffer has 400 bytes because 100 three-byte pixels grow into 400 bytes of CMYK.
    for (size_t i = 0; i < 300; ++i) buffer[i] = i % 30 < 6 ? 77 : uint8_t(random());  // some runs of equal pixels
    const std::vector<Pixel> separate = transfer(ctx, {buffer.begin(), buffer.begin() + 300});
    EXPECT_EQ(kolr_ColorTransferProc(&ctx, 0, 100, buffer.data(), buffer.data(), nullptr), 100);
    // Writing in place over the input must give the same 400 bytes as converting into a separate
    // buffer.
    EXPECT_EQ(0, std::memcmp(buffer.data(), separate.data(), 400)) << lut8;
  }
}

TEST_F(TransferTest, FourInputsFollowTheFirstInputAcrossPlanes) {
  for (bool lut8 : {true, false}) {
    TransferContext ctx = contextFor(link(identityGrid(4, lut8)));
    for (int c = 0; c < 256; ++c) {
      // The first input sweeps every level while the others stay fixed, so C must follow it and K
      // must stay at 90.
      const Pixel out = transfer(ctx, {uint8_t(c), 30, 60, 90})[0];
      EXPECT_NEAR(out[0], c, 1) << c << " lut8 " << lut8;
      EXPECT_NEAR(out[3], 90, 1);
    }
    // A grid corner is expected to come through exactly.
    EXPECT_EQ(transfer(ctx, {255, 0, 0, 0})[0], (Pixel{255, 0, 0, 0}));
  }
}

TEST_F(TransferTest, XyzInputOfUntaggedRuns) {
  TransferContext ctx = contextFor(link(identityGrid(3, true)));
  // In XYZ mode these bytes are expected to map to nearly full values in the first three outputs
  // of the identity grid.
  const Pixel white = transfer(ctx, {95, 100, 109}, {}, KOLR_INPUT_XYZ)[0];
  for (int k = 0; k < 3; ++k) EXPECT_GE(white[k], 250);
  // Tagged runs take the bytes as RGB whatever the mode.
  EXPECT_EQ(transfer(ctx, {95, 100, 109}, {0x01}, KOLR_INPUT_XYZ)[0], transfer(ctx, {95, 100, 109})[0]);
  // Read as RGB, the first byte 95 passes through the identity grid to a C below 100, unlike the
  // XYZ result.
  EXPECT_LT(transfer(ctx, {95, 100, 109})[0][0], 100);
  // Outside the sRGB gamut the values clamp: red below 0, blue above 1.
  const Pixel blue = transfer(ctx, {0, 0, 100}, {}, KOLR_INPUT_XYZ)[0];
  EXPECT_EQ(blue[0], 0);
  EXPECT_EQ(blue[2], 255);
}

TEST_F(TransferTest, NothingIsWrittenWithoutAUsableDefaultLink) {
  uint8_t src[3] = {1, 2, 3};
  uint8_t dst[4] = {7, 7, 7, 7};
  // A null context and a context without a link both return 0.
  EXPECT_EQ(kolr_ColorTransferProc(nullptr, 0, 1, src, dst, nullptr), 0);
  TransferContext ctx{};
  EXPECT_EQ(kolr_ColorTransferProc(&ctx, 0, 1, src, dst, nullptr), 0);

  LutSpec spec = identityGrid(3, false);
  spec.gridPoints = 33;
  const std::string path = dir_.file("grid33.icc");
  writeFile(path, rgbToCmykLink(spec));
  DLink partial{};
  // A 33-point grid loads with a status other than KOLR_LINK_LOADED. That link is then expected to
  // convert nothing and leave dst untouched.
  ASSERT_EQ(kolr_CreateInstantFromDLink(&partial, path.c_str()), KOLR_LINK_GRID33);
  ctx.link = &partial;
  EXPECT_EQ(kolr_ColorTransferProc(&ctx, 0, 1, src, dst, nullptr), 0);
  EXPECT_EQ(dst[0], 7);
  kolr_DLinkDestroy(&partial);

  ctx.link = link(identityGrid(3, true));
  // A count of zero returns 0 and writes nothing.
  EXPECT_EQ(kolr_ColorTransferProc(&ctx, 0, 0, src, dst, nullptr), 0);
  EXPECT_EQ(dst[0], 7);
}

}  // namespace
}  // namespace tincal::test
