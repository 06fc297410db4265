/*
 * Gives each test its own machine folder under the temporary directory, and after the test puts
 * the clock back and removes the folder. Child starts this same executable again with pipes on its
 * input and output, and with an environment that names the helper mode, the object and the folder.
 * A test reads the child's lines, closes its input to let it end, or sends it a signal. wait reaps
 * the child, and the destructor kills and reaps one that is still running.
 */
#include "kernel_test_support.h"

#include <platform/utf8.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kernel_test {
namespace {
// The same limit serves two places: readLine waits this long for each byte, and wait gives up on
// the child after this long.
constexpr int kTimeLimitMs = 20000;
}

void KernelTest::SetUp() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "-" + info->name();
  for (char& c : name) {
    if (c == '/') c = '-';
  }
  // The pid keeps separate runs of the test program apart, and the test name keeps tests apart;
  // slashes were replaced so the name stays a single path component.
  dir_ = std::filesystem::temp_directory_path() / ("kernel-" + std::to_string(::getpid()) + "-" + name);
  // Removes anything left by an earlier run with the same pid and name before the platform is
  // pointed at the folder.
  std::filesystem::remove_all(dir_);
  platform::setMachineDir(dir_);
}

void KernelTest::TearDown() {
  platform::clock::setStepping(false);
  platform::clock::setSpeed(1.0);
  platform::setMachineDir({});
  std::filesystem::remove_all(dir_);
}

Child::Child(const std::filesystem::path& machineDir, const std::string& mode, const std::wstring& name) {
  int toChild[2];
  int fromChild[2];
  // If a pipe cannot be made, pid_ and both descriptors stay -1, so wait returns -1 and the
  // destructor does nothing.
  if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);

  // The three variables come first. Inherited entries with the same prefixes are dropped, so the
  // parent's own values cannot override or duplicate them.
  std::vector<std::string> env = {"KERNEL_TEST_CHILD=" + mode, "KERNEL_TEST_OBJECT=" + platform::toUtf8(name),
                                  "PLATFORM_MACHINE_DIR=" + machineDir.string()};
  for (char** e = environ; *e; ++e) {
    std::string_view entry(*e);
    if (!entry.starts_with("KERNEL_TEST_") && !entry.starts_with("PLATFORM_MACHINE_DIR=")) env.emplace_back(entry);
  }
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  // Spawns the running executable itself, found through /proc, so the child runs the same startup
  // code that chooses its helper mode.
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  char* argv[] = {self.data(), nullptr};
  if (::posix_spawn(&pid_, self.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  ::close(toChild[0]);
  ::close(fromChild[1]);
  // Only the parent's ends are kept. The child's ends were duplicated onto its stdin and stdout,
  // and O_CLOEXEC keeps the original descriptors out of the child.
  input_ = toChild[1];
  output_ = fromChild[0];
}

Child::~Child() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (input_ >= 0) ::close(input_);
  if (output_ >= 0) ::close(output_);
}

// Reads one byte at a time so that nothing past the newline is consumed. It stops at a newline, at
// end of file, at a read error or after 20 s with no data, and returns whatever it has collected.
std::string Child::readLine() {
  std::string line;
  char c;
  pollfd p{output_, POLLIN, 0};
  while (::poll(&p, 1, kTimeLimitMs) == 1 && ::read(output_, &c, 1) == 1 && c != '\n') line += c;
  return line;
}

void Child::finish() {
  ::close(input_);
  input_ = -1;
}

void Child::kill(int signal) { ::kill(pid_, signal); }

int Child::wait() {
  if (pid_ <= 0) return -1;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeLimitMs);
  int status = 0;
  // Polls without blocking every 2 ms so that the deadline holds. On a time-out pid_ stays set, so
  // the destructor still kills and reaps the child.
  while (::waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  pid_ = -1;
  // Follows the shell's convention: a child killed by SIGKILL (9) gives 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

}  // namespace kernel_test
