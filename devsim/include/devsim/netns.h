// Tests of what crosses a network (broadcasts, multicasts) run inside a
// network namespace of their own, never on a real interface.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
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

// Sends `datagram` from port `sourcePort` of `source` (an address of the
// calling thread's namespace; empty: the one the system picks) to
// `destination` (numeric, an IPv6 one with its "%zone" where it needs one)
// and `port` with a UDP checksum that is wrong, through a raw socket (root
// in the namespace): the receiving kernel keeps a datagram of more than 68
// bytes and drops it only once it is read, after its socket showed readable
// (a non-blocking receive then finds nothing). False when it was not sent.
bool SendWithWrongChecksum(const std::string& source, uint16_t sourcePort, const std::string& destination,
                           uint16_t port, std::span<const uint8_t> datagram);

// A host of a test's link that floods whoever asks on it, as any host that
// hears a request can: on a thread of its own inside the named namespace
// (empty: the caller's), it overhears every UDP datagram to `port` arriving
// at any address of the namespace (broadcasts, unicasts to its devices, and
// IPv6 multicasts to ff12::fb88:1 once it joined them on `interfaceIndex`)
// and sends `datagram` to the last such request's sender, `perPace`
// datagrams every `pace`, each to an IPv4 sender from the next of `sources`
// (IPv4 addresses of the namespace; none, and to an IPv6 sender: the
// address the system picks): without end from the first request on, or,
// with `perRequest`, that many after each request (a burst). It stops when
// told or after 30 s. Overhearing takes a raw socket (root in the
// namespace). A request is told by its port alone, so an asker that listens
// on `port` itself (Quorra's search) is kept in another namespace: else the
// flood would take its own datagrams and the replies to the asker for
// requests. With `wrongChecksum`, every datagram carries a wrong checksum
// (SendWithWrongChecksum, from `port`).
class SearchFlood {
 public:
  struct Plan {
    uint16_t port = 53550;
    unsigned interfaceIndex = 0;
    std::vector<uint8_t> datagram;
    std::chrono::milliseconds pace{50};
    int perPace = 1;
    int perRequest = 0;
    std::vector<std::string> sources;
    bool wrongChecksum = false;
  };
  SearchFlood(const std::string& ns, Plan plan);
  ~SearchFlood();
  SearchFlood(const SearchFlood&) = delete;
  SearchFlood& operator=(const SearchFlood&) = delete;

  // Waits until it listens in the namespace: false when it could not enter
  // it or open its sockets.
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

// Junk that a flooding host sends in the searches' tests: a burst of 1,000
// at each request (more than any count of datagrams a round could take, and
// than a socket's buffer holds), one datagram every 100 or 290 ms, which
// keeps a search's waits busy, or a burst of datagrams that the receiving
// kernel drops as they are read (datagrams of more than 68 bytes).
struct Junk {
  const char* what;
  int perRequest;
  std::chrono::milliseconds pace;
  int perPace;
  bool wrongChecksum = false;
};
inline constexpr Junk kJunkBurst{"a burst of 1,000 at each request", 1000, std::chrono::milliseconds(1), 30};
inline constexpr Junk kJunkEvery100Ms{"one every 100 ms", 0, std::chrono::milliseconds(100), 1};
inline constexpr Junk kJunkEvery290Ms{"one every 290 ms", 0, std::chrono::milliseconds(290), 1};
inline constexpr Junk kJunkWrongChecksums{"a burst of 30 with wrong checksums at each request", 30,
                                          std::chrono::milliseconds(1), 30, true};

// A plan that sends `junk`, each datagram `datagram`, from `source` (an IPv4
// address of the flood's namespace), overhearing the IPv6 requests on
// interface `interfaceIndex` (0: none).
inline SearchFlood::Plan JunkPlan(const Junk& junk, std::vector<uint8_t> datagram, const std::string& source,
                                  unsigned interfaceIndex = 0) {
  SearchFlood::Plan plan;
  plan.datagram = std::move(datagram);
  plan.sources = {source};
  plan.interfaceIndex = interfaceIndex;
  plan.perRequest = junk.perRequest;
  plan.pace = junk.pace;
  plan.perPace = junk.perPace;
  plan.wrongChecksum = junk.wrongChecksum;
  return plan;
}

// A plan that sends `reply` from the first `count` (at most 1,024)
// addresses of `prefix`.4.0/22 in turn, 16 every millisecond, round and
// round: hosts that answer from ever new addresses. A route of the flood's
// namespace makes them its own ("ip route add local <prefix>.4.0/22 dev
// lo").
inline SearchFlood::Plan RepliesFromMany(std::vector<uint8_t> reply, const std::string& prefix, int count) {
  SearchFlood::Plan plan;
  plan.datagram = std::move(reply);
  plan.pace = std::chrono::milliseconds(1);
  plan.perPace = 16;
  for (int i = 0; i < count; ++i)
    plan.sources.push_back(prefix + "." + std::to_string(4 + i / 256) + "." + std::to_string(i % 256));
  return plan;
}

}  // namespace devsim
