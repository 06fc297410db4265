// Loading and releasing device links: statuses, refused profiles, curve
// dropping and the link's layout after a load.

#include "profile_writer.h"
#include "tincal/tincal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <set>

namespace tincal::test {
namespace {

// Compares every byte of the link, padding included, so a refusal that leaves any field set fails
// the test.
bool isZero(const DLink& link) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&link);
  return std::all_of(bytes, bytes + sizeof link, [](uint8_t b) { return b == 0; });
}

class LoaderTest : public ::testing::Test {
 protected:
  // Writes the bytes to a file and loads them into link.
  uint16_t load(const Bytes& bytes) {
    const std::string path = dir_.file("profile.icc");
    writeFile(path, bytes);
    // Loads into link_ without releasing what it already holds. Tests destroy the link between
    // successful loads; refused loads leave it zero and need no release.
    return kolr_CreateInstantFromDLink(&link_, path.c_str());
  }
  // Runs after refused loads and after explicit destroys alike, so it also releases an all-zero
  // link.
  void TearDown() override { kolr_DLinkDestroy(&link_); }

  // Every byte zero, its padding too (`DLink link_{}` leaves the padding as
  // the compiler likes): the tests compare whole bytes.
  LoaderTest() { std::memset(&link_, 0, sizeof link_); }

  TempDir dir_;
  DLink link_;
};

// Four paths that cannot be opened: null, empty, an absent file and a folder.
TEST_F(LoaderTest, MissingOrUnopenableFileIsStatus102AndLeavesTheLinkZero) {
  EXPECT_EQ(kolr_CreateInstantFromDLink(&link_, nullptr), KOLR_CANNOT_OPEN);
  EXPECT_EQ(kolr_CreateInstantFromDLink(&link_, ""), KOLR_CANNOT_OPEN);
  EXPECT_EQ(kolr_CreateInstantFromDLink(&link_, dir_.file("absent.icc").c_str()), KOLR_CANNOT_OPEN);
  EXPECT_EQ(kolr_CreateInstantFromDLink(&link_, dir_.file("").c_str()), KOLR_CANNOT_OPEN);  // a folder
  EXPECT_TRUE(isZero(link_));
}

struct BadProfile {
  const char* name;
  std::function<Bytes()> bytes;
  uint16_t status;
};

// Only ever used to shorten a profile; resizing beyond its size would pad it with zeros.
Bytes truncated(Bytes b, size_t size) {
  b.resize(size);
  return b;
}

// at() throws std::out_of_range when the offset lies past the end, so a wrong offset fails the
// test instead of writing outside the bytes.
Bytes withByte(Bytes b, size_t at, uint8_t value) {
  b.at(at) = value;
  return b;
}

// Offsets inside a one-tag profile: the tag starts at 132 + 12 = 144.
constexpr size_t kTagStart = 144;
// An ICC profile opens with a 128-byte header and a 4-byte tag count. Each tag entry holds a
// 4-byte signature, offset and size, so the only tag's offset field sits at 132 + 4. Inside the
// lut tag, bytes 8, 9 and 10 hold the input count, the output count and the grid points.
constexpr size_t kTagOffsetField = 136;

// Two-entry tables, the shortest, keep these profiles small.
LutSpec withShape(int inputs, int outputs, int gridPoints, bool lut8 = false) {
  LutSpec spec;
  spec.lut8 = lut8;
  spec.inputs = inputs;
  spec.outputs = outputs;
  spec.gridPoints = gridPoints;
  spec.inEntries = spec.outEntries = 2;
  return spec;
}

// Each entry builds its bytes afresh when called. Byte 131 is the low byte of the big-endian tag
// count. The lut8 grid begins after the 48-byte tag head and 3 × 256 input table bytes; the cut
// falls 5000 bytes into its 17³ × 4 = 19652.
const BadProfile kBadProfiles[] = {
    {"display class",
     [] {
       // mntr and prtr are the ICC display and output classes; both are refused before their tags
       // matter.
       return profile("mntr", "RGB ", "CMYK", {{"A2B0", lutTag({})}});
     },
     KOLR_NOT_DEVICE_LINK},
    {"output class",
     [] {
       return profile("prtr", "RGB ", "CMYK", {{"A2B0", lutTag({})}});
     },
     KOLR_NOT_DEVICE_LINK},
    {"only B2A0",
     [] {
       // A link that carries only the B2A0 direction has no A2B0 to read.
       return profile("link", "RGB ", "CMYK", {{"B2A0", lutTag({})}});
     },
     KOLR_NO_A2B0},
    {"no tags", [] { return profile("link", "RGB ", "CMYK", {}); }, KOLR_NO_A2B0},
    {"shorter than a header", [] { return truncated(rgbToCmykLink(), 100); }, KOLR_DAMAGED},
    {"tag table past the end", [] { return withByte(truncated(rgbToCmykLink(), 132), 131, 200); }, KOLR_DAMAGED},
    {"tag past the end", [] { return withByte(rgbToCmykLink(), kTagOffsetField, 0x7F); }, KOLR_DAMAGED},
    {"grid table past the end", [] { return truncated(rgbToCmykLink(), kTagStart + 48 + 768 + 5000); }, KOLR_DAMAGED},
    {"output tables past the end", [] { return truncated(rgbToCmykLink(), rgbToCmykLink().size() - 1); }, KOLR_DAMAGED},
    {"lut16 grid past the end", [] { return truncated(rgbToCmykLink(withShape(3, 4, 17)), 2000); }, KOLR_DAMAGED},
    {"lutAtoB type", [] { return withByte(rgbToCmykLink(), kTagStart + 1, 'A'); }, KOLR_UNSUPPORTED},
    {"zero input channels", [] { return withByte(rgbToCmykLink(), kTagStart + 8, 0); }, KOLR_UNSUPPORTED},
    {"zero output channels", [] { return withByte(rgbToCmykLink(), kTagStart + 9, 0); }, KOLR_UNSUPPORTED},
    {"absurd grid size", [] { return withByte(rgbToCmykLink(), kTagStart + 10, 255); }, KOLR_UNSUPPORTED},
    {"zero grid points", [] { return withByte(rgbToCmykLink(), kTagStart + 10, 0); }, KOLR_UNSUPPORTED},
    {"nine input channels", [] { return withByte(rgbToCmykLink(), kTagStart + 8, 9); }, KOLR_UNSUPPORTED},
    {"unknown colour space",
     [] {
       return profile("link", "????", "CMYK", {{"A2B0", lutTag({})}});
     },
     KOLR_UNSUPPORTED},
    {"header disagrees with the tag",
     [] {
       // The header claims CMYK input while the default tag has three inputs.
       return profile("link", "CMYK", "CMYK", {{"A2B0", lutTag({})}});
     },
     KOLR_UNSUPPORTED},
    {"three outputs",
     [] {
       // Header and tag agree here, yet the link is refused: it has three outputs.
       return profile("link", "RGB ", "RGB ", {{"A2B0", lutTag(withShape(3, 3, 17))}});
     },
     KOLR_UNSUPPORTED},
    {"grey input",
     [] {
       return profile("link", "GRAY", "CMYK", {{"A2B0", lutTag(withShape(1, 4, 17))}});
     },
     KOLR_UNSUPPORTED},
    {"nine grid points", [] { return rgbToCmykLink(withShape(3, 4, 9)); }, KOLR_UNSUPPORTED},
    {"lut8 with 33 grid points", [] { return rgbToCmykLink(withShape(3, 4, 33, true)); }, KOLR_UNSUPPORTED},
};

// Loads follow one another with no destroy between them, so each refusal must leave the link zero
// for the next load.
TEST_F(LoaderTest, BadProfilesAreRefusedWithTheirStatusAndLeaveTheLinkZero) {
  for (const BadProfile& bad : kBadProfiles) {
    SCOPED_TRACE(bad.name);
    EXPECT_EQ(load(bad.bytes()), bad.status);
    EXPECT_TRUE(isZero(link_));
  }
}

TEST_F(LoaderTest, RandomlyDamagedProfilesLoadOrAreRefusedAndStaySafeToConvert) {
  const std::set<uint16_t> statuses = {KOLR_LINK_LOADED, KOLR_NOT_DEVICE_LINK, KOLR_UNSUPPORTED, KOLR_NO_A2B0,
                                       KOLR_DAMAGED};
  std::mt19937 random(11);
  for (bool lut8 : {true, false}) {
    // lut8 with three inputs and lut16 with four, so both tag layouts get damaged.
    LutSpec spec = withShape(lut8 ? 3 : 4, 4, 17, lut8);
    spec.inEntries = spec.outEntries = 64;
    const Bytes good = rgbToCmykLink(spec);
    for (int round = 0; round < 150; ++round) {
      Bytes bad = good;
      // Damage the header, the tag table or the tag's head, then maybe cut the file.
      for (int flips = 1 + random() % 3; flips > 0; --flips) bad[random() % (kTagStart + 52)] = uint8_t(random());
      // random() % size can be 0, so some rounds load an empty file; every cut falls short of the
      // full size.
      if (random() % 2) bad.resize(random() % bad.size());
      const uint16_t status = load(bad);
      EXPECT_TRUE(statuses.contains(status)) << status;
      if (status == KOLR_LINK_LOADED) {
        TransferContext ctx{};
        ctx.link = &link_;
        std::vector<uint8_t> pixels(4 * 64);
        for (auto& b : pixels) b = uint8_t(random());
        // Source and destination are one buffer; 4 × 64 bytes covers 64 input pixels of three or
        // four channels and the 64 four-byte outputs.
        EXPECT_EQ(kolr_ColorTransferProc(&ctx, 0, 64, pixels.data(), pixels.data(), nullptr), 64);
      } else {
        EXPECT_TRUE(isZero(link_));
      }
      // Released every round, loaded or not, so the next load starts from a zero link.
      kolr_DLinkDestroy(&link_);
    }
  }
}

TEST_F(LoaderTest, RgbToCmykLinkFillsShapeSpacesAndCacheSeed) {
  ASSERT_EQ(load(rgbToCmykLink()), KOLR_LINK_LOADED);
  EXPECT_EQ(link_.inChannels, 3u);
  EXPECT_EQ(link_.outChannels, 4u);
  EXPECT_EQ(link_.inSpace, 0x52474220u);   // "RGB "
  EXPECT_EQ(link_.outSpace, 0x434D594Bu);  // "CMYK"
  EXPECT_EQ(link_.gridPoints, 17);
  // Strides count grid entries: 4 outputs per node, then × 17 for each further channel, giving 68
  // and 1156.
  EXPECT_EQ((std::array<uint16_t, 6>{4, 68, 1156, 0, 0, 0}), std::to_array(link_.gridStride));
  EXPECT_EQ(link_.cacheKey, 0xFFFFFFu);
  EXPECT_EQ(link_.cacheValue, 0u);
  EXPECT_NE(link_.grid, nullptr);
  EXPECT_NE(link_.convert, nullptr);
}

TEST_F(LoaderTest, CmykLinkHasFourStridesAndTheBlackCacheSeed) {
  LutSpec spec;
  spec.inputs = 4;
  ASSERT_EQ(load(rgbToCmykLink(spec)), KOLR_LINK_LOADED);
  EXPECT_EQ(link_.inChannels, 4u);
  // The fourth stride is 1156 × 17 = 19652.
  EXPECT_EQ((std::array<uint16_t, 6>{4, 68, 1156, 19652, 0, 0}), std::to_array(link_.gridStride));
  EXPECT_EQ(link_.cacheKey, 0u);
}

TEST_F(LoaderTest, Lut16GridIsTurnedIntoHostOrder) {
  LutSpec spec = withShape(3, 4, 17);
  // Entry e = 4n + k holds 0x1234 + e. The first entry and the last (4 × 4913 − 1) read back as
  // written only if each big-endian word was turned into host order.
  spec.grid = [](uint64_t n, int k) { return uint16_t(n * 4 + k + 0x1234); };
  ASSERT_EQ(load(rgbToCmykLink(spec)), KOLR_LINK_LOADED);
  const auto* grid = static_cast<const uint16_t*>(link_.grid);
  EXPECT_EQ(grid[0], 0x1234);
  EXPECT_EQ(grid[4 * 4913 - 1], 0x1234 + 4 * 4913 - 1);
  EXPECT_EQ(link_.flags & KOLR_FLAG_LUT8, 0u);
}

TEST_F(LoaderTest, MatrixIsLeftAsItWas) {
  // Set before loading: a successful load keeps the value and sets no matrix flag.
  link_.matrix[4] = 2.5;
  ASSERT_EQ(load(rgbToCmykLink()), KOLR_LINK_LOADED);
  EXPECT_EQ(link_.matrix[4], 2.5);
  EXPECT_EQ(link_.flags & KOLR_FLAG_MATRIX, 0u);
}

TEST_F(LoaderTest, IdentityLut8TablesAreDroppedAndKeptOnesRemain) {
  ASSERT_EQ(load(rgbToCmykLink()), KOLR_LINK_LOADED);
  // The default lut8 tables are identities, so no curve flag is set and every curve pointer stays
  // null.
  EXPECT_EQ(link_.flags, unsigned(KOLR_FLAG_LUT8));
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(link_.inCurve[c], nullptr);
    EXPECT_EQ(link_.inCurveLength[c], 0);
    EXPECT_EQ(link_.outCurve[c], nullptr);
  }
  kolr_DLinkDestroy(&link_);

  LutSpec spec;
  // Only output channel 2 falls while the others stay identities, so only its table is kept: 256
  // entries, 255 first.
  spec.outCurve = [](int c, int i) { return uint16_t(c == 2 ? 255 - i : i); };
  ASSERT_EQ(load(rgbToCmykLink(spec)), KOLR_LINK_LOADED);
  EXPECT_EQ(link_.flags, unsigned(KOLR_FLAG_LUT8 | KOLR_FLAG_OUT_CURVES));
  EXPECT_EQ(link_.outCurve[0], nullptr);
  ASSERT_NE(link_.outCurve[2], nullptr);
  EXPECT_EQ(link_.outCurveLength[2], 256);
  EXPECT_EQ(static_cast<const uint8_t*>(link_.outCurve[2])[0], 255);
}

TEST_F(LoaderTest, Lut16TableWithinThreeOfTheRampIsDroppedFourAwayIsKept) {
  struct Case {
    int deviation;
    bool kept;
  };
  for (const Case& c : {Case{3, false}, Case{-3, false}, Case{4, true}, Case{-4, true}}) {
    SCOPED_TRACE(c.deviation);
    LutSpec spec = withShape(3, 4, 17);
    spec.inEntries = 1024;
    spec.inCurve = [&](int channel, int i) {
      // Entry i of the ramp is i × 65535 / 1023, truncated; entry 500 is 32030. Channel 1 there
      // holds 32033 or 32027, both dropped, or 32034 or 32026, both kept. Channel 0 stays a pure
      // ramp and is dropped.
      const int ideal = int(int64_t(i) * 65535 / 1023);
      return uint16_t(channel == 1 && i == 500 ? ideal + c.deviation : ideal);
    };
    ASSERT_EQ(load(rgbToCmykLink(spec)), KOLR_LINK_LOADED);
    EXPECT_EQ((link_.flags & KOLR_FLAG_IN_CURVES) != 0, c.kept);
    EXPECT_EQ(link_.inCurveLength[1], c.kept ? 1024 : 0);
    EXPECT_EQ(link_.inCurve[0], nullptr);
    kolr_DLinkDestroy(&link_);
  }
}

TEST_F(LoaderTest, Lut16TablesOfTwoEntriesAreNotRead) {
  LutSpec spec = withShape(3, 4, 17);
  // A falling two-entry table, far from the ramp, still leaves every curve flag clear.
  spec.inCurve = spec.outCurve = [](int, int i) { return uint16_t(i == 0 ? 65535 : 0); };
  ASSERT_EQ(load(rgbToCmykLink(spec)), KOLR_LINK_LOADED);
  EXPECT_EQ(link_.flags, 0u);
  EXPECT_NE(link_.grid, nullptr);
}

TEST_F(LoaderTest, Lut16With33Or48GridPointsReadsInputCurvesOnly) {
  for (auto [points, status] : {std::pair{33, KOLR_LINK_GRID33}, std::pair{48, KOLR_LINK_GRID48}}) {
    SCOPED_TRACE(points);
    LutSpec spec = withShape(3, 4, points);
    spec.inEntries = 16;
    // i² × 273 runs from 0 up to 61425 at i = 15, far from the ramp, so the input curves are kept.
    spec.inCurve = [](int, int i) { return uint16_t(i * i * 273); };
    ASSERT_EQ(load(rgbToCmykLink(spec)), status);
    EXPECT_EQ(link_.flags, unsigned(KOLR_FLAG_IN_CURVES));
    EXPECT_EQ(link_.inCurveLength[2], 16);
    // With these statuses the input curves are loaded but no grid is.
    EXPECT_EQ(link_.grid, nullptr);
    EXPECT_EQ(link_.inChannels, 3u);
    // Destroy releases the input curves alone and zeroes the link.
    EXPECT_EQ(kolr_DLinkDestroy(&link_), 0);
    EXPECT_TRUE(isZero(link_));
  }
}

TEST_F(LoaderTest, ConverterFollowsPrecisionCurvesAndInputCount) {
  // Links of the same key share a converter; the eight keys have eight.
  std::set<KolrConvertProc> converters;
  for (int key = 0; key < 8; ++key) {
    // Key bit 0 clear selects lut8, bit 1 adds falling three-entry input curves, and bit 2 selects
    // four inputs.
    const bool lut8 = !(key & 1);
    LutSpec spec = withShape(key & 4 ? 4 : 3, 4, 17, lut8);
    if (key & 2) {
      spec.inEntries = 3;
      // Falling tables (255 − i, or 65534, 32767, 0) are never identities, so the loader keeps
      // them.
      spec.inCurve = [lut8](int, int i) { return uint16_t(lut8 ? 255 - i : (2 - i) * 32767); };
    }
    KolrConvertProc first = nullptr;
    for (int copy = 0; copy < 2; ++copy) {
      ASSERT_EQ(load(rgbToCmykLink(spec)), KOLR_LINK_LOADED) << key;
      if (copy == 0)
        first = link_.convert;
      else
        EXPECT_EQ(link_.convert, first) << key;
      kolr_DLinkDestroy(&link_);
    }
    converters.insert(first);
  }
  EXPECT_EQ(converters.size(), 8u);
}

TEST_F(LoaderTest, DestroyFreesAndZeroFillsAndAcceptsNull) {
  // A null link is accepted and returns 0.
  EXPECT_EQ(kolr_DLinkDestroy(nullptr), 0);
  LutSpec spec;
  // Falling tables on both sides keep both curve sets, so destroy has curves as well as the grid
  // to release.
  spec.inCurve = spec.outCurve = [](int, int i) { return uint16_t(255 - i); };
  ASSERT_EQ(load(rgbToCmykLink(spec)), KOLR_LINK_LOADED);
  EXPECT_EQ(link_.flags, unsigned(KOLR_FLAG_LUT8 | KOLR_FLAG_IN_CURVES | KOLR_FLAG_OUT_CURVES));
  EXPECT_EQ(kolr_DLinkDestroy(&link_), 0);
  EXPECT_TRUE(isZero(link_));
  // A released link can be loaded again.
  EXPECT_EQ(load(rgbToCmykLink()), KOLR_LINK_LOADED);
}

}  // namespace
}  // namespace tincal::test
