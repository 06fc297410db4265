// The machine-state folder found for a call (machinePath, which each read and
// write of a store starts with) under the user's HOME, reached directly and
// through a link (a home on a larger disk, /home -> /var/home): the first
// call walks the way from "/" and keeps it; each call after checks that the
// way is still as it was.
#include <platform/machine.h>
#include <platform/test_folder.h>

#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

// The environment variable `name` set to `value` (unset for none) for the
// object's lifetime.
class Variable {
 public:
  Variable(const char* name, const char* value) : name_(name) {
    if (const char* earlier = std::getenv(name)) earlier_ = earlier;
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  ~Variable() { earlier_ ? ::setenv(name_, earlier_->c_str(), 1) : ::unsetenv(name_); }
  Variable(const Variable&) = delete;
  Variable& operator=(const Variable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> earlier_;
};

void MachinePathUnderHome(benchmark::State& state, const char* home) {
  platform::testing::TempFolder folder;
  fs::create_directory(folder / "home");
  ::chmod((folder / "home").c_str(), 0700);
  fs::create_directory_symlink(folder / "home", folder / "link");
  const Variable homeVariable("HOME", (folder / home).c_str());
  const Variable stateVariable("XDG_STATE_HOME", nullptr), machineVariable("PLATFORM_MACHINE_DIR", nullptr);
  platform::setMachineDir({});  // the environment's choice: under HOME
  if (!platform::machinePath("registry")) state.SkipWithError("no machine-state folder");
  for (auto _ : state) benchmark::DoNotOptimize(platform::machinePath("registry"));
}
BENCHMARK_CAPTURE(MachinePathUnderHome, home, "home")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(MachinePathUnderHome, home through a link, "link")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
