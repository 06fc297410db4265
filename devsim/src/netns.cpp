#include <devsim/netns.h>

#include <net/if.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace devsim {

std::string inNetworkNamespace(const std::function<std::string()>& body) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return "no pipe";
  pid_t child = fork();
  if (child < 0) return "no child process";
  if (child == 0) {
    close(pipeFds[0]);
    std::string result = unshare(CLONE_NEWNET) != 0 ? "skip" : body();
    [[maybe_unused]] auto written = write(pipeFds[1], result.data(), result.size());
    _exit(0);
  }
  close(pipeFds[1]);
  std::string result;
  char buffer[512];
  for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
    result.append(buffer, static_cast<std::size_t>(n));
  close(pipeFds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status)) return "child ended abnormally";
  return result;
}

std::string runCommand(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0 ? "" : "failed: " + command;
}

namespace {

// Whether every link that is set up has been activated by the kernel: until
// its link watch has run (later on a busy machine), a new link still has the
// "noop" queue that drops what is sent, and waits for its carrier.
bool LinksActive() {
  FILE* listing = popen("ip -o link show 2>/dev/null", "r");
  if (listing == nullptr) return false;
  std::string text;
  char buffer[512];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, listing)) > 0;) text.append(buffer, n);
  if (pclose(listing) != 0) return false;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const size_t open = line.find('<'), close = line.find('>');
    if (open == std::string::npos || close == std::string::npos) continue;
    const std::string flags = "," + line.substr(open + 1, close - open - 1) + ",";
    if (flags.find(",UP,") == std::string::npos) continue;
    if (line.find("qdisc noop") != std::string::npos || flags.find(",LOWER_UP,") == std::string::npos) return false;
  }
  return true;
}

}  // namespace

std::string runCommands(const std::vector<std::string>& commands) {
  for (const std::string& command : commands)
    if (std::string error = runCommand(command); !error.empty()) return error;
  // Links brought up are ready once this returns, so that a test's first
  // datagram is not dropped by a link the kernel has yet to activate.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!LinksActive()) {
    if (std::chrono::steady_clock::now() > deadline) return "links not activated within 10 s";
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return "";
}

unsigned interfaceIndex(const std::string& name) { return if_nametoindex(name.c_str()); }

}  // namespace devsim
