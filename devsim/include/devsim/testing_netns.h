// For tests of broadcast and multicast discovery: two network namespaces of
// the test's own, joined by a veth pair, so that nothing leaves the machine
// and no real interface hears a datagram. Needs root (as in CI).
// Header-only, for test programs (GoogleTest); the waits come from devsim
// (devsim/netns.h).
#pragma once

#include <devsim/netns.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace devsim::testing {

// Runs `command` through the shell; true when it succeeded.
inline bool shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

class NamespaceLink {
 public:
  // `tag` (a few letters) names the namespaces and interfaces; each side gets
  // its addresses ("10.77.0.1/24", "fe80::2/64").
  NamespaceLink(const std::string& tag, const std::vector<std::string>& localAddresses,
                const std::vector<std::string>& peerAddresses) {
    const std::string id = std::to_string(::getpid());
    localNs_ = tag + "-l" + id;
    peerNs_ = tag + "-p" + id;
    localIf_ = tag.substr(0, 3) + "l" + id;
    peerIf_ = tag.substr(0, 3) + "p" + id;
    ok_ = shell("ip netns add " + localNs_) && shell("ip netns add " + peerNs_) &&
          shell("ip link add " + localIf_ + " netns " + localNs_ + " type veth peer name " + peerIf_ + " netns " +
                peerNs_) &&
          setup(localNs_, localIf_, localAddresses) && setup(peerNs_, peerIf_, peerAddresses) &&
          awaitNetworkReady(localNs_).empty() && awaitNetworkReady(peerNs_).empty();
  }
  ~NamespaceLink() {
    if (peerProcess_ > 0) {
      ::kill(peerProcess_, SIGTERM);
      ::waitpid(peerProcess_, nullptr, 0);
    }
    shell("ip netns del " + localNs_);
    shell("ip netns del " + peerNs_);
  }
  NamespaceLink(const NamespaceLink&) = delete;
  NamespaceLink& operator=(const NamespaceLink&) = delete;

  bool ok() const { return ok_; }
  const std::string& localNs() const { return localNs_; }
  const std::string& peerNs() const { return peerNs_; }
  const std::string& localIf() const { return localIf_; }
  const std::string& peerIf() const { return peerIf_; }
  // The index of the peer's interface in its namespace; 0 when unknown.
  unsigned peerIndex() const {
    Inside inside(peerNs_);
    return inside.ok() ? interfaceIndex(peerIf_) : 0;
  }

  // Runs `start` in a child process inside the peer's namespace; what it
  // starts (a simulated device) serves there until the link is destroyed.
  // Fails with the reason when the child could not enter the namespace,
  // `start` failed or threw, or the child ended before it answered: each
  // side closes its other end of the pipe at once, so a child that dies
  // leaves the parent nothing to wait for.
  ::testing::AssertionResult runInPeer(const std::function<bool()>& start) {
    int answerPipe[2];
    if (::pipe2(answerPipe, O_CLOEXEC) != 0) return ::testing::AssertionFailure() << "no pipe";
    peerProcess_ = ::fork();
    if (peerProcess_ == 0) {
      ::close(answerPipe[0]);
      const std::string answer = startInPeer(start);
      (void)!::write(answerPipe[1], answer.data(), answer.size());
      ::close(answerPipe[1]);
      if (answer != kStarted) ::_exit(1);
      for (;;) ::pause();
    }
    ::close(answerPipe[1]);
    const std::string answer = peerProcess_ > 0 ? readToEnd(answerPipe[0]) : "";
    ::close(answerPipe[0]);
    if (peerProcess_ < 0) return ::testing::AssertionFailure() << "no child process";
    if (answer == kStarted) return ::testing::AssertionSuccess();
    int status = 0;
    ::waitpid(peerProcess_, &status, 0);
    peerProcess_ = -1;
    if (!answer.empty()) return ::testing::AssertionFailure() << answer;
    return ::testing::AssertionFailure() << "the peer's process ended before it answered ("
                                         << (WIFSIGNALED(status) ? "signal " : "exit status ")
                                         << (WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status)) << ")";
  }

  // Moves the calling thread into a namespace; returns the old one's descriptor.
  static int enter(const std::string& ns) {
    const int old = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    const int fd = ::open(("/run/netns/" + ns).c_str(), O_RDONLY | O_CLOEXEC);
    const bool entered = fd >= 0 && ::setns(fd, CLONE_NEWNET) == 0;
    if (fd >= 0) ::close(fd);
    if (!entered) {
      ::close(old);
      return -1;
    }
    return old;
  }
  static void leave(int old) {
    ::setns(old, CLONE_NEWNET);
    ::close(old);
  }
  // The calling thread inside a namespace for the object's lifetime.
  class Inside {
   public:
    explicit Inside(const std::string& ns) : old_(enter(ns)) {}
    ~Inside() {
      if (old_ >= 0) leave(old_);
    }
    Inside(const Inside&) = delete;
    Inside& operator=(const Inside&) = delete;
    bool ok() const { return old_ >= 0; }

   private:
    int old_;
  };

 private:
  // Addresses go on once the link is up, which also routes the link's
  // multicast; IPv6 ones skip duplicate address detection. The constructor
  // then waits until the kernel has activated the links and put the
  // addresses in use.
  static constexpr std::string_view kStarted = "started";
  // In the child: kStarted, or why the peer did not start.
  std::string startInPeer(const std::function<bool()>& start) const {
    if (enter(peerNs_) < 0) return "the peer's process could not enter " + peerNs_;
    try {
      return std::string(start() ? kStarted : "the peer's start failed");
    } catch (const std::exception& failure) {
      return std::string("the peer's start threw: ") + failure.what();
    } catch (...) {
      return "the peer's start threw an exception of no standard type";
    }
  }
  static std::string readToEnd(int fd) {
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
      if (n > 0)
        text.append(buffer, static_cast<std::size_t>(n));
      else if (errno != EINTR)
        break;
    }
    return text;
  }
  static bool setup(const std::string& ns, const std::string& dev, const std::vector<std::string>& addresses) {
    const std::string in = "ip netns exec " + ns + " ";
    bool ok = shell(in + "sysctl -w net.ipv6.conf." + dev + ".accept_dad=0") && shell(in + "ip link set lo up") &&
              shell(in + "ip link set " + dev + " up");
    for (const auto& a : addresses)
      ok = ok && shell(in + "ip addr add " + a + " dev " + dev + (a.find(':') != std::string::npos ? " nodad" : ""));
    return ok;
  }
  std::string localNs_, peerNs_, localIf_, peerIf_;
  bool ok_ = false;
  pid_t peerProcess_ = -1;
};

}  // namespace devsim::testing
