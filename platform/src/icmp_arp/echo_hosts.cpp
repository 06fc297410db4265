// The hosts that answer echo requests for every process of the machine.
#include "echo_hosts.h"

#include "../files/store_text.h"

#include <platform/echo.h>
#include <platform/machine.h>

#include <unistd.h>
#include <cerrno>

namespace platform::echo {
namespace {

// File format (files/store_text.h): the header, then one IPv4 address a line.
constexpr platform::detail::StoreFormat kFormat{"ORVAN-ECHO-HOSTS", 1};

std::optional<std::filesystem::path> hostsFile() { return machineFile("ipnet", "echo-hosts"); }

}  // namespace

bool setMachineAnsweringHosts(const std::optional<std::vector<std::string>>& hosts) {
  if (!hosts) {
    // Removes the setting, but never a file that is not the setting.
    std::string bytes;
    platform::detail::StoreText text;
    const auto file = hostsFile();
    if (platform::detail::readStore(file, kFormat, bytes, text) != 0 || !text.writable()) return false;
    return ::unlink(file->c_str()) == 0 || errno == ENOENT;
  }
  return platform::detail::editStore(hostsFile(), kFormat,
                                     [&](const platform::detail::StoreText&, std::string& records) {
                                       for (const auto& host : *hosts) records += host + '\n';
                                       return true;
                                     }) == 0;
}

std::optional<std::vector<std::string>> machineAnsweringHosts() {
  std::string bytes;
  platform::detail::StoreText text;
  if (platform::detail::readStore(hostsFile(), kFormat, bytes, text) != 0 || !text.hasHeader()) return std::nullopt;
  return std::vector<std::string>(text.records.begin(), text.records.end());
}

}  // namespace platform::echo
