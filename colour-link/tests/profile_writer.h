// Hand-written device-link profiles, byte by byte, for the shapes and damages
// LittleCMS will not write.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tincal::test {

using Bytes = std::vector<uint8_t>;

// The A2B0 tag of a link: an mft1 (lut8) or mft2 (lut16) table.
struct LutSpec {
  bool lut8 = true;
  int inputs = 3;
  int outputs = 4;
  int gridPoints = 17;
  int inEntries = 256;   // lut16 only
  int outEntries = 256;  // lut16 only
  // Entry i of channel c's input or output table; identity ramps when empty.
  std::function<uint16_t(int c, int i)> inCurve;
  std::function<uint16_t(int c, int i)> outCurve;
  // Output k at grid node index n (last input fastest); a smooth ramp when empty.
  std::function<uint16_t(uint64_t n, int k)> grid;
};

Bytes lutTag(const LutSpec& spec);

// A whole profile: header with device class and colour spaces, then a tag
// table holding the given tags in order.
Bytes profile(const std::string& deviceClass, const std::string& inSpace, const std::string& outSpace,
              const std::vector<std::pair<std::string, Bytes>>& tags);

inline Bytes rgbToCmykLink(const LutSpec& spec = {}) {
  return profile("link", spec.inputs == 4 ? "CMYK" : "RGB ", "CMYK", {{"A2B0", lutTag(spec)}});
}

void writeFile(const std::filesystem::path& path, const Bytes& bytes);

// A temporary folder, removed with its contents at the end of the scope.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace tincal::test
