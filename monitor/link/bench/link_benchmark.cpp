// The device link's costs: one block query round trip against the simulated
// device on loopback, and rendering a full option group.
#include "Data/LinkState.h"
#include "Src/BlockQuery.h"
#include "Src/PJLSetOptions.h"

#include <devsim/device.h>

#include <benchmark/benchmark.h>

namespace {

void BlockQueryRoundTrip(benchmark::State& state) {
  devsim::Device device;
  if (!device.start("127.0.77.1", devsim::kBlockQueryService)) {
    state.SkipWithError("cannot start the simulated device");
    return;
  }
  BYTE block[kDeviceBlockSize];
  for (auto _ : state) {
    if (QueryReverseData("127.0.77.1", 2, 2, block) != static_cast<int>(kDeviceBlockSize)) {
      state.SkipWithError("query failed");
      break;
    }
  }
  device.stop();
}
BENCHMARK(BlockQueryRoundTrip)->UseRealTime();

// Group 11 (SP Mode 3) has the most rows: every one marked and rendered.
void RenderFullOptionGroup(benchmark::State& state) {
  CPJLSetOptions options;
  SetOptionText(0x100CF, "V52000012345");
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (tagSetOption* row = OptionTableOfGroup(SPMode3Group); row->itemId != 0; ++row)
      options.SetSPMode3Option(row->itemId, row->itemId == 0x100CF ? 0x100CF : 1);
    SetCommandText text;
    CPJLSetOptions::RenderGroup(SPMode3Group, text);
    bytes = static_cast<std::size_t>(text.Length());
    benchmark::DoNotOptimize(text);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(RenderFullOptionGroup);

}  // namespace

BENCHMARK_MAIN();
