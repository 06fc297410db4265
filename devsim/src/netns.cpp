#include <devsim/netns.h>
#include <platform/sanitizer.h>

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
  if (auto why = platform::sanitizer::whyAForkedChildMayNotStartThreads(); !why.empty())
    return std::string(kSkip) + why;
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return "no pipe";
  pid_t child = fork();
  if (child < 0) return "no child process";
  if (child == 0) {
    close(pipeFds[0]);
    std::string result =
        unshare(CLONE_NEWNET) != 0 ? std::string(kSkip) + "no network namespace here (needs root)" : body();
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

// What an "ip" command prints; empty with `ok` false when it failed.
std::string ipOutput(const std::string& ns, const std::string& arguments, bool& ok) {
  const std::string command = "ip " + (ns.empty() ? "" : "-n " + ns + " ") + arguments + " 2>/dev/null";
  FILE* listing = popen(command.c_str(), "r");
  if (listing == nullptr) {
    ok = false;
    return "";
  }
  std::string text;
  char buffer[512];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, listing)) > 0;) text.append(buffer, n);
  ok = pclose(listing) == 0 && ok;
  return text;
}

// Whether every link that is set up has been activated by the kernel: until
// its link watch has run (later on a busy machine), a new link still has the
// "noop" queue that drops what is sent, and waits for its carrier.
bool LinksActive(const std::string& ns) {
  bool ok = true;
  std::istringstream lines(ipOutput(ns, "-o link show", ok));
  if (!ok) return false;
  for (std::string line; std::getline(lines, line);) {
    const size_t open = line.find('<'), close = line.find('>');
    if (open == std::string::npos || close == std::string::npos) continue;
    const std::string flags = "," + line.substr(open + 1, close - open - 1) + ",";
    if (flags.find(",UP,") == std::string::npos) continue;
    if (line.find("qdisc noop") != std::string::npos || flags.find(",LOWER_UP,") == std::string::npos) return false;
  }
  return true;
}

// Whether every IPv6 address of a link that is up, other than those still in
// duplicate address detection, is in use. The kernel finishes adding one,
// even one without that detection, later on its own work queue (later still
// on a busy machine): it joins the address's solicited-node group and only
// then installs its local route, so until that route is there the address
// neither answers a neighbour solicitation nor receives what is sent to it.
bool IPv6AddressesInstalled(const std::string& ns) {
  bool ok = true;
  std::istringstream addresses(ipOutput(ns, "-o -6 addr show up", ok));
  const std::string routes = ipOutput(ns, "-6 route show table local", ok);
  if (!ok) return false;
  for (std::string line; std::getline(addresses, line);) {
    std::istringstream fields(line);
    std::string index, link, family, address;
    if (!(fields >> index >> link >> family >> address) || family != "inet6") continue;
    if (line.find(" tentative") != std::string::npos || line.find(" dadfailed") != std::string::npos) continue;
    const std::string route = "local " + address.substr(0, address.find('/')) + " dev " + link + " ";
    if (routes.find(route) == std::string::npos) return false;
  }
  return true;
}

}  // namespace

std::string awaitNetworkReady(const std::string& ns) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!LinksActive(ns) || !IPv6AddressesInstalled(ns)) {
    if (std::chrono::steady_clock::now() > deadline) return "links or addresses not ready within 10 s";
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return "";
}

std::string runCommands(const std::vector<std::string>& commands) {
  for (const std::string& command : commands)
    if (std::string error = runCommand(command); !error.empty()) return error;
  // Links and addresses set up are ready once this returns, so that a test's
  // first datagram is neither dropped nor left unanswered by a link or an
  // address the kernel has yet to finish.
  return awaitNetworkReady("");
}

unsigned interfaceIndex(const std::string& name) { return if_nametoindex(name.c_str()); }

}  // namespace devsim
