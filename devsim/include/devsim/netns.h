// Tests of what crosses a network (broadcasts, multicasts) run inside a
// network namespace of their own, never on a real interface.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace devsim {

// What inNetworkNamespace's result starts with when the test cannot run
// here; the reason follows.
inline constexpr std::string_view kSkip = "skip: ";

// Runs `body` in a child process inside a new network namespace. The body
// returns an empty text when all went well, else what went wrong; the result
// is kSkip and the reason when no namespace can be made here (not root) or
// the child may not start threads
// (platform::sanitizer::whyAForkedChildMayNotStartThreads).
std::string inNetworkNamespace(const std::function<std::string()>& body);

// Runs a shell command (an "ip" command inside the namespace); empty when it
// succeeded, else the failure.
std::string runCommand(const std::string& command);
// Runs commands in order up to the first that fails: empty, or that failure.
// It returns once the namespace is ready (awaitNetworkReady).
std::string runCommands(const std::vector<std::string>& commands);
// Returns once, in the named namespace (this thread's own when empty), every
// link that is set up has been activated by the kernel and every IPv6 address
// outside duplicate address detection is in use (it answers neighbour
// solicitations and receives what is sent to it): empty, or what was still
// not ready after 10 s.
std::string awaitNetworkReady(const std::string& ns = {});

// The index of a network interface of the namespace; 0 when there is none.
unsigned interfaceIndex(const std::string& name);

}  // namespace devsim
