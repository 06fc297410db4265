// Pixel transfer: runs of RGB or CMYK pixels through the context's links,
// then tone curves, halving and the total-ink limit.

#include "tincal/tincal.h"

#include <guard/guard.h>

#include "interpolation.h"
#include "link_tables.h"
#include "vector_form.h"

#if defined(__x86_64__) || defined(__i386__)
#include "interpolation_avx2.h"
#define TINCAL_AVX2_FORM 1
#endif

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

// Shared with the driver by pointer: field order fixed, 32-bit offsets fixed.
static_assert(offsetof(TransferContext, toneCurve) == 24);
static_assert(offsetof(TransferContext, link3) == (sizeof(void*) == 4 ? 40 : 56));
static_assert(offsetof(TransferContext, link2) == (sizeof(void*) == 4 ? 44 : 64));
static_assert(offsetof(TransferContext, link) == (sizeof(void*) == 4 ? 48 : 72));
static_assert(sizeof(TransferContext) == (sizeof(void*) == 4 ? 52 : 80));

namespace tincal {
namespace {

// Which settings a cached pixel was computed under, besides its input bytes:
// the object type decides the link, the ink limit and grey to black. 0 marks
// an empty cache; every call starts with empty caches, since the context's
// settings may have changed since the last one.
enum CacheClass : uint32_t { kCacheEmpty = 0, kCacheDefault = 1, kCacheType2 = 2, kCacheType3 = 3 };

bool isLut8(const DLink& link) { return link.flags & KOLR_FLAG_LUT8; }

// A link the converters can run: loaded with its grid, in a shape the loader accepts.
bool isConvertible(const DLink* link) {
  return link && link->grid && (link->inChannels == 3 || link->inChannels == 4) && link->outChannels == kOutputs &&
         link->gridPoints == kGridPoints;
}

int objectType(const uint8_t* tags, ptrdiff_t i) { return tags ? tags[i] & KOLR_TAG_TYPE_MASK : 0; }

bool allLimitsSet(const TransferContext& ctx) { return ctx.inkLimit && ctx.inkLimit2 && ctx.inkLimit3; }

void limitInk(uint8_t* px, int32_t limit) {
  const int64_t threshold = int64_t(limit) * 255 / 100;
  const int sum = px[0] + px[1] + px[2] + px[3];
  if (sum <= threshold) return;
  const int colour = px[0] + px[1] + px[2];
  const double f = colour ? 1.0 - double(sum - threshold) / colour : 0.0;
  for (int k = 0; k < 3; ++k) px[k] = f > 0 ? static_cast<uint8_t>(px[k] * f) : 0;
}

uint32_t cacheClassOf(int type) { return type == 2 ? kCacheType2 : type == 3 ? kCacheType3 : kCacheDefault; }

// Tone curves, halving, then the ink limit, with the context's settings read
// once: within a run, a byte written to the output might be one of them for
// all the compiler knows, and they would be read again for every pixel.
class PostProcess {
 public:
  // With `limited`, each object type's own limit applies (0: none).
  PostProcess(const TransferContext& ctx, bool limited)
      : tone_{ctx.toneCurve[0], ctx.toneCurve[1], ctx.toneCurve[2], ctx.toneCurve[3]},
        halve_(ctx.halve != 0),
        limits_{0, limited ? ctx.inkLimit : 0, limited ? ctx.inkLimit2 : 0, limited ? ctx.inkLimit3 : 0} {}

  // One CMYK pixel of an object type's cache class.
  void operator()(uint8_t* px, uint32_t cacheClass) const {
    if (tone_[0]) {
      for (int k = 0; k < 4; ++k) px[k] = tone_[k][px[k]];
    }
    if (halve_) {
      for (int k = 0; k < 4; ++k) px[k] >>= 1;
    }
    if (limits_[cacheClass]) limitInk(px, limits_[cacheClass]);
  }

  // Nothing to do for pixels of a cache class.
  bool idleFor(uint32_t cacheClass) const { return !tone_[0] && !halve_ && !limits_[cacheClass]; }

 private:
  const uint8_t* tone_[4];
  bool halve_;
  int32_t limits_[4];
};

void postProcessRun(const TransferContext& ctx, int32_t count, uint8_t* cmyk, const uint8_t* tags) {
  const PostProcess post(ctx, allLimitsSet(ctx));
  for (ptrdiff_t i = 0; i < count; ++i) post(cmyk + 4 * i, cacheClassOf(objectType(tags, i)));
}

// X, Y, Z bytes (value x 100) to sRGB bytes with the driver's own constants;
// values outside the sRGB gamut clamp to 0 or 255.
void xyzToSrgb(uint8_t* px) {
  static constexpr float matrix[3][3] = {
      {3.241f, -1.5374f, -0.4986f}, {-0.9692f, 1.876f, 0.0416f}, {0.0556f, -0.204f, 1.057f}};
  const float xyz[3] = {px[0] * 0.01f, px[1] * 0.01f, px[2] * 0.01f};
  for (int c = 0; c < 3; ++c) {
    const float u = matrix[c][0] * xyz[0] + matrix[c][1] * xyz[1] + matrix[c][2] * xyz[2];
    const double encoded = u <= 0.00304f ? 12.92 * u : 1.055 * std::pow(double(u), 1 / 2.4) - 0.055;
    px[c] = static_cast<uint8_t>(std::clamp(encoded * 255, 0.0, 255.0));
  }
}

// R, G, B straight to C, M, Y, K, bypassing the links.
void directConversion(const uint8_t* rgb, uint8_t* out) {
  const int k = std::min({255 - rgb[0], 255 - rgb[1], 255 - rgb[2]}) / 2;
  const uint8_t cmyk[4] = {uint8_t(255 - k - rgb[0]), uint8_t(255 - k - rgb[1]), uint8_t(255 - k - rgb[2]), uint8_t(k)};
  std::memcpy(out, cmyk, 4);
}

// Grey to black is for lut8 links of three inputs: a neutral CMYK pixel (a
// rich black, or black alone) is no grey to be replaced by black.
bool greyToBlackOn(const TransferContext& ctx, const DLink& link) {
  return ctx.greyToBlack && isLut8(link) && link.inChannels == 3;
}

struct Run {
  const TransferContext& ctx;
  DLink* links[4];  // by cache class (default, type 2, type 3; none for the empty class)
  bool xyzInput;
  bool inkLimited;
};

// Links of types 2 and 3 stand in for the default link only when the default
// link's transfer can run them (same precision and input count); otherwise
// the default link serves their pixels too.
DLink* standIn(DLink* candidate, DLink& link) {
  return isConvertible(candidate) && isLut8(*candidate) == isLut8(link) && candidate->inChannels == link.inChannels
             ? candidate
             : &link;
}

// A link's converter on pixels of bytes, through the link's tables: the
// same values as its convert function on the bytes (b x 257 in lut16),
// reduced to bytes, in any vector form.
template <bool Wide, int Inputs, VectorForm Form>
class ByteConverter {
 public:
  ByteConverter() = default;
  explicit ByteConverter(const DLink& link)
      : grid_(static_cast<const GridEntry<Wide>*>(link.grid)), tables_(&tablesOf(link)) {
    const auto* out = tables_->out;
    direct_ = !out[0] && !out[1] && !out[2] && !out[3];
  }

  // The four output bytes, C lowest (as they lie in memory).
  uint32_t operator()(const uint8_t* px) const {
    const Interpolated<Wide> result = interpolated(px);
    if (direct_) {
      if constexpr (Wide)
        return packedHighBytes(result);
      else
        return packedBytes(result);
    }
    // Bytes gathered in a register: stored one by one and read back as a
    // word, they would stall the store buffer.
    uint32_t packed = 0;
#pragma GCC unroll 4
    for (int k = 0; k < kOutputs; ++k) {
      const uint32_t value = result[k];
      const uint8_t* table = tables_->out[k];
      const uint32_t byte = table ? table[value] : (Wide ? value >> 8 : value);
      packed |= byte << (8 * k);
    }
    return packed;
  }

 private:
  Interpolated<Wide> interpolated(const uint8_t* px) const {
    const auto& in = tables_->in;
#ifdef TINCAL_AVX2_FORM
    if constexpr (Wide && Form == VectorForm::Avx2) {
      if constexpr (Inputs == 4)
        return avx2::interpolate4(grid_, in[0][px[0]], in[1][px[1]], in[2][px[2]], in[3][px[3]]);
      else
        return avx2::interpolate3(grid_, in[0][px[0]], in[1][px[1]], in[2][px[2]]);
    }
#endif
    if constexpr (Inputs == 4)
      return interpolate4<Wide>(grid_, in[0][px[0]], in[1][px[1]], in[2][px[2]], in[3][px[3]]);
    else
      return interpolate3<Wide>(grid_, in[0][px[0]], in[1][px[1]], in[2][px[2]]);
  }

  const GridEntry<Wide>* grid_ = nullptr;
  const LinkTables* tables_ = nullptr;
  bool direct_ = false;  // no output tables: the values (lut8) or their high bytes (lut16) are written
};

template <int Inputs>
uint32_t pixelKey(const uint8_t* in) {
  uint32_t key = 0;
#pragma GCC unroll 4
  for (int c = Inputs - 1; c >= 0; --c) key = key << 8 | in[c];
  return key;
}

template <int Inputs>
constexpr uint32_t kWhiteKey = Inputs == 4 ? 0 : 0xFFFFFF;

// A link's one-pixel cache while a run is converted.
struct Cached {
  bool valid = false;
  uint32_t key = 0;
  uint32_t value = 0;
  ptrdiff_t at = 0;  // the pixel it was stored for
};

// Pixels `last` down to `first` of one object type with nothing after the
// link: white, the cache and the converter only, the cache kept in registers.
template <bool Wide, int Inputs, VectorForm Form>
void plainSegment(ByteConverter<Wide, Inputs, Form> convert, Cached& cache, ptrdiff_t first, ptrdiff_t last,
                  const uint8_t* src, uint8_t* dst) {
  // Copies of the converter and the cache, which no byte written to the
  // output can alias: they stay in registers.
  Cached local = cache;
  for (ptrdiff_t i = last; i >= first; --i) {
    const uint8_t* in = src + i * Inputs;
    uint8_t* out = dst + i * kOutputs;
    const uint32_t key = pixelKey<Inputs>(in);
    if (key == kWhiteKey<Inputs>) {
      std::memset(out, 0, kOutputs);
      continue;
    }
    if (!local.valid || key != local.key) {
      // The whole input pixel is read before the output, which may overlap it, is written.
      uint8_t px[4];
      std::memcpy(px, in, Inputs);
      local.value = convert(px);
      local.key = key;
      local.valid = true;
      local.at = i;
    }
    std::memcpy(out, &local.value, 4);
  }
  cache = local;
}

// An untagged run through the default link with nothing after the link.
template <bool Wide, int Inputs, VectorForm Form>
void plainRun(DLink& link, int32_t count, const uint8_t* src, uint8_t* dst) {
  Cached cache;
  plainSegment(ByteConverter<Wide, Inputs, Form>(link), cache, 0, ptrdiff_t(count) - 1, src, dst);
  if (cache.valid) {
    link.cacheClass = kCacheDefault;
    link.cacheKey = cache.key;
    link.cacheValue = cache.value;
  }
}

// Pixels `last` down to `first` of one object type (of one cache class) in
// the general way: grey to black, the link, then the post-processing.
template <bool Wide, int Inputs, VectorForm Form>
void generalSegment(ByteConverter<Wide, Inputs, Form> convert, const PostProcess& post, uint32_t cacheClass,
                    bool xyzInput, bool greyToBlack, Cached& cache, ptrdiff_t first, ptrdiff_t last, const uint8_t* src,
                    uint8_t* dst) {
  for (ptrdiff_t i = last; i >= first; --i) {
    const uint8_t* in = src + i * Inputs;
    uint8_t* out = dst + i * kOutputs;
    const uint32_t key = pixelKey<Inputs>(in);
    if (key == kWhiteKey<Inputs>) {
      std::memset(out, 0, kOutputs);
      continue;
    }
    if (cache.valid && cache.key == key) {
      std::memcpy(out, &cache.value, 4);
      continue;
    }
    uint8_t px[4];
    std::memcpy(px, in, Inputs);
    if (xyzInput) xyzToSrgb(px);
    uint8_t result[4];
    if (greyToBlack && px[0] == px[1] && px[1] == px[2]) {
      const uint8_t black[4] = {0, 0, 0, uint8_t(255 - px[0])};
      std::memcpy(result, black, 4);
    } else {
      const uint32_t converted = convert(px);
      std::memcpy(result, &converted, 4);
    }
    post(result, cacheClass);
    std::memcpy(out, result, 4);
    cache.valid = true;
    cache.key = key;
    std::memcpy(&cache.value, result, 4);
    cache.at = i;
  }
}

// A run in segments of pixels with the same tag (the whole run when
// untagged): a driver tags whole runs alike, so each segment takes the
// loop its object type needs.
template <bool Wide, int Inputs, VectorForm Form>
void transferRun(const Run& run, int32_t count, const uint8_t* src, uint8_t* dst, const uint8_t* tags) {
  ByteConverter<Wide, Inputs, Form> converters[4];
  for (uint32_t c = kCacheDefault; c <= kCacheType3; ++c)
    converters[c] = ByteConverter<Wide, Inputs, Form>(*run.links[c]);
  const PostProcess post(run.ctx, run.inkLimited);
  const bool xyzInput = run.xyzInput && !tags;
  // Grey to black applies to untagged pixels and object types 2 and 3.
  const bool greyToBlackRun = greyToBlackOn(run.ctx, *run.links[kCacheDefault]);
  // The links' caches, kept here during the run (by cache class) and
  // handed to the links at its end.
  Cached cache[4];

  for (ptrdiff_t last = ptrdiff_t(count) - 1; last >= 0;) {
    ptrdiff_t first = 0;
    if (tags) {
      first = last;
      while (first > 0 && tags[first - 1] == tags[last]) --first;
    }
    if (tags && (tags[last] & KOLR_TAG_MODE_MASK) == KOLR_TAG_DIRECT) {
      for (ptrdiff_t i = last; i >= first; --i) directConversion(src + i * Inputs, dst + i * kOutputs);
    } else {
      const int type = objectType(tags, last);
      const uint32_t cacheClass = cacheClassOf(type);
      const bool greyToBlack = greyToBlackRun && (!tags || type == 2 || type == 3);
      if (!xyzInput && !greyToBlack && post.idleFor(cacheClass))
        plainSegment(converters[cacheClass], cache[cacheClass], first, last, src, dst);
      else
        generalSegment(converters[cacheClass], post, cacheClass, xyzInput, greyToBlack, cache[cacheClass], first, last,
                       src, dst);
    }
    last = first - 1;
  }

  // Each link keeps the pixel it converted last (object links may be one
  // link): the classes are handed over from the earliest stored to the last.
  uint32_t order[3] = {kCacheDefault, kCacheType2, kCacheType3};
  std::sort(order, order + 3, [&](uint32_t a, uint32_t b) { return cache[a].at > cache[b].at; });
  for (uint32_t c : order) {
    if (!cache[c].valid) continue;
    DLink& link = *run.links[c];
    link.cacheClass = c;
    link.cacheKey = cache[c].key;
    link.cacheValue = cache[c].value;
  }
}

// Whether a run needs nothing but the default link: no tags, device input,
// no grey to black, tone curves, halving or ink limit.
bool isPlain(const Run& run, const DLink& link, const uint8_t* tags) {
  return !tags && !run.xyzInput && !greyToBlackOn(run.ctx, link) &&
         PostProcess(run.ctx, run.inkLimited).idleFor(kCacheDefault);
}

template <bool Wide, int Inputs, VectorForm Form>
void runInForm(const Run& run, int32_t count, const uint8_t* src, uint8_t* dst, const uint8_t* tags) {
  if (isPlain(run, *run.links[kCacheDefault], tags))
    plainRun<Wide, Inputs, Form>(*run.links[kCacheDefault], count, src, dst);
  else
    transferRun<Wide, Inputs, Form>(run, count, src, dst, tags);
}

#ifdef TINCAL_AVX2_FORM
// The whole run compiled for AVX2: everything it calls inlined, so that
// the portable arithmetic takes AVX2 instructions too.
template <bool Wide, int Inputs>
__attribute__((target("avx2"), flatten)) void runInAvx2(const Run& run, int32_t count, const uint8_t* src, uint8_t* dst,
                                                        const uint8_t* tags) {
  runInForm<Wide, Inputs, VectorForm::Avx2>(run, count, src, dst, tags);
}
#endif

template <bool Wide, int Inputs>
void runThrough(const Run& run, int32_t count, const uint8_t* src, uint8_t* dst, const uint8_t* tags) {
#ifdef TINCAL_AVX2_FORM
  if (vectorForm() == VectorForm::Avx2) return runInAvx2<Wide, Inputs>(run, count, src, dst, tags);
#endif
  runInForm<Wide, Inputs, VectorForm::Portable>(run, count, src, dst, tags);
}

int32_t transfer(const TransferContext& ctx, int32_t inputMode, int32_t count, uint8_t* src, uint8_t* dst,
                 const uint8_t* tags) {
  DLink& link = *ctx.link;
  if (link.inChannels == 4 && (ctx.cmykPassThrough & 0xFF)) {
    if (count > 0) {
      postProcessRun(ctx, count, src, tags);
      std::memmove(dst, src, size_t(count) * 4);
    }
    return static_cast<int32_t>(int64_t(count) * 4);
  }
  if (!isConvertible(&link)) return 0;

  const bool wide = !isLut8(link);
  // The 8-bit transfer limits ink by the pixel's own nonzero limit; the
  // 16-bit one only when all three limits are set.
  const bool inkLimited = wide ? allLimitsSet(ctx) : (ctx.inkLimit || ctx.inkLimit2 || ctx.inkLimit3);
  Run run{ctx,
          {nullptr, &link, standIn(ctx.link2, link), standIn(ctx.link3, link)},
          inputMode == KOLR_INPUT_XYZ,
          inkLimited};
  for (DLink* l : run.links) {
    if (l) l->cacheClass = kCacheEmpty;
  }

  if (link.inChannels == 4)
    wide ? runThrough<true, 4>(run, count, src, dst, tags) : runThrough<false, 4>(run, count, src, dst, tags);
  else
    wide ? runThrough<true, 3>(run, count, src, dst, tags) : runThrough<false, 3>(run, count, src, dst, tags);
  return count;
}

}  // namespace
}  // namespace tincal

extern "C" KOLR_API int32_t KOLR_CALL kolr_ColorTransferProc(const TransferContext* context, int32_t inputMode,
                                                             int32_t count, uint8_t* src, uint8_t* dst,
                                                             const uint8_t* tags) {
  if (!context || !context->link) return 0;
  return guard::Guarded([&] { return tincal::transfer(*context, inputMode, count, src, dst, tags); },
                        [] { return int32_t{0}; });
}

extern "C" KOLR_API int32_t KOLR_CALL CMYKtoCMYK_byObject(const TransferContext* context, int32_t count, uint8_t* cmyk,
                                                          const uint8_t* tags) {
  if (!context) return 0;
  return guard::Guarded(
      [&] {
        tincal::postProcessRun(*context, count, cmyk, tags);
        return count;
      },
      [] { return int32_t{0}; });
}
