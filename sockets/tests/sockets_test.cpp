/*
 * Tests the sockets helpers with gtest on real sockets bound to a test address. Listener and
 * Connected give connected TCP pairs, and DatagramPair gives two bound UDP sockets with the
 * receiver's address in `to`. Arrivals turns each wait of ReceiveUntilQuiet into a letter or a
 * text in a string, with its errors and senders kept beside it. Timing checks take a lower bound a
 * little under the wait and a generous upper bound. The test for a datagram with a wrong checksum
 * is skipped unless run as root.
 */
#include <sockets/sockets.h>

#include <devsim/netns.h>
#include <devsim/testing.h>
#include <platform/clock.h>
#include <win/kernel.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <numeric>
#include <string_view>
#include <thread>
#include <type_traits>
#include <vector>

namespace {

using namespace std::chrono_literals;

std::string TestAddress() { return devsim::testing::testAddress(67); }

// A TCP listener on the test's own loopback address, on a port of the
// system's choice.
struct Listener {
  // Port 0 lets the system choose a port. getsockname then reads the chosen one back into
  // `address`, so clients connect to the real port.
  explicit Listener(int backlog = 4) {
    address = sockets::IPv4Address(inet_addr(TestAddress().c_str()), 0);
    EXPECT_TRUE(socket.IsOpen());
    EXPECT_EQ(bind(socket.Get(), address.Get(), address.length), 0);
    EXPECT_EQ(listen(socket.Get(), backlog), 0);
    // address.length is in/out here: the size of the storage going in, the size of the bound
    // address coming back.
    EXPECT_EQ(getsockname(socket.Get(), address.Get(), &address.length), 0);
  }
  // The peer address is not asked for. A failed accept gives a socket whose IsOpen is false.
  sockets::Socket Accept() { return sockets::Socket(accept(socket.Get(), nullptr, nullptr)); }

  sockets::Socket socket{AF_INET, SOCK_STREAM, IPPROTO_TCP};
  sockets::Address address;
};

// The connect failing is recorded, not fatal, so the helper still returns its socket.
sockets::Socket Connected(const Listener& listener) {
  sockets::Socket client(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  EXPECT_TRUE(sockets::ConnectBounded(client.Get(), listener.address, 5000));
  return client;
}

// getsockopt on SO_TYPE succeeds only for a live socket. On a closed one it leaves WSAENOTSOCK,
// which the next test checks.
bool IsSocket(SOCKET s) {
  int type = 0, size = sizeof type;
  return getsockopt(s, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &size) == 0;
}

TEST(WinsockSession, StartsForTheVersionsTheProgramsAskFor) {
  sockets::WinsockSession current;
  sockets::WinsockSession old(MAKEWORD(1, 1));
  // Version 0.1 is refused by WSAStartup, so this session never calls WSACleanup.
  sockets::WinsockSession none(MAKEWORD(0, 1));
  EXPECT_TRUE(current.Started());
  EXPECT_TRUE(old.Started());
  EXPECT_FALSE(none.Started());
}

TEST(Socket, IsClosedWhenItGoesAndNotBeforeItsOwnerLetsGo) {
  SOCKET raw = INVALID_SOCKET;
  {
    sockets::Socket first(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    ASSERT_TRUE(first.IsOpen());
    raw = first.Get();
    // The move leaves `first` empty, so only `second` closes the socket when the scope ends.
    sockets::Socket second = std::move(first);
    EXPECT_FALSE(first.IsOpen());
    EXPECT_EQ(second.Get(), raw);
    EXPECT_TRUE(IsSocket(raw));
  }
  EXPECT_FALSE(IsSocket(raw));
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);

  sockets::Socket kept(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  // After Release the object no longer owns the socket: its Close answers 0 and the socket stays
  // open until the test closes it.
  raw = kept.Release();
  EXPECT_FALSE(kept.IsOpen());
  EXPECT_EQ(kept.Close(), 0);
  EXPECT_TRUE(IsSocket(raw));
  EXPECT_EQ(closesocket(raw), 0);
}

TEST(Socket, ShutdownAndCloseEndsTheStreamInOrder) {
  Listener listener;
  sockets::Socket client = Connected(listener);
  sockets::Socket server = listener.Accept();
  ASSERT_EQ(sockets::SendWhole(client.Get(), "abc", 3), 3);
  // SD_SEND lets the peer read what was sent before it sees the end.
  EXPECT_EQ(client.ShutdownAndClose(SD_SEND), 0);
  EXPECT_FALSE(client.IsOpen());
  char text[8] = {};
  // The bytes sent before the end arrive, then the end itself.
  EXPECT_EQ(sockets::ReceiveWhole(server.Get(), text, 3, 5000), 3);
  EXPECT_STREQ(text, "abc");
  // A recv that answers 0 is the orderly end.
  EXPECT_EQ(recv(server.Get(), text, sizeof text, 0), 0);
}

struct ParseCase {
  const char* text;
  int family;
  int parsedFamily;  // AF_UNSPEC: refused
  USHORT port;
  ULONG scope;
};

TEST(ParseAddress, TakesNumericTextsOfEitherFamily) {
  // A port is taken as ":port" after an IPv4 text and only inside brackets for IPv6. A family
  // given refuses the other family. Names, the empty text and malformed numbers are refused.
  const ParseCase cases[] = {
      {"192.168.1.20", AF_UNSPEC, AF_INET, 0, 0},
      {"192.168.1.20:49999", AF_UNSPEC, AF_INET, 49999, 0},
      {"fe80::1%3", AF_UNSPEC, AF_INET6, 0, 3},
      {"[fe80::1%3]:53550", AF_UNSPEC, AF_INET6, 53550, 3},
      {"::1", AF_INET6, AF_INET6, 0, 0},
      {"::1", AF_INET, AF_UNSPEC, 0, 0},
      {"192.168.1.20", AF_INET6, AF_UNSPEC, 0, 0},
      {"localhost", AF_UNSPEC, AF_UNSPEC, 0, 0},
      {"", AF_UNSPEC, AF_UNSPEC, 0, 0},
      {"192.168.1.256", AF_UNSPEC, AF_UNSPEC, 0, 0},
      {"fe80::1::2", AF_UNSPEC, AF_UNSPEC, 0, 0},
  };
  for (const ParseCase& c : cases)
    for (const bool wide : {false, true}) {
      SCOPED_TRACE(std::string(c.text) + (wide ? " (wide)" : ""));
      const std::string text = c.text;
      std::optional<sockets::Address> parsed =
          wide ? sockets::ParseAddress(std::wstring(text.begin(), text.end()), c.family)
               : sockets::ParseAddress(text, c.family);
      if (c.parsedFamily == AF_UNSPEC) {
        EXPECT_FALSE(parsed);
        continue;
      }
      ASSERT_TRUE(parsed);
      EXPECT_EQ(parsed->Family(), c.parsedFamily);
      if (c.parsedFamily == AF_INET) {
        EXPECT_EQ(parsed->length, static_cast<int>(sizeof(sockaddr_in)));
        EXPECT_EQ(ntohs(reinterpret_cast<const sockaddr_in*>(parsed->Get())->sin_port), c.port);
      } else {
        EXPECT_EQ(parsed->length, static_cast<int>(sizeof(sockaddr_in6)));
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(parsed->Get());
        EXPECT_EQ(ntohs(v6->sin6_port), c.port);
        EXPECT_EQ(v6->sin6_scope_id, c.scope);
      }
    }
}

TEST(Resolve, GivesTheFirstAddressOfANameOrANumericText) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  // The service text "49999" becomes the port, checked in host byte order below.
  std::optional<sockets::Address> local = sockets::Resolve("localhost", "49999", hints);
  ASSERT_TRUE(local);
  EXPECT_EQ(sockets::HostText(local->Get(), local->length), L"127.0.0.1");
  EXPECT_EQ(ntohs(reinterpret_cast<const sockaddr_in*>(local->Get())->sin_port), 49999);

  hints.ai_family = AF_UNSPEC;
  // A numeric IPv6 text with a scope resolves without asking for a name.
  std::optional<sockets::Address> literal = sockets::Resolve("fe80::5%2", "0", hints);
  ASSERT_TRUE(literal);
  EXPECT_EQ(literal->Family(), AF_INET6);

  // With AI_NUMERICHOST a name is refused. So is a service that is neither a number nor a known
  // name.
  hints.ai_flags = AI_NUMERICHOST;  // no resolver asked
  EXPECT_FALSE(sockets::Resolve("printer.invalid", "49999", hints));
  EXPECT_FALSE(sockets::Resolve("127.0.0.1", "no-such-service", hints));
}

TEST(HostText, LeavesOutThePortAndKeepsTheScope) {
  sockets::Address v4 = sockets::IPv4Address(inet_addr("192.168.1.20"), 53550);
  EXPECT_EQ(sockets::HostText(v4.Get(), v4.length), L"192.168.1.20");
  std::optional<sockets::Address> v6 = sockets::ParseAddress("[fe80::5%3]:53550");
  ASSERT_TRUE(v6);
  EXPECT_EQ(sockets::HostText(v6->Get(), v6->length), L"fe80::5%3");
  // Family 0 is neither IPv4 nor IPv6, so the text is empty.
  sockaddr other{};
  EXPECT_EQ(sockets::HostText(&other, sizeof other), L"");
  EXPECT_EQ(sockets::HostText(nullptr, 0), L"");
}

TEST(ConnectBounded, ConnectsAndLeavesTheSocketBlocking) {
  Listener listener;
  sockets::Socket client = Connected(listener);
  sockets::Socket server = listener.Accept();
  ASSERT_TRUE(server.IsOpen());
  // Blocking again: a receive waits for its bytes instead of failing at once.
  std::thread late([&] {
    std::this_thread::sleep_for(50ms);
    send(server.Get(), "x", 1, 0);
  });
  char byte = 0;
  EXPECT_EQ(recv(client.Get(), &byte, 1, 0), 1);
  late.join();
}

TEST(ConnectBounded, RefusedConnectionFailsAtOnce) {
  sockets::Address closed;
  {
    Listener listener;
    closed = listener.address;
  }
  sockets::Socket client(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(sockets::ConnectBounded(client.Get(), closed, 60000));
  EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
  // The refusal comes long before the 60-second bound.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
}

TEST(ConnectBounded, PeerThatNeverAnswersEndsAtTheTimeOut) {
  // A listener whose queue (of one) is full drops every further connection
  // request unanswered, as a host that is not there does.
  Listener listener(0);
  // This connection fills the queue, so the next one is never answered.
  sockets::Socket queued = Connected(listener);
  sockets::Socket client(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(sockets::ConnectBounded(client.Get(), listener.address, 300));
  EXPECT_EQ(WSAGetLastError(), WSAETIMEDOUT);
  // 250 ms rather than 300 leaves room for timer granularity.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 250ms);
}

TEST(ConnectBounded, GivingUpEndsTheWaitForAPeerThatNeverAnswers) {
  Listener listener(0);
  sockets::Socket queued = Connected(listener);
  sockets::Socket client(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  std::atomic<bool> givenUp{false};
  // The connect runs on another thread while the flag is set. At most about one 100 ms slice later
  // it sees the flag, far inside the 60-second bound.
  auto connecting = std::async(std::launch::async, [&] {
    return sockets::ConnectBounded(client.Get(), listener.address.Get(), listener.address.length, 60000,
                                   [&] { return givenUp.load(); });
  });
  givenUp = true;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(connecting.get());
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

struct DatagramPair {
  // Both sockets bind to the test address on ports of the system's choice, and the receiver's
  // address is read into `to` for the sends.
  DatagramPair() {
    const ULONG host = inet_addr(TestAddress().c_str());
    for (sockets::Socket* s : {&receiver, &sender}) {
      sockets::Address any = sockets::IPv4Address(host, 0);
      EXPECT_EQ(bind(s->Get(), any.Get(), any.length), 0);
    }
    EXPECT_EQ(getsockname(receiver.Get(), to.Get(), &to.length), 0);
  }
  void Send(const char* text) {
    sendto(sender.Get(), text, static_cast<int>(std::strlen(text)), 0, to.Get(), to.length);
  }
  sockets::Socket receiver{AF_INET, SOCK_DGRAM, IPPROTO_UDP};
  sockets::Socket sender{AF_INET, SOCK_DGRAM, IPPROTO_UDP};
  // The length starts at the storage's size because getsockname takes it in and out.
  sockets::Address to{.storage = {}, .length = sizeof(sockaddr_storage)};
};

TEST(WaitReadable, TimesOutWhenNothingCameAndSeesWhatCame) {
  DatagramPair pair;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(sockets::WaitReadable(pair.receiver.Get(), 300), sockets::Wait::TimedOut);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 250ms);
  pair.Send("NETD");
  EXPECT_EQ(sockets::WaitReadable(pair.receiver.Get(), 5000), sockets::Wait::Readable);
  // The datagram has not been read, so the socket stays readable and even an INFINITE wait returns
  // at once.
  EXPECT_EQ(sockets::WaitReadable(pair.receiver.Get(), INFINITE), sockets::Wait::Readable);
  // select fails on a socket that does not exist.
  EXPECT_EQ(sockets::WaitReadable(INVALID_SOCKET, 300), sockets::Wait::Failed);
}

// What a ReceiveUntilQuiet handed over, one letter a wait: the datagram's
// text, "!" a failed receive (with its part that fitted), "." a quiet wait,
// "X" a failed wait.
struct Arrivals {
  // The handler captures `this`, so the Arrivals object must outlive every call to it. stopAt gets
  // each item's text, and its true stops the receiving.
  std::function<bool(const sockets::Arrival&)> Handler(std::function<bool(const std::string&)> stopAt = nullptr) {
    return [this, stopAt](const sockets::Arrival& arrival) {
      using Kind = sockets::Arrival::Kind;
      std::string item;
      switch (arrival.kind) {
        case Kind::Datagram:
          item = std::string(arrival.bytes.begin(), arrival.bytes.end());
          break;
        case Kind::ReceiveFailed:
          // A failed receive's part that fitted follows the "!".
          item = "!" + std::string(arrival.bytes.begin(), arrival.bytes.end());
          errors.push_back(arrival.error);
          break;
        case Kind::Quiet:
          item = ".";
          break;
        case Kind::WaitFailed:
          item = "X";
          errors.push_back(arrival.error);
          break;
      }
      // Only datagrams and WSAEMSGSIZE failures carry a sender, so only they add to `senders`.
      if (arrival.from) senders.push_back(sockets::HostText(arrival.from->Get(), arrival.from->length));
      seen += item + " ";
      return stopAt && stopAt(item);
    };
  }
  std::string seen;
  std::vector<int> errors;
  std::vector<std::wstring> senders;
};

TEST(ReceiveUntilQuiet, EndsAtTheQuietWaitThatReachesTheCountKeptAcrossCalls) {
  DatagramPair pair;
  pair.Send("A");
  pair.Send("B");
  Arrivals arrivals;
  int quiet = 0;
  const sockets::QuietLimits limits{.waitMs = 300, .quietWaits = 2, .deadline = sockets::Deadline::After(30000)};
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(sockets::ReceiveUntilQuiet(pair.receiver.Get(), 16, limits, quiet, arrivals.Handler()),
            sockets::QuietEnd::Quiet);
  // Two quiet waits of 300 ms each come after A and B, so at least 500 ms pass, with room for
  // timer granularity.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 500ms);
  EXPECT_EQ(arrivals.seen, "A B . . ");
  EXPECT_EQ(quiet, 2);
  // Sender and receiver are bound to the same host address, so each datagram's sender prints as
  // the receiver's host text.
  EXPECT_EQ(arrivals.senders,
            std::vector<std::wstring>(2, std::wstring(sockets::HostText(pair.to.Get(), pair.to.length))));
  // A count kept from an earlier call: the next quiet wait ends it.
  pair.Send("C");
  // The count is 2 and quietWaits is 3, so after C a single quiet wait ends it: "C . " is added.
  EXPECT_EQ(sockets::ReceiveUntilQuiet(pair.receiver.Get(), 16,
                                       {.waitMs = 300, .quietWaits = 3, .deadline = sockets::Deadline::After(30000)},
                                       quiet, arrivals.Handler()),
            sockets::QuietEnd::Quiet);
  EXPECT_EQ(arrivals.seen, "A B . . C . ");
}

// A peer that sends every 20 ms keeps every wait busy: only the deadline ends
// the receiving, and no wait outlasts it.
TEST(ReceiveUntilQuiet, TheDeadlineEndsItUnderAFlood) {
  DatagramPair pair;
  std::atomic<bool> stop = false;
  std::thread flood([&] {
    // Pacing only; the flood ends when the receiving has ended (or after 30 s).
    for (int i = 0; i < 1500 && !stop; ++i) {
      pair.Send("FLOOD");
      std::this_thread::sleep_for(20ms);
    }
  });
  Arrivals arrivals;
  int quiet = 0;
  const ULONGLONG begun = GetTickCount64();
  // A wait that brings nothing can only be the last, cut to the deadline.
  const sockets::QuietLimits limits{.waitMs = 10000, .quietWaits = 2, .deadline = sockets::Deadline(begun + 1000)};
  const sockets::QuietEnd end = sockets::ReceiveUntilQuiet(pair.receiver.Get(), 16, limits, quiet, arrivals.Handler());
  const ULONGLONG took = GetTickCount64() - begun;
  stop = true;
  flood.join();
  EXPECT_EQ(end, sockets::QuietEnd::Deadline);
  EXPECT_GE(took, 1000u);
  EXPECT_LT(took, 5000u);
  EXPECT_NE(arrivals.seen.find("FLOOD"), std::string::npos);

  // Nothing comes: the last wait is cut to the deadline.
  DatagramPair silent;
  int none = 0;
  const ULONGLONG quietBegun = GetTickCount64();
  // The one wait is cut to 400 ms and times out, bringing the count to 1 of 2. The next check
  // finds the deadline passed, so the end is Deadline rather than Quiet.
  EXPECT_EQ(
      sockets::ReceiveUntilQuiet(silent.receiver.Get(), 16,
                                 {.waitMs = 10000, .quietWaits = 2, .deadline = sockets::Deadline(quietBegun + 400)},
                                 none, arrivals.Handler()),
      sockets::QuietEnd::Deadline);
  EXPECT_LT(GetTickCount64() - quietBegun, 5000u);
}

// A datagram larger than the buffer comes as a failed receive with the part
// that fitted and its sender, and the receiving goes on past it.
TEST(ReceiveUntilQuiet, AFailedReceiveComesWithThePartThatFitted) {
  DatagramPair pair;
  for (const char* text : {"ONE", "TOO LARGE", "TWO"}) pair.Send(text);
  Arrivals arrivals;
  int quiet = 0;
  const sockets::QuietLimits limits{.waitMs = 300, .quietWaits = 1, .deadline = sockets::Deadline::After(30000)};
  EXPECT_EQ(sockets::ReceiveUntilQuiet(pair.receiver.Get(), 4, limits, quiet, arrivals.Handler()),
            sockets::QuietEnd::Quiet);
  // "ONE" fits the 4-byte buffer. "TOO LARGE" gives "!TOO " and then the separating space. "TWO"
  // follows, and one quiet wait reaches quietWaits 1.
  EXPECT_EQ(arrivals.seen, "ONE !TOO  TWO . ");
  EXPECT_EQ(arrivals.errors, std::vector<int>{WSAEMSGSIZE});
  // Three senders are recorded: ONE, the too-large datagram and TWO.
  EXPECT_EQ(arrivals.senders.size(), 3u);
}

// However many datagrams come, none ends the receiving: only the handler,
// once it has what it waits for. Each one received brings the next, so that
// none waits in the socket's buffer.
TEST(ReceiveUntilQuiet, NoCountOfDatagramsEndsIt) {
  DatagramPair pair;
  constexpr int kJunk = 1000;
  int junk = 0;
  pair.Send("JUNK");
  int quiet = 0;
  // One quiet wait would end the receiving, so ending by Stopped shows that the thousand datagrams
  // never counted.
  const sockets::QuietLimits limits{.waitMs = 5000, .quietWaits = 1, .deadline = sockets::Deadline::After(60000)};
  const sockets::QuietEnd end =
      sockets::ReceiveUntilQuiet(pair.receiver.Get(), 16, limits, quiet, [&](const sockets::Arrival& arrival) {
        if (arrival.kind != sockets::Arrival::Kind::Datagram) return false;
        if (std::string_view(arrival.bytes.data(), arrival.bytes.size()) == "ANSWER") return true;
        // The first JUNK was sent before the call. Each received JUNK sends the next, and when the
        // count reaches 1000 the handler sends ANSWER instead, so junk ends at kJunk.
        pair.Send(++junk < kJunk ? "JUNK" : "ANSWER");
        return false;
      });
  EXPECT_EQ(end, sockets::QuietEnd::Stopped);
  EXPECT_EQ(junk, kJunk);
}

// A datagram that a non-blocking socket showed readable and that its
// kernel dropped as it was read (for its wrong checksum) leaves the receive
// with nothing: no arrival, no failure, and the wait goes on.
TEST(ReceiveUntilQuiet, ADatagramDroppedAsItIsReadIsNoArrival) {
  if (::geteuid() != 0) GTEST_SKIP() << "sending with a wrong checksum takes a raw socket (root)";
  DatagramPair pair;
  u_long nonBlocking = 1;
  // Non-blocking, so the receive finds nothing with WSAEWOULDBLOCK rather than waiting for a
  // datagram.
  ASSERT_EQ(ioctlsocket(pair.receiver.Get(), FIONBIO, &nonBlocking), 0);
  const uint16_t port = ntohs(reinterpret_cast<const sockaddr_in&>(pair.to.storage).sin_port);
  ASSERT_TRUE(devsim::SendWithWrongChecksum(TestAddress(), 7, TestAddress(), port, std::vector<uint8_t>(80, 'J')));
  // The datagram is seen as waiting before the receiving starts.
  ASSERT_EQ(sockets::WaitReadable(pair.receiver.Get(), 5000), sockets::Wait::Readable);
  Arrivals arrivals;
  int quiet = 0;
  const sockets::QuietLimits limits{.waitMs = 300, .quietWaits = 1, .deadline = sockets::Deadline::After(30000)};
  EXPECT_EQ(sockets::ReceiveUntilQuiet(pair.receiver.Get(), 128, limits, quiet, arrivals.Handler()),
            sockets::QuietEnd::Quiet);
  // The dropped datagram hands nothing to the handler and no error is recorded; the one quiet wait
  // that follows ends the receiving.
  EXPECT_EQ(arrivals.seen, ". ");
  EXPECT_EQ(arrivals.errors, std::vector<int>{});
}

// Every receiving states its deadline: the limits cannot be made without one.
template <typename Limits>
concept MadeWithoutADeadline = requires {
  Limits{.waitMs = 300, .quietWaits = 1};
};
// Deadline has no default constructor, so QuietLimits cannot be made without naming one.
static_assert(!MadeWithoutADeadline<sockets::QuietLimits>);
static_assert(!std::is_default_constructible_v<sockets::Deadline>);

TEST(ReceiveUntilQuiet, TheHandlerOrAFailedWaitEndsIt) {
  DatagramPair pair;
  for (const char* text : {"NOISE", "ANSWER", "LATER"}) pair.Send(text);
  Arrivals arrivals;
  int quiet = 0;
  const sockets::QuietLimits limits{.waitMs = 5000, .quietWaits = 1, .deadline = sockets::Deadline::After(30000)};
  EXPECT_EQ(sockets::ReceiveUntilQuiet(pair.receiver.Get(), 16, limits, quiet,
                                       arrivals.Handler([](const std::string& item) { return item == "ANSWER"; })),
            sockets::QuietEnd::Stopped);
  // The handler stops at ANSWER, so LATER is never handed over.
  EXPECT_EQ(arrivals.seen, "NOISE ANSWER ");

  Arrivals failed;
  // select fails on the invalid socket, and the handler gets the failed wait with WSAENOTSOCK.
  EXPECT_EQ(sockets::ReceiveUntilQuiet(INVALID_SOCKET, 16, limits, quiet, failed.Handler()),
            sockets::QuietEnd::WaitFailed);
  EXPECT_EQ(failed.seen, "X ");
  EXPECT_EQ(failed.errors, std::vector<int>{WSAENOTSOCK});
}

TEST(WholeTransfer, ALargeTextGoesAndComesWhole) {
  Listener listener;
  sockets::Socket client = Connected(listener);
  sockets::Socket server = listener.Accept();
  // More than the socket buffers hold, so that both sides take several calls.
  std::vector<char> text(8 << 20);
  // iota over char wraps around, which gives a repeating pattern in which a misplaced part shows.
  std::iota(text.begin(), text.end(), 0);
  std::vector<char> received(text.size());
  int got = 0;
  // The receive runs on its own thread, because a send this large blocks once the socket buffers
  // are full.
  std::thread reader([&] { got = sockets::ReceiveWhole(server.Get(), received.data(), int(received.size()), 10000); });
  EXPECT_EQ(sockets::SendWhole(client.Get(), text.data(), int(text.size())), int(text.size()));
  reader.join();
  EXPECT_EQ(got, int(text.size()));
  EXPECT_EQ(received, text);
}

TEST(WholeTransfer, AReceiveEndsWithWhatCameWhenThePeerEndsOrFallsSilent) {
  Listener listener;
  sockets::Socket client = Connected(listener);
  sockets::Socket server = listener.Accept();
  char buffer[16] = {};
  ASSERT_EQ(sockets::SendWhole(client.Get(), "12345", 5), 5);
  const auto start = std::chrono::steady_clock::now();
  // Sixteen bytes are asked for, five come, and the next 300 ms wait times out with those five.
  EXPECT_EQ(sockets::ReceiveWhole(server.Get(), buffer, sizeof buffer, 300), 5);  // silent
  EXPECT_GE(std::chrono::steady_clock::now() - start, 250ms);
  ASSERT_EQ(sockets::SendWhole(client.Get(), "678", 3), 3);
  client.ShutdownAndClose(SD_SEND);
  // The three bytes come, then the end, which ReceiveWhole reports as WSAECONNRESET.
  EXPECT_EQ(sockets::ReceiveWhole(server.Get(), buffer, sizeof buffer, 5000), 3);  // ended
  EXPECT_EQ(WSAGetLastError(), WSAECONNRESET);
}

TEST(WholeTransfer, ASendToAPeerThatHasGoneStopsWithWhatWent) {
  Listener listener;
  sockets::Socket client = Connected(listener);
  // The accepted socket is closed at once, so the large send stops before all of it goes.
  listener.Accept().Close();
  std::vector<char> text(8 << 20, 'x');
  EXPECT_LT(sockets::SendWhole(client.Get(), text.data(), int(text.size())), int(text.size()));
  // On an invalid socket the first send fails and nothing counts as sent.
  EXPECT_EQ(sockets::SendWhole(INVALID_SOCKET, "x", 1), 0);
}

TEST(WholeTransfer, OverIPv6AsOverIPv4) {
  // Port 0 inside the brackets lets the system choose the listener's port.
  std::optional<sockets::Address> loopback = sockets::ParseAddress("[::1]:0");
  ASSERT_TRUE(loopback);
  sockets::Socket listener(AF_INET6, SOCK_STREAM, IPPROTO_TCP);
  ASSERT_EQ(bind(listener.Get(), loopback->Get(), loopback->length), 0);
  ASSERT_EQ(listen(listener.Get(), 1), 0);
  sockets::Address bound{.storage = {}, .length = sizeof(sockaddr_storage)};
  ASSERT_EQ(getsockname(listener.Get(), bound.Get(), &bound.length), 0);
  sockets::Socket client(AF_INET6, SOCK_STREAM, IPPROTO_TCP);
  ASSERT_TRUE(sockets::ConnectBounded(client.Get(), bound, 5000));
  sockets::Address from{.storage = {}, .length = sizeof(sockaddr_storage)};
  sockets::Socket server(accept(listener.Get(), from.Get(), &from.length));
  // accept fills `from`, and its host text is the loopback address without a port.
  EXPECT_EQ(sockets::HostText(from.Get(), from.length), L"::1");
  ASSERT_EQ(sockets::SendWhole(client.Get(), "@TYV_SET", 8), 8);
  char text[9] = {};
  EXPECT_EQ(sockets::ReceiveWhole(server.Get(), text, 8, 5000), 8);
  EXPECT_STREQ(text, "@TYV_SET");
}

TEST(EnableBroadcast, OnlyOnADatagramSocket) {
  sockets::Socket datagram(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  EXPECT_TRUE(sockets::EnableBroadcast(datagram.Get()));
  // setsockopt fails on an invalid socket.
  EXPECT_FALSE(sockets::EnableBroadcast(INVALID_SOCKET));
}

}  // namespace
