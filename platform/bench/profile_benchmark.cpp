// The INI reader's costs through the Win32 names, on the files a hostile or
// merely large settings file makes: listing 40,000 sections, listing 20,000
// keys of one section, 4,096 reads of single keys from a 115 kB file, and a
// file of 20 MB (above the reader's bound: answered as missing); five files
// just under the 4 MB bound of small sections each, read in turn; files
// named against the reader's former index (20,000 sections, and a file at
// the bound of such names and duplicates of one name); a section of two
// million keys at the bound, its first read and 10,000 reads of keys;
// 20,000 small files, each read once; the TWAIN settings pages' save of both
// configuration lists (72 writes) into a 20 kB profile and into one padded to
// the bound; and one write of a key into a small file in a folder of 20,000
// files (C:\Windows, a program's folder).
//
// "Fresh" runs replace the file before each iteration, so that every call
// reads and parses it; the others read a file left unchanged, which the
// reader keeps parsed.
#include "../tests/profile/hostile_ini.h"

#include <platform/files.h>
#include <platform/test_folder.h>
#include <win/profile.h>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

platform::testing::TempFolder& folder() {
  static platform::testing::TempFolder folder;  // removed, with what it holds, at exit
  return folder;
}

// Writes the file anew (a new file moved into place) and waits until the
// reader may keep it parsed. A file not waited for ends, every other time,
// in LF LF instead of CR LF: the same settings in other bytes, so that the
// reader parses it rather than keep the parse of the file it replaces.
std::wstring writeIni(const std::string& name, const std::string& text, bool settle) {
  const fs::path real = folder() / name, temporary = folder() / (name + ".new");
  static bool other = false;
  std::string bytes = text;
  if (!settle && (other = !other) && bytes.ends_with("\r\n")) bytes[bytes.size() - 2] = '\n';
  std::ofstream(temporary, std::ios::binary) << bytes;
  fs::rename(temporary, real);
  if (settle) std::this_thread::sleep_for(std::chrono::milliseconds(150));
  return platform::windowsPath(real);
}

std::string manySections() {
  std::string text;
  char line[32];
  for (int i = 0; i < 40000; ++i) text.append(line, std::snprintf(line, sizeof line, "[Section%05d]\r\n", i));
  return text;
}

std::string manyKeys() {
  std::string text = "[Config_Reflect]\r\n";
  char line[40];
  for (int i = 0; i < 20000; ++i) text.append(line, std::snprintf(line, sizeof line, "Item%05d=%05d\r\n", i, i));
  return text;
}

// 64 sections of 64 keys: 115 kB.
std::string readsFile() {
  std::string text;
  char line[48];
  for (int s = 0; s < 64; ++s) {
    text.append(line, std::snprintf(line, sizeof line, "[Section%02d]\r\n", s));
    for (int k = 0; k < 64; ++k)
      text.append(line, std::snprintf(line, sizeof line, "Key%02d=Value of %02d-%02d, kept\r\n", k, s, k));
  }
  return text;
}

void List(benchmark::State& state, const std::string& text, const wchar_t* section, bool fresh) {
  std::wstring file = writeIni("list.ini", text, !fresh);
  std::vector<wchar_t> buffer(1 << 20);
  DWORD length = 0;
  for (auto _ : state) {
    if (fresh) {
      state.PauseTiming();
      file = writeIni("list.ini", text, false);
      state.ResumeTiming();
    }
    length =
        GetPrivateProfileStringW(section, nullptr, L"", buffer.data(), static_cast<DWORD>(buffer.size()), file.c_str());
  }
  state.counters["listed"] = length;
}

void ListSections(benchmark::State& state) { List(state, manySections(), nullptr, state.range(0)); }
BENCHMARK(ListSections)->ArgName("fresh")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void ListKeys(benchmark::State& state) { List(state, manyKeys(), L"Config_Reflect", state.range(0)); }
BENCHMARK(ListKeys)->ArgName("fresh")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// One iteration: every key of every section, each by its own call.
void Reads(benchmark::State& state) {
  const std::string text = readsFile();
  const bool fresh = state.range(0);
  std::wstring file = writeIni("reads.ini", text, !fresh);
  wchar_t value[64];
  wchar_t section[16], key[16];
  for (auto _ : state) {
    if (fresh) {
      state.PauseTiming();
      file = writeIni("reads.ini", text, false);
      state.ResumeTiming();
    }
    for (int s = 0; s < 64; ++s) {
      std::swprintf(section, 16, L"Section%02d", s);
      for (int k = 0; k < 64; ++k) {
        std::swprintf(key, 16, L"Key%02d", k);
        GetPrivateProfileStringW(section, key, L"", value, 64, file.c_str());
      }
    }
  }
  state.counters["file kB"] = static_cast<double>(text.size()) / 1000;
}
BENCHMARK(Reads)->ArgName("fresh")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// A 20 MB file of one value, written in pieces so that the benchmark's own
// peak stays small; the peak resident size of the process is reported.
void TwentyMegabyteFile(benchmark::State& state) {
  const fs::path real = folder() / "big.ini";
  {
    std::ofstream out(real, std::ios::binary);
    out << "[s]\r\nk=";
    const std::string piece(1 << 20, 'v');
    for (int i = 0; i < 20; ++i) out << piece;
    out << "\r\n";
  }
  const std::wstring file = platform::windowsPath(real);
  wchar_t value[64];
  for (auto _ : state) GetPrivateProfileStringW(L"s", L"k", L"missing", value, 64, file.c_str());
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  state.counters["peak MB"] = static_cast<double>(usage.ru_maxrss) / 1024;
}
BENCHMARK(TwentyMegabyteFile)->Unit(benchmark::kMillisecond);

// The bytes the process has allocated and not freed.
double allocatedBytes() {
  const auto info = ::mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd);
}

// A figure of /proc/self/status in kB (VmHWM).
double statusKb(std::string_view field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with(field)) return std::stod(line.substr(field.size() + 1));
  return 0;
}

// 4 MB less one byte of small sections, "[S1A2B]" and the like: about
// 466,000 sections.
std::string nearBoundFile() {
  constexpr std::size_t kBytes = (4u << 20) - 1;
  std::string text;
  text.reserve(kBytes);
  char line[40];
  for (int i = 0; text.size() + 16 < kBytes; ++i) text.append(line, std::snprintf(line, sizeof line, "[S%X]\r\n", i));
  text.append(kBytes - text.size() - 2, ';');
  return text + "\r\n";
}

// One read of a key of a near-bound file, read and parsed each time.
void NearBoundRead(benchmark::State& state) {
  const std::string text = nearBoundFile();
  wchar_t value[16];
  for (auto _ : state) {
    state.PauseTiming();
    const std::wstring file = writeIni("near.ini", text, false);
    state.ResumeTiming();
    GetPrivateProfileStringW(L"S4E20", L"k", L"", value, 16, file.c_str());
  }
}
BENCHMARK(NearBoundRead)->Unit(benchmark::kMillisecond);

// Reads of five different near-bound files in turn, left unchanged: what the
// reader holds for them (memory allocated after the first round less before
// it), the peak resident size of the process, and the time of a round.
void FiveNearBoundFiles(benchmark::State& state) {
  std::vector<std::wstring> files;
  for (int i = 0; i < 5; ++i) files.push_back(writeIni("near" + std::to_string(i) + ".ini", nearBoundFile(), i == 4));
  wchar_t value[16];
  const auto round = [&] {
    for (const auto& file : files) GetPrivateProfileStringW(L"S4E20", L"k", L"", value, 16, file.c_str());
  };
  const double before = allocatedBytes();
  round();
  state.counters["held MB"] = (allocatedBytes() - before) / (1 << 20);
  for (auto _ : state) round();
  state.counters["peak MB"] = statusKb("VmHWM") / 1024;
}
// A fixed count, so that the files are written and first read once.
BENCHMARK(FiveNearBoundFiles)->Iterations(20)->Unit(benchmark::kMillisecond);

// One read of a key of a file, read and parsed each time.
void FirstRead(benchmark::State& state, const std::string& text, const std::wstring& section) {
  wchar_t value[16];
  for (auto _ : state) {
    state.PauseTiming();
    const std::wstring file = writeIni("hostile.ini", text, false);
    state.ResumeTiming();
    GetPrivateProfileStringW(section.c_str(), L"k", L"", value, 16, file.c_str());
  }
  state.counters["file kB"] = static_cast<double>(text.size()) / 1000;
}

// 20,000 sections named against the former index.
void CollidingSections(benchmark::State& state) {
  const auto names = collidingNames();
  FirstRead(state, sectionsOf(names), std::wstring(names.back().begin(), names.back().end()));
}
BENCHMARK(CollidingSections)->Unit(benchmark::kMillisecond);

// 4 MB of such names and of sections of one name.
void DuplicatesAtTheBound(benchmark::State& state) {
  std::vector<std::string> names;
  FirstRead(state, duplicatesAtTheBound(names), L"DUP\u00c9");
}
BENCHMARK(DuplicatesAtTheBound)->Unit(benchmark::kMillisecond);

// A section of two million keys at the bound: the first read of a key (the
// file read and parsed, the section's keys indexed), or 10,000 reads of
// keys, none there but the last, in the file kept parsed.
void KeysOfALargeSection(benchmark::State& state) {
  const std::string text = keysAtTheBound();
  const bool fresh = state.range(0);
  std::wstring file = writeIni("keys.ini", text, !fresh);
  wchar_t value[16], key[16];
  for (auto _ : state) {
    if (fresh) {
      state.PauseTiming();
      file = writeIni("keys.ini", text, false);
      state.ResumeTiming();
      GetPrivateProfileStringW(L"Big", L"Entry0", L"", value, 16, file.c_str());
      continue;
    }
    for (int i = 0; i < 10000; ++i) {
      std::swprintf(key, 16, L"Entry%d", i);
      GetPrivateProfileStringW(L"Big", key, L"", value, 16, file.c_str());
    }
  }
  state.counters["file kB"] = static_cast<double>(text.size()) / 1000;
}
BENCHMARK(KeysOfALargeSection)->ArgName("fresh")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// 20,000 small files, each read once, as a program that keeps a settings
// file per job reads them; and what the reader then holds.
void ManySmallFiles(benchmark::State& state) {
  constexpr int kFiles = 20000;
  const fs::path jobs = folder() / "jobs";
  fs::create_directory(jobs);
  std::vector<std::wstring> files;
  for (int i = 0; i < kFiles; ++i) {
    const fs::path file = jobs / ("job" + std::to_string(i) + ".ini");
    std::ofstream(file, std::ios::binary) << "[JOB]\r\nNumber=" << i << "\r\n";
    files.push_back(platform::windowsPath(file));
  }
  int wrong = 0;
  for (auto _ : state)
    for (int i = 0; i < kFiles; ++i)
      wrong += static_cast<int>(GetPrivateProfileIntW(L"JOB", L"Number", -1, files[i].c_str())) != i;
  state.counters["wrong"] = wrong;
  state.counters["held MB"] = static_cast<double>(platform::parsedIniBytes()) / (1 << 20);
}
// Once: a second round would find the files kept.
BENCHMARK(ManySmallFiles)->Iterations(1)->Unit(benchmark::kMillisecond);

// The save of both configuration lists of the TWAIN settings pages: per list,
// the section deleted, then its count, active entry, Custom entry and 32
// entries of 280 hex digits each: 72 writes, leaving the file as it was. The
// profile is 20 kB, or padded by a comment before the lists to the bound.
void QuorraSave(benchmark::State& state) {
  const std::wstring value(280, L'A');
  std::string lists;
  for (const char* section : {"Config_Reflect", "Config_ADF"}) {
    lists += "[" + std::string(section) + "]\r\nConfigCount=32\r\nActive=0\r\nCustom=" + std::string(280, 'A') + "\r\n";
    for (int i = 0; i < 32; ++i) lists += "Item" + std::to_string(i) + "=" + std::string(280, 'A') + "\r\n";
  }
  std::string text;
  if (state.range(0)) text = ";" + std::string((4u << 20) - lists.size() - 3, 'p') + "\r\n";
  text += lists;
  const std::wstring file = writeIni("profile.ini", text, false);
  for (auto _ : state) {
    for (const wchar_t* section : {L"Config_Reflect", L"Config_ADF"}) {
      WritePrivateProfileStringW(section, nullptr, nullptr, file.c_str());
      WritePrivateProfileStringW(section, L"ConfigCount", L"32", file.c_str());
      WritePrivateProfileStringW(section, L"Active", L"0", file.c_str());
      WritePrivateProfileStringW(section, L"Custom", value.c_str(), file.c_str());
      for (int i = 0; i < 32; ++i)
        WritePrivateProfileStringW(section, (L"Item" + std::to_wstring(i)).c_str(), value.c_str(), file.c_str());
    }
  }
  state.counters["file kB"] = static_cast<double>(fs::file_size(folder() / "profile.ini")) / 1000;
  state.counters["unchanged"] = fs::file_size(folder() / "profile.ini") == text.size();
}
BENCHMARK(QuorraSave)->ArgName("at_bound")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// One write of a key into a small INI file alone in its folder, or among
// 20,000 other files.
void WriteInCrowdedFolder(benchmark::State& state) {
  const fs::path folderPath = folder() / (state.range(0) ? "crowded" : "alone");
  fs::create_directories(folderPath);
  if (state.range(0))
    for (int i = 0; i < 20000; ++i) std::ofstream(folderPath / ("file" + std::to_string(i) + ".ini")) << "[s]\r\n";
  const std::wstring file = platform::windowsPath(folderPath / "settings.ini");
  int value = 0;
  for (auto _ : state) WritePrivateProfileStringW(L"Scan", L"Page", std::to_wstring(++value).c_str(), file.c_str());
}
BENCHMARK(WriteInCrowdedFolder)->ArgName("crowded")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
