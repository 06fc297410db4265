// The registry's costs through the Win32 names on large hives: a process's
// first call on a hive of one key of 20,000 or 80,000 values, a call that
// reads that hive again unchanged, a call on it kept parsed, a value set in
// it (the hive written, then read again by the next call), and the
// enumeration of 80,000 subkeys; then hives at the store bound of the
// smallest records (values, keys), each first call with the process's peak
// resident size.
#include <platform/machine.h>
#include <platform/registry.h>
#include <platform/test_folder.h>
#include <win/registry.h>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

fs::path hiveFile() {
  // The machine state's folder, removed with what it holds at exit.
  static platform::testing::TempFolder folder;
  return platform::machineFile("registry", "HKEY_LOCAL_MACHINE").value();
}

// Writes the hive anew (a new file moved into place); when `settle` is set,
// waits until its stamps vouch for a kept parse.
void writeHive(const std::string& text, bool settle) {
  const fs::path real = hiveFile(), temporary = real.string() + ".new";
  std::ofstream(temporary, std::ios::binary) << text;
  fs::rename(temporary, real);
  if (settle) std::this_thread::sleep_for(std::chrono::milliseconds(150));
}

std::string manyValues(int count) {
  std::string text = "ORVAN-REGISTRY 1\nK =\nK =SOFTWARE\nK =SOFTWARE\\Many\n";
  char line[64];
  for (int i = 0; i < count; ++i)
    text.append(line, std::snprintf(line, sizeof line, "V =Value%05d 4 %02x000000\n", i, i & 0xFF));
  return text;
}

double peakMegabytes() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024;
}

// A process's first call on the hive `text`, once an iteration: the hive
// replaced before each by other bytes (its last line's in turn), so that
// each call parses it.
void firstCalls(benchmark::State& state, std::string text) {
  for (auto _ : state) {
    state.PauseTiming();
    text[text.size() - 2] ^= 1;
    writeHive(text, false);
    state.ResumeTiming();
    benchmark::DoNotOptimize(platform::registry::getDword(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Many", L"Value00007"));
  }
}

void ManyValuesFirstCall(benchmark::State& state) {
  const std::string text = manyValues(static_cast<int>(state.range(0)));
  firstCalls(state, text);
  state.counters["hive kB"] = static_cast<double>(text.size()) / 1000;
}
BENCHMARK(ManyValuesFirstCall)->ArgName("values")->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond);

// A call on a hive whose stamps cannot vouch for the kept parse (written a
// moment ago, or on a file system with whole-second stamps): the same bytes
// read again and compared.
void ManyValuesReadAgain(benchmark::State& state) {
  const std::string text = manyValues(80000);
  for (auto _ : state) {
    state.PauseTiming();
    writeHive(text, false);
    state.ResumeTiming();
    benchmark::DoNotOptimize(platform::registry::getDword(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Many", L"Value00007"));
  }
}
BENCHMARK(ManyValuesReadAgain)->Unit(benchmark::kMillisecond);

void ManyValuesKeptParsed(benchmark::State& state) {
  writeHive(manyValues(80000), true);
  platform::registry::getDword(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Many", L"Value00007");
  for (auto _ : state)
    benchmark::DoNotOptimize(platform::registry::getDword(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Many", L"Value79999"));
}
BENCHMARK(ManyValuesKeptParsed)->Unit(benchmark::kMicrosecond);

// A value set (the hive written and flushed), then read back, which reads
// the fresh file again.
void ManyValuesSetAndRead(benchmark::State& state) {
  writeHive(manyValues(80000), true);
  DWORD round = 0;
  for (auto _ : state) {
    platform::registry::setDword(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Many", L"Value40000", ++round);
    benchmark::DoNotOptimize(platform::registry::getDword(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Many", L"Value40000"));
  }
}
BENCHMARK(ManyValuesSetAndRead)->Unit(benchmark::kMillisecond)->UseRealTime();

void ManySubkeysEnumerated(benchmark::State& state) {
  std::string text = "ORVAN-REGISTRY 1\nK =\nK =SOFTWARE\n";
  char line[64];
  for (int i = 0; i < 80000; ++i) text.append(line, std::snprintf(line, sizeof line, "K =SOFTWARE\\Key%05d\n", i));
  writeHive(text, true);
  for (auto _ : state) {
    HKEY key = nullptr;
    RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE", 0, KEY_READ, &key);
    wchar_t name[16];
    DWORD index = 0;
    for (DWORD length = 16;
         RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS; length = 16)
      ++index;
    RegCloseKey(key);
    state.counters["subkeys"] = index;
  }
}
BENCHMARK(ManySubkeysEnumerated)->Unit(benchmark::kMillisecond);

// A hive just under the store bound, of the record that costs the most
// memory for its bytes: a value ("V =<5 digits> 4 ") or a key
// ("K =<6 digits>") each line.
std::string atBound(bool keys) {
  constexpr std::size_t kBytes = (64u << 20) - 64;
  std::string text = "ORVAN-REGISTRY 1\nK =\n";
  text.reserve(kBytes);
  char line[40];
  for (unsigned i = 0; text.size() + 40 < kBytes; ++i)
    text.append(line, keys ? std::snprintf(line, sizeof line, "K =%X\n", i)
                           : std::snprintf(line, sizeof line, "V =%X 4 \n", i));
  return text;
}

void HiveAtBoundFirstCall(benchmark::State& state) {
  const std::string text = atBound(state.range(0) != 0);
  firstCalls(state, text);
  state.counters["hive MB"] = static_cast<double>(text.size()) / (1 << 20);
  state.counters["peak MB"] = peakMegabytes();
}
BENCHMARK(HiveAtBoundFirstCall)->ArgName("keys")->Arg(0)->Arg(1)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
