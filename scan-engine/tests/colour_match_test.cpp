#include "colour_match.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <mutex>

namespace pellam {
namespace {

using Entry = std::array<uint8_t, 3>;

std::vector<uint8_t> IdentityTable() {
  return BuildLutFile([](int a, int b, int c) { return Entry{uint8_t(a), uint8_t(b), uint8_t(c)}; });
}

PVardecm Loaded(std::vector<uint8_t> file) {
  PVardecm lut;
  lut.InitWeights();
  EXPECT_TRUE(lut.LoadLut(std::move(file)));
  return lut;
}

// Converts one pixel and applies the engine's byte exchange, so byte j = cj.
Entry Match(const PVardecm& lut, Entry p) {
  lut.ConvertPixel(p.data());
  std::swap(p[0], p[2]);
  return p;
}

TEST(ColourMatch, IdentityTableKeepsValuesBelowTheLastCell) {
  const PVardecm lut = Loaded(IdentityTable());
  for (int v = 0; v < 248; v += 3) {
    const Entry p{uint8_t(v), uint8_t(247 - v), uint8_t((v * 7) % 248)};
    EXPECT_EQ(Match(lut, p), p) << v;
  }
  for (int v = 248; v < 256; ++v) {
    const Entry out = Match(lut, {uint8_t(v), 10, 20});
    EXPECT_NEAR(out[0], v, 1);
    EXPECT_EQ(out[1], 10);
  }
}

TEST(ColourMatch, WhiteTakesTheLastEntryWhole) {
  const PVardecm lut = Loaded(BuildLutFile([](int a, int b, int c) {
    if (a == 255 && b == 255 && c == 255) return Entry{11, 22, 33};
    return Entry{0, 0, 0};
  }));
  EXPECT_EQ(Match(lut, {255, 255, 255}), (Entry{11, 22, 33}));
}

TEST(ColourMatch, IndexOrderAndPlacement) {
  // Entry bytes in bitmap order (B, G, R) for an R, G, B index: red stays red.
  const PVardecm lut = Loaded(BuildLutFile([](int r, int g, int b) {
    return Entry{uint8_t(b), uint8_t(g), uint8_t(r)};
  }));
  EXPECT_EQ(Match(lut, {200, 16, 40}), (Entry{40, 16, 200}));
  PVardecm none;
  none.InitWeights();
  uint8_t pixel[3] = {1, 2, 3};
  EXPECT_FALSE(none.ConvertPixels(pixel, 1));
}

class SharedMatching : public ::testing::Test {
 protected:
  SharedMatching() {
    // Noise with flat runs, so that reused results meet band borders.
    uint32_t seed = 12345;
    for (size_t i = 0; i < pixels.size(); ++i) {
      if (i >= 3 && (seed >> 28) < 4)
        pixels[i] = pixels[i - 3];
      else
        pixels[i] = static_cast<uint8_t>((seed = seed * 1103515245 + 12345) >> 16);
    }
  }
  // Converted pixel by pixel, with the engine's byte exchange.
  std::vector<uint8_t> Expected(size_t length) const {
    std::vector<uint8_t> expected = pixels;
    EXPECT_TRUE(lut.ConvertPixels(expected.data(), length / 3));
    for (size_t i = 0; i < length; i += 3) std::swap(expected[i], expected[i + 2]);
    return expected;
  }
  const PVardecm lut = Loaded(BuildLutFile([](int a, int b, int c) {
    return Entry{uint8_t(255 - a), uint8_t((b * 3) / 4), uint8_t(c ^ 0x55)};
  }));
  std::vector<uint8_t> pixels = std::vector<uint8_t>(3 * 1'000'003);
};

TEST_F(SharedMatching, SharedRowsGiveTheSamePixels) {
  const auto expected = Expected(pixels.size());
  ASSERT_TRUE(lut.MatchPixels(pixels.data(), pixels.size() / 3));
  EXPECT_EQ(pixels, expected);
}

// Rows stored one by one as a decoder stores them; a page that ends early
// (cancelled, or an image cut short) has only its stored rows matched. Each
// band is handed on once matched (as the page bitmap takes it), every byte
// exactly once, and the matched start reaches the end.
TEST_F(SharedMatching, BandsMatchedAsTheyArriveGiveTheSamePixels) {
  constexpr size_t kRowBytes = 3 * 1'001;
  for (const size_t length : {pixels.size() / kRowBytes * kRowBytes, size_t{300} * kRowBytes, size_t{0}}) {
    SCOPED_TRACE(length);
    const std::vector<uint8_t> original = pixels;
    const auto expected = Expected(length);
    std::mutex mutex;
    std::map<size_t, std::vector<uint8_t>> bands;  // by where they start: their bytes when handed on
    size_t matchedStart = 0;
    {
      BandMatcher matcher(
          lut, pixels.data(), 1,
          [&](size_t matched) {
            std::lock_guard lock(mutex);
            EXPECT_GT(matched, matchedStart);
            matchedStart = matched;
          },
          [&](size_t from, size_t to) {
            std::lock_guard lock(mutex);
            EXPECT_TRUE(bands.emplace(from, std::vector<uint8_t>(pixels.begin() + from, pixels.begin() + to)).second);
          });
      for (size_t stored = kRowBytes; stored <= length; stored += kRowBytes) matcher.Stored(stored);
      matcher.Finish(length);
    }
    EXPECT_EQ(pixels, expected);
    EXPECT_EQ(matchedStart, length);
    size_t next = 0;
    for (const auto& [from, bytes] : bands) {
      ASSERT_EQ(from, next);
      EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), expected.begin() + from));
      next = from + bytes.size();
    }
    EXPECT_EQ(next, length);
    pixels = original;
  }
}

// Each fast path against the portable one on a whole A4 page at 300 dpi:
// noise over every value (the last cells' shorter sizes and white included)
// with flat runs of every length, through a table with entries all over the
// byte range. A path the processor lacks is skipped.
class ColourMatchPath : public ::testing::TestWithParam<PVardecm::Path> {};

TEST_P(ColourMatchPath, GivesThePortableBytesOnAWholePage) {
  if (!PVardecm::Supports(GetParam())) GTEST_SKIP() << "not on this processor";
  const PVardecm lut = Loaded(BuildLutFile([](int a, int b, int c) {
    return Entry{uint8_t((a * 7 + b * 3 + c) & 255), uint8_t(255 - ((a ^ c) & 255)), uint8_t((b * 5 + 11) & 255)};
  }));
  std::vector<uint8_t> page(size_t{3} * 2480 * 3508);
  uint32_t seed = 2024;
  auto next = [&seed] { return (seed = seed * 1664525 + 1013904223) >> 24; };
  for (size_t i = 0; i < page.size(); i += 3) {
    // A run repeats the pixel before it, up to 40 pixels long.
    const size_t run = next() < 64 ? next() % 40 : 0;
    for (size_t k = 0; k < run && i >= 3 && i < page.size(); ++k, i += 3) std::memcpy(&page[i], &page[i - 3], 3);
    if (i < page.size())
      for (int c = 0; c < 3; ++c) page[i + c] = static_cast<uint8_t>(next());
  }
  // Every value on each axis, the others at their extremes.
  for (int v = 0; v < 256; ++v)
    for (int axis = 0; axis < 3; ++axis)
      for (const uint8_t other : {uint8_t{0}, uint8_t{255}}) {
        uint8_t* p = &page[3 * (static_cast<size_t>(v) * 6 + axis * 2 + (other ? 1 : 0))];
        p[0] = p[1] = p[2] = other;
        p[axis] = static_cast<uint8_t>(v);
      }
  std::vector<uint8_t> portable = page;
  lut.MatchRun(PVardecm::Path::kPortable, portable.data(), portable.size() / 3);
  // Whole, and in runs of every length up to a few steps, as bands end.
  std::vector<uint8_t> matched = page;
  lut.MatchRun(GetParam(), matched.data(), matched.size() / 3);
  EXPECT_TRUE(matched == portable);
  std::vector<uint8_t> pieces = page;
  for (size_t at = 0, length = 1; at < 3 * 20'000; at += 3 * length, length = length % 37 + 1)
    lut.MatchRun(GetParam(), pieces.data() + at, length);
  EXPECT_TRUE(std::equal(portable.begin(), portable.begin() + 3 * 20'000, pieces.begin()));
}

INSTANTIATE_TEST_SUITE_P(ColourMatch, ColourMatchPath,
                         ::testing::Values(PVardecm::Path::kSsse3, PVardecm::Path::kAvx2, PVardecm::Path::kAvx512),
                         [](const ::testing::TestParamInfo<PVardecm::Path>& info) {
                           switch (info.param) {
                             case PVardecm::Path::kSsse3:
                               return "Ssse3";
                             case PVardecm::Path::kAvx2:
                               return "Avx2";
                             case PVardecm::Path::kAvx512:
                               return "Avx512";
                             default:
                               return "Portable";
                           }
                         });

TEST(ColourMatch, RefusesDamagedFiles) {
  PVardecm lut;
  lut.InitWeights();
  auto longer = IdentityTable();
  longer.push_back(0);
  EXPECT_FALSE(lut.LoadLut(longer));
  auto shortGrid = IdentityTable();
  shortGrid[10] = 200;  // grid offset beyond the data it needs
  EXPECT_FALSE(lut.LoadLut(shortGrid));
  EXPECT_FALSE(lut.LoadLut(std::vector<uint8_t>(10, 0)));
  EXPECT_TRUE(lut.LoadLut(IdentityTable()));
}

// A table is read from a regular file; a folder (the table path when none is
// named), a missing file or one far larger than a table is refused, not thrown.
TEST(ColourMatch, ReadsTablesFromRegularFilesOnly) {
  test::TempFolder dir;
  const auto table = IdentityTable();
  test::WriteBytes(dir / "table.lut", table);
  test::WriteBytes(dir / "huge.lut", std::vector<uint8_t>(PVardecm::kMaxTableFileBytes + 1, 0));
  std::filesystem::create_directory(dir / "folder.lut");
  PVardecm lut;
  lut.InitWeights();
  EXPECT_FALSE(lut.LoadLut(dir.win("")));
  EXPECT_FALSE(lut.LoadLut(dir.win("folder.lut")));
  EXPECT_FALSE(lut.LoadLut(dir.win("missing.lut")));
  EXPECT_FALSE(lut.LoadLut(dir.win("huge.lut")));
  EXPECT_FALSE(lut.LoadLut(std::wstring()));
  ASSERT_TRUE(lut.LoadLut(dir.win("table.lut")));
  Entry grey{128, 128, 128};
  EXPECT_EQ(Match(lut, grey), grey);
}

// A failure inside a matching helper's thread (a library call of the band
// callback: the size of a file that is a folder) is reported, not thrown.
TEST_F(SharedMatching, AFailureInsideAHelperIsReported) {
  test::TempFolder dir;
  BandMatcher matcher(lut, pixels.data(), 1, {}, [&dir](size_t, size_t) { test::SizeOfAFolder(dir.path()); });
  matcher.Stored(pixels.size());
  matcher.Finish(pixels.size());
  EXPECT_TRUE(matcher.Failed());
}

}  // namespace
}  // namespace pellam
