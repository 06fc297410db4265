/*
 * Runs sockets over the loopback interface and checks that the Winsock layer reports results and
 * failures with Winsock's own numbers. LoopbackFamilies repeats its tests for IPv4 and IPv6 from a
 * Family value naming the family and the addresses the receiver and sender bind to. Its
 * connectStream builds a TCP connection by binding, listening, connecting and then accepting.
 * Sockets are wrapped in nettest::Socket so they close when a test ends, and readable waits on
 * select for data. FastClock speeds the platform clock for its tests and measures real time to
 * show that timeouts run on the virtual clock.
 */
#include "net_test_support.h"

#include <platform/clock.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace {

using namespace nettest;

// One address family for the loopback tests. Its address texts are in WSAStringToAddressA form
// with port 0, so the system picks free ports.
struct Family {
  int family;
  const char* local;   // where the receiver listens
  const char* sender;  // where the sender binds
};

// Parameterized fixture; GetParam gives the Family of the current run.
class LoopbackFamilies : public ::testing::TestWithParam<Family> {
 protected:
  // A TCP connection on the family's loopback: the client's end in `client`,
  // the accepting end returned (its peer's address checked).
  SOCKET connectStream(Socket& listener, Socket& client) {
    const Family f = GetParam();
    // The listener must be bound and listening before connect, or the connect is refused as in
    // ConnectingWhereNobodyListensIsRefused.
    sockaddr_storage server = listener.bindTo(f.local, f.family);
    // A backlog of 1 is enough for the single client.
    EXPECT_EQ(listen(listener, 1), 0);
    EXPECT_EQ(connect(client, raw(server), lengthOf(server)), 0) << WSAGetLastError();
    // A readable listener means a connection is pending, so the accept that follows does not
    // block.
    EXPECT_TRUE(readable(listener, 1000));
    sockaddr_storage peer{};
    int peerLength = sizeof peer;
    SOCKET accepted = accept(listener, raw(peer), &peerLength);
    // The peer address must come back at the family's size, 16 bytes for IPv4 and 28 for IPv6.
    EXPECT_EQ(peerLength, lengthOf(server));
    EXPECT_EQ(peer.ss_family, f.family);
    // The caller owns the accepted socket and must close it.
    return accepted;
  }
};

TEST_P(LoopbackFamilies, UdpDatagramsGoBothWays) {
  const Family f = GetParam();
  Socket receiver(f.family, SOCK_DGRAM);
  Socket sender(f.family, SOCK_DGRAM);
  ASSERT_NE(receiver.get(), INVALID_SOCKET);
  // bindTo returns the address actually bound, with the port the system chose, so it can serve as
  // the destination.
  sockaddr_storage to = receiver.bindTo(f.local, f.family);
  // On IPv4 the sender binds a different loopback address, so the source seen by the receiver is
  // checked against that exact address and port.
  sockaddr_storage senderAddress = sender.bindTo(f.sender, f.family);

  // The literal holds embedded null bytes, so its length is given as 8 and not taken from strlen.
  const char request[] = "NETD\x20\0\0\0";
  ASSERT_EQ(sendto(sender, request, 8, 0, raw(to), lengthOf(to)), 8);
  ASSERT_TRUE(readable(receiver, 1000));
  char buffer[64] = {};
  sockaddr_storage from{};
  int fromLength = sizeof from;
  ASSERT_EQ(recvfrom(receiver, buffer, sizeof buffer, 0, raw(from), &fromLength), 8);
  EXPECT_EQ(std::memcmp(buffer, request, 8), 0);
  EXPECT_EQ(fromLength, lengthOf(senderAddress));
  // The whole source structure, with family, port and address, must equal what the sender's
  // getsockname reported.
  EXPECT_EQ(std::memcmp(&from, &senderAddress, static_cast<size_t>(fromLength)), 0);

  // The reply to the sender's address, received on a connected socket; the
  // system's callers give the whole storage's length whatever the family.
  ASSERT_EQ(connect(sender, raw(to), lengthOf(to)), 0);
  ASSERT_EQ(sendto(receiver, "MODEL:x", 7, 0, raw(from), sizeof(sockaddr_storage)), 7);
  ASSERT_TRUE(readable(sender, 1000));
  // After connect the sender can use recv without an address, and the reply from `to` reaches it.
  EXPECT_EQ(recv(sender, buffer, sizeof buffer, 0), 7);
  EXPECT_EQ(std::string(buffer, 7), "MODEL:x");
}

TEST_P(LoopbackFamilies, TcpStreamCarriesTextAndEndsOnShutdown) {
  Socket listener(GetParam().family, SOCK_STREAM);
  Socket client(GetParam().family, SOCK_STREAM);
  // The accepted end is wrapped so it closes when the test ends.
  Socket accepted(connectStream(listener, client));
  ASSERT_NE(accepted.get(), INVALID_SOCKET);

  const std::string text = "@TYV_SET Copies=2";
  ASSERT_EQ(send(client, text.data(), static_cast<int>(text.size()), 0), static_cast<int>(text.size()));
  // Shutting the client's send side gives the server an end of stream, which ends the read loop.
  ASSERT_EQ(shutdown(client, SD_SEND), 0);
  std::string received;
  char buffer[8];
  // The 8-byte buffer forces at least three reads for the 17-byte text before recv returns 0.
  for (int n; (n = recv(accepted, buffer, sizeof buffer, 0)) > 0;) received.append(buffer, static_cast<size_t>(n));
  EXPECT_EQ(received, text);
  // The end of the stream: readable, and a receive of 0 bytes.
  EXPECT_TRUE(readable(accepted, 0));
  EXPECT_EQ(recv(accepted, buffer, sizeof buffer, 0), 0);
}

TEST_P(LoopbackFamilies, SendingToAPeerThatHasGoneResets) {
  Socket listener(GetParam().family, SOCK_STREAM);
  Socket client(GetParam().family, SOCK_STREAM);
  // The accepted end stays a bare SOCKET here because the test closes it itself.
  SOCKET accepted = connectStream(listener, client);
  ASSERT_NE(accepted, INVALID_SOCKET);
  ASSERT_EQ(closesocket(accepted), 0);

  // The first send may still be taken; the peer's reset fails a later one,
  // and no signal ends the process.
  int result = 0;
  // Makes up to 100 one-byte sends, each followed by a 10 ms wait so the reset has time to arrive.
  // The loop stops at the first send that does not return 1.
  for (int i = 0; i < 100 && (result = send(client, "x", 1, 0)) == 1; ++i) readable(client, 10);
  EXPECT_EQ(result, SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAECONNRESET);
}

TEST_P(LoopbackFamilies, ConnectingWhereNobodyListensIsRefused) {
  const Family f = GetParam();
  // A bound stream socket that does not listen holds the port.
  Socket holder(f.family, SOCK_STREAM);
  // The port belongs to a socket that never listens, so no other socket takes it and a connect
  // finds no listener.
  sockaddr_storage target = holder.bindTo(f.local, f.family);
  Socket client(f.family, SOCK_STREAM);
  EXPECT_EQ(connect(client, raw(target), lengthOf(target)), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
}

TEST_P(LoopbackFamilies, OversizedDatagramFailsAndIsConsumed) {
  const Family f = GetParam();
  Socket receiver(f.family, SOCK_DGRAM);
  Socket sender(f.family, SOCK_DGRAM);
  sockaddr_storage to = receiver.bindTo(f.local, f.family);
  sender.bindTo(f.sender, f.family);

  // 65 bytes is one more than the receive buffer holds, with 'P' marking the first byte.
  std::vector<char> big(65, 'B');
  big[0] = 'P';
  ASSERT_EQ(sendto(sender, big.data(), 65, 0, raw(to), lengthOf(to)), 65);
  // A second datagram is queued behind the big one to show that the big one is gone after the
  // failed receive.
  ASSERT_EQ(sendto(sender, "next", 4, 0, raw(to), lengthOf(to)), 4);

  char buffer[64] = {};
  sockaddr_storage from{};
  int fromLength = sizeof from;
  ASSERT_TRUE(readable(receiver, 1000));
  // The datagram does not fit, so recvfrom fails with WSAEMSGSIZE. It still fills the buffer with
  // the first 64 bytes and the source address, and the 65th byte is dropped.
  EXPECT_EQ(recvfrom(receiver, buffer, sizeof buffer, 0, raw(from), &fromLength), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEMSGSIZE);
  EXPECT_EQ(buffer[0], 'P');
  EXPECT_EQ(buffer[63], 'B');
  EXPECT_EQ(from.ss_family, f.family);

  ASSERT_TRUE(readable(receiver, 1000));
  // The next receive returns the following datagram, not the rest of the big one.
  EXPECT_EQ(recv(receiver, buffer, sizeof buffer, 0), 4);
  EXPECT_EQ(std::string(buffer, 4), "next");
}

// The IPv6 receiver and sender both bind [::1] with port 0, so they differ only in port. The name
// lambda labels the runs IPv4 and IPv6.
INSTANTIATE_TEST_SUITE_P(Winsock, LoopbackFamilies,
                         ::testing::Values(Family{AF_INET, "127.0.0.21:0", "127.0.0.22:0"},
                                           Family{AF_INET6, "[::1]:0", "[::1]:0"}),
                         [](const auto& info) { return info.param.family == AF_INET ? "IPv4" : "IPv6"; });

// Runs the clock fast for the length of a test.
class FastClock : public ::testing::Test {
 protected:
  // A speed of 1000 makes a virtual second pass in about a real millisecond. TearDown restores
  // speed 1 so later tests run at normal pace.
  void SetUp() override { platform::clock::setSpeed(1000); }
  void TearDown() override { platform::clock::setSpeed(1); }

  template <class Call>
  static std::chrono::milliseconds realTimeOf(Call call) {
    const auto start = std::chrono::steady_clock::now();
    call();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  }
};

TEST_F(FastClock, SelectWaitsVirtualTime) {
  Socket s(AF_INET, SOCK_DGRAM);
  s.bindTo("127.0.0.23:0", AF_INET);
  fd_set set;
  FD_ZERO(&set);
  FD_SET(s, &set);
  timeval threeSeconds{3, 0};
  int result = -1;
  // A 3-second virtual timeout on a socket with no data should end in about 3 real milliseconds;
  // the bounds allow 2 to 999.
  const auto took = realTimeOf([&] { result = select(0, &set, nullptr, nullptr, &threeSeconds); });
  EXPECT_EQ(result, 0);
  // On timeout select leaves the set empty.
  EXPECT_EQ(set.fd_count, 0u);
  EXPECT_LT(took.count(), 1000);
  EXPECT_GE(took.count(), 2);
}

TEST_F(FastClock, ReceiveTimeOutGivesTimedOut) {
  Socket s(AF_INET, SOCK_DGRAM);
  s.bindTo("127.0.0.24:0", AF_INET);
  // SO_RCVTIMEO takes a DWORD count of milliseconds. 5000 virtual milliseconds should pass in
  // about 5 real ones, well under the 2000 allowed.
  const DWORD fiveSeconds = 5000;
  ASSERT_EQ(setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&fiveSeconds), sizeof fiveSeconds), 0);

  char buffer[16];
  int result = 0;
  const auto took = realTimeOf([&] { result = recv(s, buffer, sizeof buffer, 0); });
  EXPECT_EQ(result, SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAETIMEDOUT);
  EXPECT_LT(took.count(), 2000);
}

TEST(Winsock, TimeOutsReadBackInMilliseconds) {
  Socket s(AF_INET, SOCK_DGRAM);
  for (int option : {SO_RCVTIMEO, SO_SNDTIMEO}) {
    const DWORD ms = 3000;
    // Each timeout is written as a DWORD of milliseconds and must read back as the same number at
    // the same size.
    ASSERT_EQ(setsockopt(s, SOL_SOCKET, option, reinterpret_cast<const char*>(&ms), sizeof ms), 0);
    DWORD readBack = 0;
    int length = sizeof readBack;
    ASSERT_EQ(getsockopt(s, SOL_SOCKET, option, reinterpret_cast<char*>(&readBack), &length), 0);
    EXPECT_EQ(readBack, ms) << option;
    EXPECT_EQ(length, static_cast<int>(sizeof(DWORD)));
  }
}

TEST(Winsock, NonBlockingReceiveWouldBlock) {
  Socket s(AF_INET, SOCK_DGRAM);
  s.bindTo("127.0.0.25:0", AF_INET);
  u_long on = 1;
  // FIONBIO with a nonzero value makes the socket non-blocking, so recv with no data fails at once
  // with WSAEWOULDBLOCK.
  ASSERT_EQ(ioctlsocket(s, FIONBIO, &on), 0);
  char buffer[16];
  EXPECT_EQ(recv(s, buffer, sizeof buffer, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
  // pending starts at 99 so the check shows that FIONREAD wrote 0.
  u_long pending = 99;
  EXPECT_EQ(ioctlsocket(s, FIONREAD, &pending), 0);
  EXPECT_EQ(pending, 0u);
}

// Waits for a non-blocking connect: true when it completed (writable), false
// when it failed (the exception set, with the reason in SO_ERROR).
bool connectCompleted(SOCKET s, int& error) {
  fd_set writeSet;
  fd_set exceptSet;
  FD_ZERO(&writeSet);
  FD_ZERO(&exceptSet);
  FD_SET(s, &writeSet);
  FD_SET(s, &exceptSet);
  // The timeout is one second, and exactly one of the two sets is expected to hold the socket.
  timeval second{1, 0};
  EXPECT_EQ(select(0, nullptr, &writeSet, &exceptSet, &second), 1);
  int length = sizeof error;
  // SO_ERROR is read in both cases: 0 after success, the connect's error after failure.
  EXPECT_EQ(getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length), 0);
  // Writable means the connect completed; otherwise the socket was left in the exception set.
  return FD_ISSET(s, &writeSet);
}

TEST(Winsock, NonBlockingConnectsReportThroughSelect) {
  Socket listener(AF_INET, SOCK_STREAM);
  sockaddr_storage server = listener.bindTo("127.0.0.29:0", AF_INET);
  ASSERT_EQ(listen(listener, 1), 0);
  Socket holder(AF_INET, SOCK_STREAM);
  // The holder binds the same address on its own port but never listens, so connecting there is
  // refused.
  sockaddr_storage refusing = holder.bindTo("127.0.0.29:0", AF_INET);

  for (auto [target, succeeds] : {std::pair{server, true}, {refusing, false}}) {
    Socket client(AF_INET, SOCK_STREAM);
    u_long on = 1;
    ASSERT_EQ(ioctlsocket(client, FIONBIO, &on), 0);
    // On loopback a non-blocking connect may finish at once or fail with WSAEWOULDBLOCK while in
    // progress. Either way select then reports the outcome.
    if (connect(client, raw(target), lengthOf(target)) == SOCKET_ERROR) {
      ASSERT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    }
    int error = -1;
    EXPECT_EQ(connectCompleted(client, error), succeeds);
    // A refused connect leaves WSAECONNREFUSED in SO_ERROR.
    EXPECT_EQ(error, succeeds ? 0 : WSAECONNREFUSED);
  }
}

TEST(Winsock, PortUnreachableShowsAsReadableThenResetOnConnectedUdp) {
  Socket holder(AF_INET, SOCK_STREAM);  // keeps the port from being reused meanwhile
  // The port is held by a stream socket, so no datagram socket receives at that address.
  sockaddr_storage closed = holder.bindTo("127.0.0.26:0", AF_INET);
  Socket s(AF_INET, SOCK_DGRAM);
  ASSERT_EQ(connect(s, raw(closed), lengthOf(closed)), 0);
  // The send itself succeeds. The refusal arrives later and makes the socket readable, and the
  // recv then reports WSAECONNRESET.
  ASSERT_EQ(send(s, "\x05", 1, 0), 1);
  ASSERT_TRUE(readable(s, 1000));
  char buffer[64];
  EXPECT_EQ(recv(s, buffer, sizeof buffer, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAECONNRESET);
}

TEST(Winsock, OptionsTakeWinsockNumbers) {
  Socket s(AF_INET, SOCK_DGRAM);
  const DWORD on = 1;
  // Options on SOL_SOCKET and IPPROTO_IP take DWORD values and must read back the same.
  ASSERT_EQ(setsockopt(s, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on), sizeof on), 0);
  ASSERT_EQ(setsockopt(s, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on), sizeof on), 0);
  const DWORD ttl = 7;
  ASSERT_EQ(setsockopt(s, IPPROTO_IP, IP_TTL, reinterpret_cast<const char*>(&ttl), sizeof ttl), 0);
  for (int option : {SO_BROADCAST, SO_REUSEADDR}) {
    DWORD value = 0;
    int length = sizeof value;
    ASSERT_EQ(getsockopt(s, SOL_SOCKET, option, reinterpret_cast<char*>(&value), &length), 0);
    EXPECT_EQ(value, 1u) << option;
  }
  DWORD value = 0;
  int length = sizeof value;
  ASSERT_EQ(getsockopt(s, IPPROTO_IP, IP_TTL, reinterpret_cast<char*>(&value), &length), 0);
  EXPECT_EQ(value, 7u);
  // length still holds 4 from the previous read, and SO_TYPE reports SOCK_DGRAM.
  ASSERT_EQ(getsockopt(s, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&value), &length), 0);
  EXPECT_EQ(value, static_cast<DWORD>(SOCK_DGRAM));

  // An option number the layer does not know fails with WSAENOPROTOOPT.
  EXPECT_EQ(setsockopt(s, SOL_SOCKET, 0x7777, reinterpret_cast<const char*>(&on), sizeof on), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOPROTOOPT);
}

TEST(Winsock, Ipv6MulticastOptionsOnLoopback) {
  Socket s(AF_INET6, SOCK_DGRAM);
  const DWORD loopbackIndex = 1;
  // IPV6_MULTICAST_IF takes an interface index as a DWORD. The index and the hop count must both
  // read back as 1.
  EXPECT_EQ(setsockopt(s, IPPROTO_IPV6, IPV6_MULTICAST_IF, reinterpret_cast<const char*>(&loopbackIndex),
                       sizeof loopbackIndex),
            0)
      << WSAGetLastError();
  const DWORD hops = 1;
  EXPECT_EQ(setsockopt(s, IPPROTO_IPV6, IPV6_MULTICAST_HOPS, reinterpret_cast<const char*>(&hops), sizeof hops), 0);
  for (int option : {IPV6_MULTICAST_IF, IPV6_MULTICAST_HOPS}) {
    DWORD value = 0;
    int length = sizeof value;
    ASSERT_EQ(getsockopt(s, IPPROTO_IPV6, option, reinterpret_cast<char*>(&value), &length), 0) << option;
    EXPECT_EQ(value, 1u) << option;
  }
}

TEST(Winsock, FailuresGiveWinsockNumbers) {
  // first holds the address under test; second and stream stay unbound.
  Socket first(AF_INET, SOCK_DGRAM);
  sockaddr_storage taken = first.bindTo("127.0.0.30:0", AF_INET);
  Socket second(AF_INET, SOCK_DGRAM);
  Socket stream(AF_INET, SOCK_STREAM);
  // TEST-NET-3: an address no interface of this machine has.
  sockaddr_storage foreign = address("203.0.113.7:0", AF_INET);
  // Each case pairs a call with the Winsock error it must leave. The lambdas capture the sockets
  // by reference, so all cases share them.
  struct Case {
    const char* what;
    std::function<int()> call;
    int error;
  } cases[] = {
      {"bind to a port in use", [&] { return bind(second, raw(taken), lengthOf(taken)); }, WSAEADDRINUSE},
      {"bind twice", [&] { return bind(first, raw(taken), lengthOf(taken)); }, WSAEINVAL},
      {"bind to a foreign address", [&] { return bind(second, raw(foreign), lengthOf(foreign)); }, WSAEADDRNOTAVAIL},
      {"listen on a datagram socket", [&] { return listen(first, 1); }, WSAEOPNOTSUPP},
      {"receive on no connection",
       [&] {
         char b;
         return recv(stream, &b, 1, 0);
       },
       WSAENOTCONN},
  };
  for (const auto& c : cases) {
    // Each call must fail and set its own error, so the error is read right after the call.
    EXPECT_EQ(c.call(), SOCKET_ERROR) << c.what;
    EXPECT_EQ(WSAGetLastError(), c.error) << c.what;
  }
}

TEST(Winsock, Ipv4MulticastInterfaceByAddress) {
  Socket s(AF_INET, SOCK_DGRAM);
  in_addr loopback{};
  loopback.s_addr = inet_addr("127.0.0.1");
  // IP_MULTICAST_IF takes the interface's IPv4 address as an in_addr and must read back the same.
  ASSERT_EQ(setsockopt(s, IPPROTO_IP, IP_MULTICAST_IF, reinterpret_cast<const char*>(&loopback), sizeof loopback), 0)
      << WSAGetLastError();
  in_addr readBack{};
  int length = sizeof readBack;
  ASSERT_EQ(getsockopt(s, IPPROTO_IP, IP_MULTICAST_IF, reinterpret_cast<char*>(&readBack), &length), 0);
  EXPECT_EQ(readBack.s_addr, loopback.s_addr);
  const BYTE off = 0;  // a single byte, as Winsock allows for the loop option
  EXPECT_EQ(setsockopt(s, IPPROTO_IP, IP_MULTICAST_LOOP, reinterpret_cast<const char*>(&off), 1), 0);
  // loop starts at 1 so the read shows the option was cleared; it reads back as a DWORD although
  // it was written as one byte.
  DWORD loop = 1;
  length = sizeof loop;
  ASSERT_EQ(getsockopt(s, IPPROTO_IP, IP_MULTICAST_LOOP, reinterpret_cast<char*>(&loop), &length), 0);
  EXPECT_EQ(loop, 0u);
}

TEST(Winsock, RawSocketsAreRefused) {
  // Raw sockets are refused with WSAEACCES.
  SOCKET s = socket(AF_INET, SOCK_RAW, IPPROTO_UDP);
  EXPECT_EQ(s, INVALID_SOCKET);
  EXPECT_EQ(WSAGetLastError(), WSAEACCES);
}

TEST(Winsock, ASocketHandleThatIsAFileIsNoSocket) {
  FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  // A C runtime descriptor cast to SOCKET is not a socket: closesocket fails with WSAENOTSOCK and
  // leaves the file open.
  const SOCKET notASocket = static_cast<SOCKET>(::fileno(file));
  EXPECT_EQ(closesocket(notASocket), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
  // The file's descriptor is still open: the write reaches it.
  EXPECT_NE(std::fputs("still open", file), EOF);
  EXPECT_EQ(std::fflush(file), 0);
  std::fclose(file);
}

TEST(Winsock, ClosedSocketsAreNotSockets) {
  SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
  // Once closed, the handle fails every call with WSAENOTSOCK, a second close included, and
  // INVALID_SOCKET is refused as well.
  ASSERT_EQ(closesocket(s), 0);
  char buffer[4];
  EXPECT_EQ(recv(s, buffer, sizeof buffer, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
  EXPECT_EQ(closesocket(s), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
  EXPECT_EQ(closesocket(INVALID_SOCKET), SOCKET_ERROR);
  // readable returns false because select fails on the closed handle.
  EXPECT_FALSE(readable(s, 0));
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
}

TEST(Winsock, SocketSetsHoldCountedSockets) {
  fd_set set;
  FD_ZERO(&set);
  // The set is a counted list of sockets, not a bit map: adding 5 twice stores it once, and 3000
  // is stored like any other value.
  FD_SET(5, &set);
  FD_SET(5, &set);
  FD_SET(3000, &set);
  EXPECT_EQ(set.fd_count, 2u);
  EXPECT_TRUE(FD_ISSET(3000, &set));
  // Adding 100 more stops the count at FD_SETSIZE entries.
  for (SOCKET s = 0; s < 100; ++s) FD_SET(s + 10, &set);
  EXPECT_EQ(set.fd_count, static_cast<u_int>(FD_SETSIZE));

  fd_set empty;
  FD_ZERO(&empty);
  timeval zero{0, 0};
  // select with no socket in any set fails with WSAEINVAL, even with a zero timeout.
  EXPECT_EQ(select(0, &empty, nullptr, nullptr, &zero), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
}

TEST(Winsock, SelectServesSocketsAboveTheCLibrarysLimit) {
  Socket low(AF_INET, SOCK_DGRAM);
  sockaddr_storage to = low.bindTo("127.0.0.27:0", AF_INET);
  // A socket numbered above 1024 (the C library's fd_set holds no such one).
  std::vector<SOCKET> filler;
  SOCKET high = INVALID_SOCKET;
  while ((high = socket(AF_INET, SOCK_DGRAM, 0)) != INVALID_SOCKET && high <= 1100) filler.push_back(high);
  ASSERT_NE(high, INVALID_SOCKET);
  Socket s(high);
  // Closing the fillers leaves only the high socket open.
  for (SOCKET f : filler) closesocket(f);
  ASSERT_GT(s.get(), 1024u);
  sockaddr_storage highAddress = s.bindTo("127.0.0.28:0", AF_INET);
  // A datagram from the high socket to low shows that the high socket sends, and draining it
  // leaves low with nothing to read.
  ASSERT_EQ(sendto(s, "x", 1, 0, raw(to), lengthOf(to)), 1);
  EXPECT_TRUE(readable(low, 1000));
  char drained[4];
  ASSERT_EQ(recv(low, drained, sizeof drained, 0), 1);

  ASSERT_EQ(sendto(low, "y", 1, 0, raw(highAddress), lengthOf(highAddress)), 1);
  fd_set set;
  FD_ZERO(&set);
  FD_SET(low, &set);
  FD_SET(s, &set);
  timeval second{1, 0};
  // Only the high socket has data, so select returns 1 and removes low from the set.
  ASSERT_EQ(select(0, &set, nullptr, nullptr, &second), 1);
  EXPECT_TRUE(FD_ISSET(s, &set));
  EXPECT_FALSE(FD_ISSET(low, &set));
}

TEST(Winsock, StartupFillsTheRecord) {
  WSADATA data{};
  // Each successful WSAStartup adds a start. A second call may ask for 1.1, which wVersion then
  // reports while wHighVersion stays 2.2.
  EXPECT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
  EXPECT_EQ(data.wVersion, MAKEWORD(2, 2));
  EXPECT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
  EXPECT_EQ(data.wVersion, MAKEWORD(1, 1));
  EXPECT_EQ(data.wHighVersion, MAKEWORD(2, 2));
  // Version 1.0 is refused with WSAVERNOTSUPPORTED.
  EXPECT_EQ(WSAStartup(MAKEWORD(1, 0), &data), WSAVERNOTSUPPORTED);
  // Each cleanup ends one start; the refused version started nothing.
  EXPECT_EQ(WSACleanup(), 0);
  EXPECT_EQ(WSACleanup(), 0);
  EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
}

}  // namespace
