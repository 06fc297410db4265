// For tests: a private temporary folder that also holds the machine state
// (platform/machine.h) of the running test, removed at the end; the
// machine-state folder named in the environment for a while; and the current
// folder for a while. Header-only.
#pragma once

#include <platform/files.h>
#include <platform/machine.h>

#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

namespace platform::testing {

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvan-test-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
    platform::makePrivateFolders(path_ / "machine");
    platform::setMachineDir(path_ / "machine");
    enclosing_ = std::exchange(innermost_, this);
  }
  // Gives the machine state back to the folder this one was made within, or
  // to the environment's choice: what runs after this folder is gone must not
  // write machine state into it (and so make it again).
  ~TempFolder() {
    innermost_ = enclosing_;
    platform::setMachineDir(enclosing_ ? enclosing_->path_ / "machine" : std::filesystem::path());
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  // The Windows name of a file in the folder.
  std::wstring win(const std::string& name) const { return platform::windowsPath(path_ / name); }

 private:
  std::filesystem::path path_;
  TempFolder* enclosing_ = nullptr;
  static inline TempFolder* innermost_ = nullptr;
};

// The machine-state folder that the environment names (PLATFORM_MACHINE_DIR),
// for this process and the programs it starts, for the object's lifetime;
// afterwards the environment's earlier choice holds again (a test program's
// own folder, tests/program_machine.cpp).
class MachineEnvironment {
 public:
  explicit MachineEnvironment(const std::filesystem::path& dir) {
    if (const char* earlier = ::getenv(kVariable)) earlier_ = earlier;
    moveTo(dir);
  }
  ~MachineEnvironment() {
    platform::setMachineDir({});
    if (earlier_)
      ::setenv(kVariable, earlier_->c_str(), 1);
    else
      ::unsetenv(kVariable);
  }
  MachineEnvironment(const MachineEnvironment&) = delete;
  MachineEnvironment& operator=(const MachineEnvironment&) = delete;

  void moveTo(const std::filesystem::path& dir) {
    ::setenv(kVariable, dir.c_str(), 1);
    platform::setMachineDir(dir);
  }

 private:
  static constexpr const char* kVariable = "PLATFORM_MACHINE_DIR";
  std::optional<std::string> earlier_;
};

// The process's current folder for the object's lifetime, the previous one
// restored however the test ends.
class InFolder {
 public:
  explicit InFolder(const std::filesystem::path& folder) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~InFolder() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
  }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  std::filesystem::path previous_;
};

}  // namespace platform::testing
