// What the driver installer's tests share: a private machine with the
// devices and files a test describes, and the program run as a child process.
#pragma once

#include <platform/files.h>
#include <platform/loader.h>
#include <platform/machine.h>
#include <platform/pnp.h>
#include <platform/test_folder.h>
#include <platform/text.h>
#include <platform/utf8.h>
#include <win/setupapi.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace halvardtest {

namespace pnp = platform::pnp;

class Halvard : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> counter{0};
    // A parameterised test's name holds a '/': one folder, not two.
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::ranges::replace(name, '/', '-');
    machine_ = std::filesystem::temp_directory_path() /
               ("halvard-" + name + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    platform::makePrivateFolders(machine_);
    machineEnvironment_.emplace(machine_);
  }
  void TearDown() override {
    machineEnvironment_.reset();
    ::unsetenv("PLATFORM_SYSTEM_DIR");
    std::error_code ec;
    std::filesystem::remove_all(machine_, ec);
  }

  const std::filesystem::path& machine() const { return machine_; }

  // Runs the program with `entries` as its whole argument vector, as the
  // setup library starts it (the keyword first); answers its exit code. Its
  // errors go to the file `errors` when one is named.
  static int run(std::vector<std::wstring> entries, const std::filesystem::path& errors = {}) {
    const std::string program = (platform::modulePath(nullptr).parent_path() / "halvard").string();
    std::vector<std::string> bytes;
    for (const auto& entry : entries) bytes.push_back(platform::toUtf8(entry));
    std::vector<char*> argv;
    for (auto& b : bytes) argv.push_back(b.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    if (!errors.empty())
      ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }

  // Writes an INF (or any text file) at a Windows path.
  static void writeFile(const std::wstring& windowsPath, std::wstring_view text, bool utf16 = false) {
    const auto path = platform::hostPath(windowsPath);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    if (utf16)
      out << "\xFF\xFE" << platform::toUtf16leBytes(text);
    else
      out << platform::toAnsi(text);
  }

  // A present device that reports `hardwareIds`, without a driver unless `className` is given.
  static void addDevice(const std::wstring& instanceId, std::vector<std::wstring> hardwareIds,
                        const GUID& classGuid = GUID_DEVCLASS_USB, const std::wstring& className = L"",
                        unsigned long problem = 0) {
    pnp::Device device;
    device.instanceId = instanceId;
    device.hardwareIds = std::move(hardwareIds);
    device.description = L"USB Composite Device function";
    device.classGuid = classGuid;
    device.className = className;
    device.problem = problem;
    ASSERT_TRUE(pnp::addDevice(device));
  }

  // The class of a device's driver, empty while it has none.
  static std::wstring driverClass(const std::wstring& instanceId) {
    const auto device = pnp::findDevice(instanceId);
    return device ? device->className : L"<no device>";
  }

 private:
  std::filesystem::path machine_;
  std::optional<platform::testing::MachineEnvironment> machineEnvironment_;
};

}  // namespace halvardtest
