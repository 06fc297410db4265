// Creating files one after another in one folder through CreateFileW, as a
// scan of many pages or a driver's installation does: each new name is first
// looked for in the folder without regard to case. And a lookup of a name
// spelt in another case in a folder of many entries left unchanged.
#include <platform/files.h>
#include <platform/test_folder.h>
#include <win/fileio.h>
#include <win/files.h>

#include <benchmark/benchmark.h>

#include <string>

namespace {

namespace fs = std::filesystem;

platform::testing::TempFolder& folder() {
  static platform::testing::TempFolder folder;  // removed, with what it holds, at exit
  return folder;
}

void create(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) std::abort();
  CloseHandle(file);
}

void CreateFilesInOneFolder(benchmark::State& state) {
  folder();
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(platform::hostPath(L"C:\\Scans"));
    CreateDirectoryW(L"C:\\Scans", nullptr);
    state.ResumeTiming();
    for (int i = 0; i < count; ++i) create(L"C:\\Scans\\Page" + std::to_wstring(i) + L".tif");
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(CreateFilesInOneFolder)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond)->UseRealTime();

void LookUpAnotherCase(benchmark::State& state) {
  folder();
  fs::remove_all(platform::hostPath(L"C:\\Many"));
  CreateDirectoryW(L"C:\\Many", nullptr);
  const int count = static_cast<int>(state.range(0));
  for (int i = 0; i < count; ++i) create(L"C:\\Many\\Page" + std::to_wstring(i) + L".tif");
  for (auto _ : state) benchmark::DoNotOptimize(platform::hostPath(L"C:\\MANY\\PAGE7.TIF"));
}
BENCHMARK(LookUpAnotherCase)->Arg(8000)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
