/*
 * Serialises device-link profiles byte by byte, writing every number big-endian through put16 and
 * put32. lutTag turns a LutSpec into an mft1 or mft2 table, and profile wraps already-built tags
 * in a 128-byte header and a tag table. writeFile stores the result, and TempDir supplies a
 * scratch folder that is removed when the object is destroyed.
 */
#include "profile_writer.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace tincal::test {
namespace {

void put16(Bytes& b, uint16_t v) {
  b.push_back(uint8_t(v >> 8));
  b.push_back(uint8_t(v));
}

void put32(Bytes& b, uint32_t v) {
  put16(b, uint16_t(v >> 16));
  put16(b, uint16_t(v));
}

void putSignature(Bytes& b, const std::string& s) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(s.at(i)));
}

// A lut8 entry is the index itself. A lut16 ramp is scaled so that the last entry reaches 65535:
// with 2 entries it gives 0 and 65535, so entries must be at least 2.
uint16_t ramp(int i, int entries, bool lut8) {
  return lut8 ? uint16_t(i) : uint16_t(uint64_t(i) * 65535 / (entries - 1));
}

void putValue(Bytes& b, uint16_t v, bool lut8) {
  if (lut8)
    b.push_back(uint8_t(v));
  else
    put16(b, v);
}

// Channel tables are written one after another, channel 0 first. A non-empty f replaces the
// identity ramp for every entry.
void putCurves(Bytes& b, const LutSpec& s, int channels, int entries, const std::function<uint16_t(int, int)>& f) {
  for (int c = 0; c < channels; ++c)
    for (int i = 0; i < entries; ++i) putValue(b, f ? f(c, i) : ramp(i, entries, s.lut8), s.lut8);
}

}  // namespace

Bytes lutTag(const LutSpec& s) {
  Bytes b;
  putSignature(b, s.lut8 ? "mft1" : "mft2");
  put32(b, 0);
  b.push_back(uint8_t(s.inputs));
  b.push_back(uint8_t(s.outputs));
  b.push_back(uint8_t(s.gridPoints));
  b.push_back(0);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) put32(b, r == c ? 0x10000 : 0);  // identity matrix
  // Tables of an mft1 always have 256 entries and carry no count fields, so inEntries and
  // outEntries matter only for lut16.
  const int inEntries = s.lut8 ? 256 : s.inEntries;
  const int outEntries = s.lut8 ? 256 : s.outEntries;
  if (!s.lut8) {
    put16(b, uint16_t(inEntries));
    put16(b, uint16_t(outEntries));
  }
  putCurves(b, s, s.inputs, inEntries, s.inCurve);
  // The grid has gridPoints to the power inputs nodes, for example 17^3 = 4913, and each node
  // holds outputs values.
  const uint64_t nodes = uint64_t(std::pow(double(s.gridPoints), s.inputs));
  const uint16_t top = s.lut8 ? 255 : 65535;
  // The default grid is (n*7 + k*1013) modulo (top+1), which keeps every value within 0..top for
  // both precisions.
  for (uint64_t n = 0; n < nodes; ++n)
    for (int k = 0; k < s.outputs; ++k)
      putValue(b, s.grid ? s.grid(n, k) : uint16_t((n * 7 + k * 1013) % (top + 1u)), s.lut8);
  putCurves(b, s, s.outputs, outEntries, s.outCurve);
  return b;
}

Bytes profile(const std::string& deviceClass, const std::string& inSpace, const std::string& outSpace,
              const std::vector<std::pair<std::string, Bytes>>& tags) {
  // The header starts as 128 zero bytes. The class and space signatures go to offsets 12, 16 and
  // 20, and the size is filled in last.
  Bytes b(128, 0);
  Bytes head;
  putSignature(head, deviceClass);
  putSignature(head, inSpace);
  putSignature(head, outSpace);
  std::copy(head.begin(), head.end(), b.begin() + 12);
  b[36] = 'a', b[37] = 'c', b[38] = 's', b[39] = 'p';
  put32(b, uint32_t(tags.size()));
  // Each tag-table entry takes 12 bytes after the 4-byte count, so tag data starts at 132 +
  // 12*count, which is 144 for a single tag.
  uint32_t offset = uint32_t(132 + 12 * tags.size());
  for (const auto& [sig, data] : tags) {
    putSignature(b, sig);
    put32(b, offset);
    put32(b, uint32_t(data.size()));
    offset += uint32_t(data.size());
  }
  for (const auto& tag : tags) b.insert(b.end(), tag.second.begin(), tag.second.end());
  const uint32_t size = uint32_t(b.size());
  // The size can be written only now, after every tag has been appended; it is stored big-endian
  // in bytes 0 to 3.
  for (int i = 0; i < 4; ++i) b[i] = uint8_t(size >> (24 - 8 * i));
  return b;
}

void writeFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // The stream state is checked after the write, so a failure to open or to write both throw.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tincal-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in the buffer itself, which is why path_ is taken from pattern
  // afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload reports failures into ignored instead of throwing.
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace tincal::test
