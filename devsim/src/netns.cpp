#include <devsim/netns.h>

#include <net/if.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>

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

std::string runCommands(const std::vector<std::string>& commands) {
  for (const std::string& command : commands)
    if (std::string error = runCommand(command); !error.empty()) return error;
  return "";
}

unsigned interfaceIndex(const std::string& name) { return if_nametoindex(name.c_str()); }

}  // namespace devsim
