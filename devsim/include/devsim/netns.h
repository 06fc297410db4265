// Tests of what crosses a network (broadcasts, multicasts) run inside a
// network namespace of their own, never on a real interface.
#pragma once

#include <functional>
#include <string>

namespace devsim {

// Runs `body` in a child process inside a new network namespace. The body
// returns an empty text when all went well, else what went wrong; the result
// is "skip" when no namespace can be made here (not root).
std::string inNetworkNamespace(const std::function<std::string()>& body);

// Runs a shell command (an "ip" command inside the namespace); empty when it
// succeeded, else the failure.
std::string runCommand(const std::string& command);

}  // namespace devsim
