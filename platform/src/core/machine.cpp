#include <platform/machine.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <mutex>

namespace platform {
namespace {

std::mutex dirMutex;
std::filesystem::path overrideDir;

std::filesystem::path defaultDir() {
  if (const char* dir = std::getenv("PLATFORM_MACHINE_DIR"); dir && *dir) return dir;
  if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state)
    return std::filesystem::path(state) / "orvan-machine";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local/state/orvan-machine";
  return std::filesystem::path("/tmp") / ("orvan-machine-" + std::to_string(getuid()));
}

void ensurePrivateFolder(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  ::chmod(dir.c_str(), 0700);
}

}  // namespace

std::filesystem::path machineDir() {
  std::filesystem::path dir;
  {
    std::lock_guard lock(dirMutex);
    dir = overrideDir.empty() ? defaultDir() : overrideDir;
  }
  ensurePrivateFolder(dir);
  return dir;
}

std::filesystem::path machinePath(const std::filesystem::path& relative) {
  auto path = machineDir() / relative;
  ensurePrivateFolder(path);
  return path;
}

void setMachineDir(const std::filesystem::path& dir) {
  std::lock_guard lock(dirMutex);
  overrideDir = dir;
}

}  // namespace platform
