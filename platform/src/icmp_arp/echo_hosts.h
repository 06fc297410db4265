// The machine-wide setting of platform::echo::setMachineAnsweringHosts.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform::echo {

// The hosts set to answer, or nothing when the setting is absent.
std::optional<std::vector<std::string>> machineAnsweringHosts();

}  // namespace platform::echo
