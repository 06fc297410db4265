// Colour matching through a 33x33x33 table with trilinear interpolation.
//
// Colour byte order: the scanner sends colour pixels as R, G, B (raw bands and
// JPEG alike), and the page bitmap stores B, G, R. A table is indexed by the
// scanner's bytes in wire order and each entry holds the output bytes in
// bitmap order, so a table is what turns R, G, B into B, G, R; with an
// identity table red would come out blue.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace pellam {

class PVardecm {
 public:
  static constexpr int kNodes = 33;
  static constexpr size_t kGridBytes = size_t{kNodes} * kNodes * kNodes * 3;
  // A table file holds a 14-byte head and the grid (105 kB) at an offset of
  // its own: a larger file than this is not read.
  static constexpr size_t kMaxTableFileBytes = size_t{1} << 20;

  PVardecm();
  virtual ~PVardecm() = default;

  // Weights of the 8 corners for every fraction triple of the 8 cell-size cases.
  void InitWeights();
  // Reads the whole file (a Windows path; empty names no table); refuses
  // anything but a regular file, a file whose length field differs from its
  // length or whose grid does not lie wholly inside it.
  bool LoadLut(const std::wstring& path);
  bool LoadLut(std::vector<uint8_t> contents);
  // Component 0 of the interpolated entry goes to byte 2, component 2 to byte 0.
  bool ConvertPixels(uint8_t* pixels, size_t count) const;
  void ConvertPixel(uint8_t* pixel) const;
  // The same followed by the exchange of bytes 0 and 2, so that byte j holds
  // component j; rows are shared among a few threads.
  bool MatchPixels(uint8_t* pixels, size_t count) const;
  // The ways to match on one thread, all giving the same bytes: portable
  // code, a pixel at a time through byte shuffles (SSSE3), eight at a time
  // through 256-bit vectors (AVX2), sixteen at a time with the table's
  // entries gathered into 512-bit vectors (AVX-512 with VBMI and VNNI).
  enum class Path { kPortable, kSsse3, kAvx2, kAvx512 };
  // Whether this processor has what `path` needs.
  static bool Supports(Path path);
  // The same on the calling thread alone, the fastest way the processor has.
  void MatchRun(uint8_t* pixels, size_t count) const;
  void MatchRun(Path path, uint8_t* pixels, size_t count) const;

 private:
  template <bool Exchanged>
  void Convert(uint8_t* pixel) const;
  void MatchRunShuffled(uint8_t* pixels, size_t count) const;
  void MatchRunWide(uint8_t* pixels, size_t count) const;
  void MatchRunGathered(uint8_t* pixels, size_t count) const;
  void MakeCellCorners();

  std::vector<uint16_t> weights_;  // 18 x 18 x 18 steps x 8 corners; each at most 1024
  std::vector<uint8_t> file_;
  const uint8_t* grid_ = nullptr;
  std::vector<uint64_t> packed_;  // the grid's entries, components in 21-bit lanes
  std::vector<uint8_t> entries_;  // the grid's bytes, with room to read 16 bytes from any entry
  // For the AVX-512 path, where the processor has it: each cell's 8 corner
  // entries component by component (24 bytes a cell, 32 x 32 x 32 cells),
  // and each weight entry's 8 weights' low 7 bits, then the rest (16 bytes).
  std::vector<uint8_t> cellCorners_;
  std::vector<uint8_t> weightBytes_;
};

// Matches a page while it is still arriving: the bytes stored so far are
// handed out in bands to a few helper threads, so that matching keeps pace
// with the decoder instead of following it.
class BandMatcher {
 public:
  // `busyElsewhere`: the processors that the caller's other threads keep
  // busy meanwhile (the decoder, an encoder); the helpers take the rest, at
  // least one. From a helper thread, `matched` learns how many bytes from the
  // start are matched whenever that grows, and `band` gets each band [from,
  // to) once it is matched, in any order; either may be empty.
  BandMatcher(const PVardecm& lut, uint8_t* pixels, size_t busyElsewhere,
              std::function<void(size_t length)> matched = {}, std::function<void(size_t from, size_t to)> band = {});
  BandMatcher(const BandMatcher&) = delete;
  BandMatcher& operator=(const BandMatcher&) = delete;
  ~BandMatcher();

  // The first `length` bytes (whole pixels) are final.
  void Stored(size_t length);
  // Matches what is left up to `length` and waits for the helpers.
  void Finish(size_t length);
  // A helper failed or could not start: some bands may be left unmatched.
  bool Failed() const { return failed_; }

 private:
  void Hand(size_t length);
  void Work();

  static constexpr size_t kBandBytes = size_t{3} << 18;
  const PVardecm& lut_;
  uint8_t* pixels_;
  size_t handed_ = 0;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::pair<size_t, size_t>> bands_;
  std::map<size_t, size_t> done_;  // matched bands beyond the matched start
  size_t matchedTo_ = 0;
  std::function<void(size_t length)> matched_;
  std::function<void(size_t from, size_t to)> band_;
  bool finished_ = false;
  std::atomic<bool> failed_{false};
  std::vector<std::thread> helpers_;
};

// A table file in the layout the engine reads: a 14-byte head with the file's
// length at offset 2 and the grid's offset at 10, then the grid, whose entry
// for nodes (g0, g1, g2) is entry(g0, g1, g2) given node values 8n (255 for 32).
template <typename Entry>
std::vector<uint8_t> BuildLutFile(Entry entry) {
  std::vector<uint8_t> file(14 + PVardecm::kGridBytes, 0);
  const auto length = static_cast<uint32_t>(file.size());
  for (int i = 0; i < 4; ++i) {
    file[2 + i] = static_cast<uint8_t>(length >> (8 * i));
    file[10 + i] = static_cast<uint8_t>(14u >> (8 * i));
  }
  auto node = [](int n) { return n == 32 ? 255 : 8 * n; };
  size_t at = 14;
  for (int g0 = 0; g0 < PVardecm::kNodes; ++g0)
    for (int g1 = 0; g1 < PVardecm::kNodes; ++g1)
      for (int g2 = 0; g2 < PVardecm::kNodes; ++g2) {
        const auto out = entry(node(g0), node(g1), node(g2));
        for (int c = 0; c < 3; ++c) file[at++] = out[c];
      }
  return file;
}

}  // namespace pellam
