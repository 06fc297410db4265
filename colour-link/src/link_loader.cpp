// Loads the A2B0 tag of an ICC device-link profile into a caller-owned DLink.
//
// Only what the transfer needs is read: the header's class and colour spaces,
// the tag table and the A2B0 lut8/lut16 tag. Every read is checked against the
// file's size and every count against the shapes the transfer can convert,
// so a damaged or foreign profile is refused with a status instead of being
// read out of bounds. The link is filled in a local copy and handed to the
// caller only on success: a refused profile leaves the link untouched.

#include "tincal/tincal.h"

#include <guard/guard.h>

#include "converters.h"
#include "interpolation.h"
#include "link_tables.h"

#include <sys/stat.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

// The driver shares DLink by pointer: its field order is fixed, and so are
// its offsets in the 32-bit build. The 64-bit offsets are those the header
// documents.
#define TINCAL_CHECK_OFFSET(field, at32, at64) \
  static_assert(offsetof(DLink, field) == (sizeof(void*) == 4 ? (at32) : (at64)))
TINCAL_CHECK_OFFSET(flags, 0, 0);
TINCAL_CHECK_OFFSET(inCurveLength, 4, 4);
TINCAL_CHECK_OFFSET(inCurve, 12, 16);
TINCAL_CHECK_OFFSET(outCurveLength, 28, 48);
TINCAL_CHECK_OFFSET(outCurve, 36, 56);
TINCAL_CHECK_OFFSET(gridPoints, 53, 89);
TINCAL_CHECK_OFFSET(grid, 56, 96);
TINCAL_CHECK_OFFSET(gridStride, 60, 104);
TINCAL_CHECK_OFFSET(matrix, 72, 120);
TINCAL_CHECK_OFFSET(inSpace, 144, 192);
TINCAL_CHECK_OFFSET(inChannels, 148, 196);
TINCAL_CHECK_OFFSET(outSpace, 152, 200);
TINCAL_CHECK_OFFSET(outChannels, 156, 204);
TINCAL_CHECK_OFFSET(convert, 160, 208);
TINCAL_CHECK_OFFSET(cacheKey, 164, 216);
TINCAL_CHECK_OFFSET(cacheValue, 168, 220);
TINCAL_CHECK_OFFSET(cacheClass, 172, 224);
static_assert(sizeof(DLink) == (sizeof(void*) == 4 ? 176 : 232));
#undef TINCAL_CHECK_OFFSET

namespace tincal {
namespace {

constexpr uint32_t signature(const char (&s)[5]) {
  return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 | uint8_t(s[3]);
}

uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

uint16_t be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

uint32_t channelsOf(uint32_t space) {
  switch (space) {
    case signature("GRAY"):
      return 1;
    case signature("RGB "):
    case signature("CMY "):
    case signature("Lab "):
    case signature("Luv "):
    case signature("XYZ "):
    case signature("YCbr"):
    case signature("Yxy "):
      return 3;
    case signature("CMYK"):
      return 4;
    default:
      return 0;
  }
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// A profile file read in bounded, sequential pieces.
class ProfileFile {
 public:
  explicit ProfileFile(const char* path) : file_(std::fopen(path, "rb")) {
    struct stat info;
    if (file_ && fstat(fileno(file_.get()), &info) == 0 && S_ISREG(info.st_mode))
      size_ = static_cast<uint64_t>(info.st_size);
    else
      file_.reset();
  }
  explicit operator bool() const { return file_ != nullptr; }

  bool seek(uint64_t offset) {
    if (offset > size_ || std::fseek(file_.get(), static_cast<long>(offset), SEEK_SET) != 0) return false;
    position_ = offset;
    return true;
  }
  bool read(void* dst, uint64_t n) {
    if (n > size_ - position_ || std::fread(dst, 1, n, file_.get()) != n) return false;
    position_ += n;
    return true;
  }
  bool skip(uint64_t n) { return n <= size_ - position_ && seek(position_ + n); }

 private:
  std::unique_ptr<std::FILE, FileCloser> file_;
  uint64_t size_ = 0;
  uint64_t position_ = 0;
};

enum class Precision { Lut8, Lut16 };

struct LutShape {
  Precision precision;
  uint32_t inputs;
  uint32_t outputs;
  uint32_t gridPoints;
  uint32_t inEntries;  // lut16 table entry counts (256 for lut8)
  uint32_t outEntries;
};

// Reads one table of `entries` values into a new allocation, host order.
template <typename T>
uint16_t readTable(ProfileFile& file, uint64_t entries, T*& table) {
  table = static_cast<T*>(std::malloc(entries * sizeof(T)));
  if (!table) return KOLR_NO_MEMORY;
  if (!file.read(table, entries * sizeof(T))) return KOLR_DAMAGED;
  if constexpr (sizeof(T) == 2) {
    for (uint64_t i = 0; i < entries; ++i) {
      const auto* bytes = reinterpret_cast<const uint8_t*>(&table[i]);
      table[i] = be16(bytes);
    }
  }
  return KOLR_LINK_LOADED;
}

template <typename T>
bool isIdentity(const T* table, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    if constexpr (sizeof(T) == 1) {
      if (table[i] != i) return false;
    } else {
      const int64_t ideal = int64_t(i) * 65535 / (n - 1);
      if (table[i] > ideal + 3 || table[i] < ideal - 3) return false;
    }
  }
  return true;
}

// Reads one curve per channel; identities are dropped, the rest kept.
template <typename T>
uint16_t readCurves(ProfileFile& file, uint32_t channels, uint32_t entries, void** slots, uint16_t* lengths,
                    uint32_t keptFlag, uint32_t& flags) {
  for (uint32_t c = 0; c < channels; ++c) {
    T* table = nullptr;
    if (const uint16_t status = readTable(file, entries, table); status != KOLR_LINK_LOADED) {
      std::free(table);
      return status;
    }
    if (isIdentity(table, entries)) {
      std::free(table);
      continue;
    }
    slots[c] = table;
    lengths[c] = static_cast<uint16_t>(entries);
    flags |= keptFlag;
  }
  return KOLR_LINK_LOADED;
}

template <typename T>
uint16_t readLutTables(ProfileFile& file, const LutShape& shape, DLink& link) {
  constexpr bool lut8 = sizeof(T) == 1;
  // Tables of two entries or fewer are skipped unread in a lut16 tag.
  if (lut8 || shape.inEntries > 2) {
    if (auto s = readCurves<T>(file, shape.inputs, shape.inEntries, link.inCurve, link.inCurveLength,
                               KOLR_FLAG_IN_CURVES, link.flags);
        s != KOLR_LINK_LOADED)
      return s;
  } else if (!file.skip(uint64_t(shape.inputs) * shape.inEntries * 2)) {
    return KOLR_DAMAGED;
  }

  if (!lut8 && shape.gridPoints == 33) return KOLR_LINK_GRID33;
  if (!lut8 && shape.gridPoints == 48) return KOLR_LINK_GRID48;

  uint64_t nodes = 1;
  for (uint32_t i = 0; i < shape.inputs; ++i) nodes *= shape.gridPoints;
  T* grid = nullptr;
  const uint16_t gridStatus = readTable(file, nodes * shape.outputs, grid);
  link.grid = grid;
  if (gridStatus != KOLR_LINK_LOADED) return gridStatus;
  link.gridPoints = static_cast<uint8_t>(shape.gridPoints);
  link.gridStride[0] = static_cast<uint16_t>(shape.outputs);
  for (uint32_t k = 1; k < shape.inputs; ++k)
    link.gridStride[k] = static_cast<uint16_t>(link.gridStride[k - 1] * shape.gridPoints);

  if (lut8 || shape.outEntries > 2) {
    if (auto s = readCurves<T>(file, shape.outputs, shape.outEntries, link.outCurve, link.outCurveLength,
                               KOLR_FLAG_OUT_CURVES, link.flags);
        s != KOLR_LINK_LOADED)
      return s;
  }
  if (lut8) link.flags |= KOLR_FLAG_LUT8;
  return KOLR_LINK_LOADED;
}

// Reads the lut8 or lut16 tag at offset. The header's channel counts must
// match the tag, and the tag must have a shape the transfer converts.
uint16_t readLut(ProfileFile& file, uint64_t offset, uint32_t inChannels, uint32_t outChannels, DLink& link) {
  uint8_t head[52];
  if (!file.seek(offset) || !file.read(head, 4)) return KOLR_DAMAGED;
  const uint32_t type = be32(head);
  if (type != signature("mft1") && type != signature("mft2")) return KOLR_UNSUPPORTED;
  const bool lut8 = type == signature("mft1");
  if (!file.read(head + 4, lut8 ? 44 : 48)) return KOLR_DAMAGED;

  // Bytes 4-7 reserved, 8 inputs, 9 outputs, 10 grid points, 11 pad,
  // 12-47 the 3x3 matrix (not used), then lut16's two entry counts.
  LutShape shape{lut8 ? Precision::Lut8 : Precision::Lut16,
                 head[8],
                 head[9],
                 head[10],
                 lut8 ? 256u : be16(head + 48),
                 lut8 ? 256u : be16(head + 50)};
  const bool gridSupported =
      shape.gridPoints == kGridPoints || (!lut8 && (shape.gridPoints == 33 || shape.gridPoints == 48));
  if ((shape.inputs != 3 && shape.inputs != 4) || shape.outputs != kOutputs || !gridSupported ||
      shape.inputs != inChannels || shape.outputs != outChannels)
    return KOLR_UNSUPPORTED;

  return lut8 ? readLutTables<uint8_t>(file, shape, link) : readLutTables<uint16_t>(file, shape, link);
}

void freeTables(DLink& link) {
  for (int c = 0; c < 4; ++c) {
    std::free(link.inCurve[c]);
    std::free(link.outCurve[c]);
  }
  std::free(link.grid);
}

// Finds the first A2B0 entry of the tag table; 0 when there is none.
uint16_t findA2B0(ProfileFile& file, uint64_t& offset) {
  uint8_t count[4];
  if (!file.seek(128) || !file.read(count, 4)) return KOLR_DAMAGED;
  for (uint32_t i = 0, n = be32(count); i < n; ++i) {
    uint8_t entry[12];
    if (!file.read(entry, sizeof entry)) return KOLR_DAMAGED;
    if (be32(entry) == signature("A2B0")) {
      offset = be32(entry + 4);
      return KOLR_LINK_LOADED;
    }
  }
  return KOLR_NO_A2B0;
}

uint16_t load(DLink& link, const char* path) {
  if (!path || !*path) return KOLR_CANNOT_OPEN;
  ProfileFile file(path);
  if (!file) return KOLR_CANNOT_OPEN;

  uint8_t header[128];
  if (!file.read(header, sizeof header)) return KOLR_DAMAGED;
  if (be32(header + 12) != signature("link")) return KOLR_NOT_DEVICE_LINK;
  uint64_t offset = 0;
  if (const uint16_t status = findA2B0(file, offset); status != KOLR_LINK_LOADED) return status;

  DLink loaded{};
  std::memcpy(loaded.matrix, link.matrix, sizeof loaded.matrix);  // never read, left as it was
  loaded.inSpace = be32(header + 16);
  loaded.outSpace = be32(header + 20);
  loaded.inChannels = channelsOf(loaded.inSpace);
  loaded.outChannels = channelsOf(loaded.outSpace);

  uint16_t status = readLut(file, offset, loaded.inChannels, loaded.outChannels, loaded);
  if (status == KOLR_LINK_LOADED) status = attachTables(loaded);
  if (status != KOLR_LINK_LOADED && status != KOLR_LINK_GRID33 && status != KOLR_LINK_GRID48) {
    freeTables(loaded);
    return status;
  }
  loaded.convert = converterFor(converterKey(loaded));
  // Seeded with the white pixel's key, which is answered before the cache.
  loaded.cacheKey = loaded.inChannels == 4 ? 0 : 0xFFFFFF;
  loaded.cacheValue = 0;
  link = loaded;
  return status;
}

}  // namespace
}  // namespace tincal

// A failure inside is reported as a failed allocation, the one failure a
// C++ call here could meet.
extern "C" KOLR_API uint16_t KOLR_CALL kolr_CreateInstantFromDLink(DLink* link, const char* path) {
  if (!link) return KOLR_CANNOT_OPEN;
  return guard::Guarded([&] { return tincal::load(*link, path); }, [] { return uint16_t{KOLR_NO_MEMORY}; });
}

extern "C" KOLR_API uint16_t KOLR_CALL kolr_DLinkDestroy(DLink* link) {
  return guard::Guarded(
      [&] {
        if (link) {
          tincal::freeTables(*link);
          std::memset(link, 0, sizeof *link);
        }
        return uint16_t{0};
      },
      [] { return uint16_t{0}; });
}
