// Writes the colour tables the product ships beside the engine, one for the
// glass and one for the feeder: tables of our own that keep every colour (the
// scanner's red, green, blue become the bitmap's blue, green, red).
#include "colour_match.h"

#include <array>
#include <cstdio>
#include <fstream>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <table file>...\n", argv[0]);
    return 2;
  }
  const auto table = pellam::BuildLutFile([](int r, int g, int b) {
    return std::array<uint8_t, 3>{static_cast<uint8_t>(b), static_cast<uint8_t>(g), static_cast<uint8_t>(r)};
  });
  for (int i = 1; i < argc; ++i) {
    std::ofstream out(argv[i], std::ios::binary);
    out.write(reinterpret_cast<const char*>(table.data()), static_cast<std::streamsize>(table.size()));
    if (!out.flush()) {
      std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[i]);
      return 1;
    }
  }
  return 0;
}
