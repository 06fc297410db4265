// Tests of what crosses a network (broadcasts, multicasts) run inside a
// network namespace of their own, never on a real interface.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <string>
#include <string_view>
#include <thread>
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

// A host of a test's link that floods whoever searches it: on a thread of
// its own inside the named namespace, it listens on UDP `port` (an IPv4
// broadcast, or an IPv6 multicast to ff12::fb88:1 on interface
// `interfaceIndex`) and, from the first request it hears, sends `datagram`
// to the last request's sender, `perPace` datagrams every `pace`, each from
// the next of `sources` (addresses of the namespace; none: the address the
// system picks). It stops when told or after 30 s.
class SearchFlood {
 public:
  struct Plan {
    uint16_t port = 53550;
    unsigned interfaceIndex = 0;
    std::vector<uint8_t> datagram;
    std::chrono::milliseconds pace{50};
    int perPace = 1;
    std::vector<std::string> sources;
  };
  SearchFlood(const std::string& ns, Plan plan);
  ~SearchFlood();
  SearchFlood(const SearchFlood&) = delete;
  SearchFlood& operator=(const SearchFlood&) = delete;

  // Waits until it listens in the namespace: false when it could not enter
  // it or bind the port.
  bool Listening() const { return listening_.get(); }
  // Stops it; how many datagrams it sent.
  int Stop();

 private:
  void Run(const std::string& ns);

  Plan plan_;
  std::promise<bool> started_;
  std::shared_future<bool> listening_ = started_.get_future().share();
  std::atomic<bool> stop_{false};
  std::atomic<int> sent_{0};
  std::thread thread_;  // last: it uses the members above
};

}  // namespace devsim
