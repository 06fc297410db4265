// The machine state's stores at their record bound (kMaxStoreRecords): one
// call of a program that reads the whole store (EnumPrintersW, OpenServiceW,
// GetIpNetTable, the device tree's lookup of a device), with the store at the
// bound, a device at the field bound (kMaxStoreFields), and the spooler's
// stores of 3,000,000 short records and of one record of millions of fields
// that fit the 64 MB size bound but not the record or field bound (read as
// damaged). Each call reads
// and parses the file: no store is kept parsed.
//
// "peak MB" is the most memory the call held at once beyond what was held
// before it (every operator new of the process counted).
#include "../src/files/store_text.h"

#include <platform/files.h>
#include <platform/pnp.h>
#include <platform/test_folder.h>
#include <win/iphlpapi.h>
#include <win/winspool.h>
#include <win/winsvc.h>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <new>
#include <string>

namespace {

// The bytes operator new holds now, and the most it held since the last reset.
std::atomic<std::size_t> held{0}, peak{0};

}  // namespace

void* operator new(std::size_t size) {
  void* block = std::malloc(size ? size : 1);
  if (!block) throw std::bad_alloc();
  const std::size_t now = held += ::malloc_usable_size(block);
  std::size_t highest = peak;
  while (now > highest && !peak.compare_exchange_weak(highest, now)) {
  }
  return block;
}
// Not inlined: the compiler would see free() called on what operator new returned.
[[gnu::noinline]] void operator delete(void* block) noexcept {
  if (!block) return;
  held -= ::malloc_usable_size(block);
  std::free(block);
}
void operator delete(void* block, std::size_t) noexcept { operator delete(block); }

namespace {

namespace fs = std::filesystem;

const int kBound = static_cast<int>(platform::detail::kMaxStoreRecords);

platform::testing::TempFolder& folder() {
  static platform::testing::TempFolder folder;  // holds the machine state; removed, with it, at exit
  return folder;
}

void writeStore(const std::string& file, const std::string& header, int records,
                const std::function<std::string(int)>& line) {
  const fs::path path = folder() / "machine" / file;
  fs::create_directories(path.parent_path());
  std::string text = header + "\n";
  for (int i = 0; i < records; ++i) text += line(i);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Runs `call` once per iteration; reports the file's size and the most
// memory one call held.
void measure(benchmark::State& state, const std::string& file, const std::function<void()>& call) {
  for (auto _ : state) call();
  const std::size_t before = held;
  peak = before;
  call();
  state.counters["peak MB"] = static_cast<double>(peak - before) / (1 << 20);
  state.counters["file MB"] = static_cast<double>(fs::file_size(folder() / "machine" / file)) / (1 << 20);
}

void enumPrinters() {
  DWORD needed = 0, count = 0;
  EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count);
  benchmark::DoNotOptimize(needed);
}

std::string job(int i) { return "job\tid=" + std::to_string(i + 1) + "\tprinter=Office\n"; }

void SpoolerShortRecordsAtBound(benchmark::State& state) {
  writeStore("spooler/store", "ORVAN-SPOOLER 1", kBound, job);
  measure(state, "spooler/store", enumPrinters);
}
BENCHMARK(SpoolerShortRecordsAtBound)->Unit(benchmark::kMillisecond);

void SpoolerPrintersAtBound(benchmark::State& state) {
  writeStore("spooler/store", "ORVAN-SPOOLER 1", kBound, [](int i) {
    return "printer\tname=ORVAN VX 6200SF " + std::to_string(i) +
           "\tshare=\tport=USB001\tdriver=ORVAN VX 6200SF PCL\tcomment=Office, second floor\tlocation=Room 2.14"
           "\tsepfile=\tprocessor=winprint\tdatatype=RAW\tparameters=\tattributes=64\tpriority=1"
           "\tdefaultpriority=0\tstarttime=0\tuntiltime=0\tstatus=0\n";
  });
  measure(state, "spooler/store", enumPrinters);
}
BENCHMARK(SpoolerPrintersAtBound)->Unit(benchmark::kMillisecond);

// Half printers, half jobs spread over them: every printer's job count.
void SpoolerPrintersAndJobsAtBound(benchmark::State& state) {
  writeStore("spooler/store", "ORVAN-SPOOLER 1", kBound, [](int i) {
    return i % 2 ? "job\tid=" + std::to_string(i) + "\tprinter=Queue " + std::to_string(i / 2) + "\n"
                 : "printer\tname=Queue " + std::to_string(i / 2) + "\tport=USB001\tdriver=ORVAN VX 6200SF PCL\n";
  });
  measure(state, "spooler/store", enumPrinters);
}
BENCHMARK(SpoolerPrintersAndJobsAtBound)->Unit(benchmark::kMillisecond);

void SpoolerThreeMillionShortRecords(benchmark::State& state) {
  writeStore("spooler/store", "ORVAN-SPOOLER 1", 3'000'000,
             [](int i) { return "job\tid=" + std::to_string(i % 10 + 1) + "\n"; });
  measure(state, "spooler/store", enumPrinters);
}
BENCHMARK(SpoolerThreeMillionShortRecords)->Unit(benchmark::kMillisecond);

// One printer whose record holds 60 MB of empty fields: past the field bound.
void SpoolerOneRecordOfMillionsOfFields(benchmark::State& state) {
  writeStore("spooler/store", "ORVAN-SPOOLER 1", 1, [](int) {
    return "printer\tname=Office\tport=USB001\tdriver=ORVAN VX 6200SF PCL" + std::string(60u << 20, '\t') + "\n";
  });
  measure(state, "spooler/store", enumPrinters);
}
BENCHMARK(SpoolerOneRecordOfMillionsOfFields)->Unit(benchmark::kMillisecond);

void DeviceTreeAtBound(benchmark::State& state) {
  writeStore("pnp/devices", "ORVAN-PNP 1", kBound, [](int i) {
    return "device\tnode=" + std::to_string(i + 2) + "\tid=USB\\\\VID_1C4E&PID_0463&MI_00\\\\6&1A2B3C4D&0&" +
           std::to_string(i) +
           "\thwid=USB\\\\VID_1C4E&PID_0463&MI_00\thwid=USB\\\\VID_1C4E&PID_0463\tdesc=ORVAN VX 6200SF"
           "\tclass=Printer\tguid={4D36E979-E325-11CE-BFC1-08002BE10318}"
           "\tiface={28D78FAD-5A12-11D1-AE5B-0000F803A8C2}\tproblem=0\tpresent=1\tpackage=oem3.inf\n";
  });
  measure(state, "pnp/devices", [] { benchmark::DoNotOptimize(platform::pnp::findDevice(L"ROOT\\NONE")); });
}
BENCHMARK(DeviceTreeAtBound)->Unit(benchmark::kMillisecond);

// One device with as many hardware IDs as the field bound lets it hold.
void DeviceTreeAtFieldBound(benchmark::State& state) {
  writeStore("pnp/devices", "ORVAN-PNP 1", 1, [](int) {
    std::string line = "device\tnode=2\tid=ROOT\\\\PRINTER\\\\0000";
    for (std::size_t i = 3; i < platform::detail::kMaxStoreFields; ++i) line += "\thwid=USB\\\\VID_1C4E";
    return line + "\n";
  });
  measure(state, "pnp/devices", [] { benchmark::DoNotOptimize(platform::pnp::findDevice(L"ROOT\\NONE")); });
}
BENCHMARK(DeviceTreeAtFieldBound)->Unit(benchmark::kMillisecond);

void ServicesAtBound(benchmark::State& state) {
  writeStore("services/store", "ORVAN-SERVICES 1", kBound, [](int i) {
    return "service\tname=Service" + std::to_string(i) +
           "\tstate=4\tstopqueries=0\tstartqueries=0\twaithint=0\tadvances=1\tstartfailure=0\tpending=0"
           "\tcheckpoint=0\tstops=0\tstarts=0\n";
  });
  measure(state, "services/store", [] {
    const SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    const SC_HANDLE service = OpenServiceW(manager, L"Spooler", SERVICE_QUERY_STATUS);
    if (service) CloseServiceHandle(service);
    CloseServiceHandle(manager);
  });
}
BENCHMARK(ServicesAtBound)->Unit(benchmark::kMillisecond);

void ArpTableAtBound(benchmark::State& state) {
  writeStore("ipnet/arp", "ORVAN-ARP 1", kBound, [](int i) {
    char line[64];
    std::snprintf(line, sizeof line, "2 10.%d.%d.%d 0080771020%02x 3\n", i >> 16, (i >> 8) & 255, i & 255, i & 255);
    return std::string(line);
  });
  measure(state, "ipnet/arp", [] {
    ULONG size = 0;
    benchmark::DoNotOptimize(GetIpNetTable(nullptr, &size, FALSE));
  });
}
BENCHMARK(ArpTableAtBound)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
