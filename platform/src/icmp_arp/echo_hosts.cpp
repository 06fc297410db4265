// The hosts that answer echo requests for every process of the machine.
#include "echo_hosts.h"

#include "../files/atomic.h"

#include <platform/echo.h>
#include <platform/machine.h>

#include <unistd.h>
#include <cerrno>
#include <sstream>

namespace platform::echo {
namespace {

// File format: the header, then one IPv4 address a line.
constexpr std::string_view kHeader = "ORVAN-ECHO-HOSTS 1";

std::filesystem::path hostsFile() { return machinePath("ipnet") / "echo-hosts"; }

}  // namespace

bool setMachineAnsweringHosts(const std::optional<std::vector<std::string>>& hosts) {
  if (!hosts) return ::unlink(hostsFile().c_str()) == 0 || errno == ENOENT;
  std::string text(kHeader);
  text += '\n';
  for (const auto& host : *hosts) text += host + '\n';
  return platform::detail::replaceFile(hostsFile(), text) == 0;
}

std::optional<std::vector<std::string>> machineAnsweringHosts() {
  std::string bytes;
  if (platform::detail::readWholeFile(hostsFile(), bytes) != 0) return std::nullopt;
  std::istringstream in(bytes);
  std::string line;
  if (!std::getline(in, line) || line != kHeader) return std::nullopt;
  std::vector<std::string> hosts;
  while (std::getline(in, line))
    if (!line.empty()) hosts.push_back(line);
  return hosts;
}

}  // namespace platform::echo
