/*
 * Tests ICMP echo on raw IPPROTO_ICMP sockets. A request sent with sendto is answered by a
 * responder, either one for the process (setResponder) or a host list for the whole machine
 * (setMachineAnsweringHosts). The reply is read with select and recvfrom as a full IPv4 datagram:
 * a 20-byte header followed by the ICMP message. Helpers build the 48-byte request, run one ping,
 * and check a reply's header fields and both checksums. The Echo fixture sets the clock speed to
 * 50 and restores the speed, the responder and the socket in TearDown. The last two tests use the
 * real kernel echo, and the loopback test is skipped where no ICMP socket can be had.
 */
#include "../files/scoped_machine.h"
#include "private_network.h"

#include <platform/clock.h>
#include <platform/echo.h>
#include <win/winsock.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace platform::echo;

// An echo request as the address setting builds it: 48 bytes, identifier and
// sequence number stored little-endian, the send time at byte 12, then 32
// bytes of pattern.
std::vector<BYTE> echoRequest(WORD identifier, DWORD sendTime) {
  std::vector<BYTE> request(48, 0);
  // Type 8 is an echo request, and the code byte stays 0. Bytes 4-5 hold the identifier and bytes
  // 6-7 the sequence number, both set to the same value.
  request[0] = 8;
  request[4] = request[6] = static_cast<BYTE>(identifier & 0xFF);
  request[5] = request[7] = static_cast<BYTE>(identifier >> 8);
  // The send time is copied in host byte order, so the reply must carry these four bytes back
  // unchanged.
  std::memcpy(&request[12], &sendTime, 4);
  for (int i = 0; i < 32; ++i) request[16 + i] = static_cast<BYTE>(0x20 + i);
  // The checksum is taken while bytes 2-3 are still zero, then stored high byte first, so a
  // checksum over the whole message later comes out 0.
  const WORD checksum = internetChecksum(request.data(), request.size());
  request[2] = static_cast<BYTE>(checksum >> 8);
  request[3] = static_cast<BYTE>(checksum & 0xFF);
  return request;
}

sockaddr_in addressOf(const char* text) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = inet_addr(text);
  return address;
}

struct Received {
  // SOCKET_ERROR here means either nothing arrived within the wait or recvfrom failed.
  int length = SOCKET_ERROR;
  std::vector<BYTE> datagram;
  std::string from;
};

// One ping as the system does it: send, wait at most 1 s, receive.
Received ping(SOCKET s, const char* to, WORD identifier, int bufferSize = 324) {
  const auto request = echoRequest(identifier, 0x01020304);
  const sockaddr_in address = addressOf(to);
  EXPECT_EQ(sendto(s, reinterpret_cast<const char*>(request.data()), static_cast<int>(request.size()), 0,
                   reinterpret_cast<const sockaddr*>(&address), sizeof address),
            48);
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(s, &readable);
  timeval second{1, 0};
  Received result;
  // If select reports no readable socket within the wait, the result keeps length SOCKET_ERROR and
  // an empty datagram.
  if (select(0, &readable, nullptr, nullptr, &second) != 1) return result;
  // The buffer is zero-filled first, so after a truncated receive the bytes past what arrived read
  // as 0.
  result.datagram.assign(static_cast<std::size_t>(bufferSize), 0);
  sockaddr_in from{};
  int fromLength = sizeof from;
  result.length = recvfrom(s, reinterpret_cast<char*>(result.datagram.data()), bufferSize, 0,
                           reinterpret_cast<sockaddr*>(&from), &fromLength);
  result.from = inet_ntoa(from.sin_addr);
  return result;
}

class Echo : public ScopedMachine {
 protected:
  void SetUp() override {
    ScopedMachine::SetUp();
    platform::clock::setSpeed(50);
  }
  void TearDown() override {
    if (raw_ != INVALID_SOCKET) {
      EXPECT_EQ(closesocket(raw_), 0);
    }
    // Clears the process responder so it does not carry into the next test.
    setResponder({});
    platform::clock::setSpeed(1);
    ScopedMachine::TearDown();
  }
  // The ping's raw socket, closed at the end of the test.
  SOCKET raw() {
    // Kept in raw_ so TearDown can close it.
    raw_ = socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    return raw_;
  }

 private:
  SOCKET raw_ = INVALID_SOCKET;
};

void expectEchoReply(const Received& reply, const char* from, WORD identifier) {
  // A reply is the 20-byte IPv4 header plus the 48-byte echo, 68 bytes in all.
  ASSERT_EQ(reply.length, 20 + 48);
  EXPECT_EQ(reply.from, from);
  // 0x45 is IPv4 with a five-word (20-byte) header, and byte 9 is the protocol field.
  EXPECT_EQ(reply.datagram[0], 0x45);
  EXPECT_EQ(reply.datagram[9], IPPROTO_ICMP);
  EXPECT_EQ(internetChecksum(reply.datagram.data(), 20), 0);  // a sound header
  EXPECT_EQ(reply.datagram[20], 0);                           // echo reply
  // ICMP offsets 4 and 6 become datagram bytes 24 and 26, read back little-endian as they were
  // written.
  EXPECT_EQ(reply.datagram[24] | reply.datagram[25] << 8, identifier);
  EXPECT_EQ(reply.datagram[26] | reply.datagram[27] << 8, identifier);
  DWORD sendTime = 0;
  // The send time, at ICMP offset 12, sits at datagram byte 32.
  std::memcpy(&sendTime, &reply.datagram[32], 4);
  EXPECT_EQ(sendTime, 0x01020304u);
  EXPECT_EQ(internetChecksum(reply.datagram.data() + 20, 48), 0);
}

TEST_F(Echo, TheDoubleAnswersForItsHostsOnly) {
  setResponder(hostsAnswering({"192.168.1.20", "10.0.0.5"}));
  const SOCKET s = raw();
  ASSERT_NE(s, INVALID_SOCKET);

  const Received answered = ping(s, "192.168.1.20", 1);
  expectEchoReply(answered, "192.168.1.20", 1);
  EXPECT_EQ(answered.datagram[8], 64);  // the time-to-live
  expectEchoReply(ping(s, "10.0.0.5", 2), "10.0.0.5", 2);

  const auto before = platform::clock::now();
  // No reply arrives for a host not in the list, so select times out.
  EXPECT_EQ(ping(s, "192.168.1.21", 3).length, SOCKET_ERROR);  // nothing arrived within the second
  // The wait is measured on the platform clock and must span at least the full second.
  EXPECT_GE(platform::clock::now() - before, 1000u);
}

TEST_F(Echo, WhateverTheResponderSendsArrivesAsItIs) {
  // A stray message (here a destination-unreachable from a router) arrives
  // like any other datagram; telling it from the reply is the program's part.
  setResponder([](DWORD, const std::vector<BYTE>&) -> std::optional<Answer> {
    // The answer's source becomes the datagram's sender, 255 lands in byte 8 (the time-to-live),
    // and the eight ICMP bytes (type 3, code 1) follow the header: 20 + 8 = 28 bytes.
    return Answer{inet_addr("192.168.1.1"), 255, {3, 1, 0, 0, 0, 0, 0, 0}};
  });
  const SOCKET s = raw();
  ASSERT_NE(s, INVALID_SOCKET);
  const Received stray = ping(s, "192.168.1.20", 1);
  ASSERT_EQ(stray.length, 28);
  EXPECT_EQ(stray.from, "192.168.1.1");
  EXPECT_EQ(stray.datagram[8], 255);
  EXPECT_EQ(stray.datagram[20], 3);
}

TEST_F(Echo, AReplyLargerThanTheBufferFailsWithItsBeginning) {
  setResponder(hostsAnswering({"192.168.1.20"}));
  const SOCKET s = raw();
  ASSERT_NE(s, INVALID_SOCKET);
  // A 24-byte buffer is smaller than the 68-byte reply. recvfrom fails with WSAEMSGSIZE, yet the
  // buffer holds the first 24 bytes, up to the ICMP type at byte 20.
  const Received cut = ping(s, "192.168.1.20", 1, 24);
  EXPECT_EQ(cut.length, SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEMSGSIZE);
  EXPECT_EQ(cut.datagram[0], 0x45);
  EXPECT_EQ(cut.datagram[20], 0);
}

TEST_F(Echo, SendsThatAreNoEchoOfAnAddressAreRefused) {
  setResponder(hostsAnswering({"192.168.1.20"}));
  const SOCKET s = raw();
  ASSERT_NE(s, INVALID_SOCKET);
  const auto request = echoRequest(1, 0);
  const char* data = reinterpret_cast<const char*>(request.data());
  // A send without a destination is refused, as are an IPv6 destination and a four-byte message
  // below.
  EXPECT_EQ(sendto(s, data, 48, 0, nullptr, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEDESTADDRREQ);
  sockaddr_in6 v6{};
  v6.sin6_family = AF_INET6;
  EXPECT_EQ(sendto(s, data, 48, 0, reinterpret_cast<const sockaddr*>(&v6), sizeof v6), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEAFNOSUPPORT);
  const sockaddr_in to = addressOf("192.168.1.20");
  EXPECT_EQ(sendto(s, data, 4, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEINVAL);

  // Raw sockets other than the ping's stay refused.
  EXPECT_EQ(socket(AF_INET, SOCK_RAW, IPPROTO_UDP), INVALID_SOCKET);
  EXPECT_EQ(WSAGetLastError(), WSAEACCES);
}

TEST_F(Echo, HostsSetForTheMachineAnswerInEveryProcess) {
  // The host list is set for the machine, so a child process with its own socket gets answers for
  // it.
  ASSERT_TRUE(setMachineAnsweringHosts(std::vector<std::string>{"192.168.1.20"}));
  EXPECT_TRUE(inChild([] {
    SOCKET s = socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    const bool answered = ping(s, "192.168.1.20", 7).length == 68;
    const bool silent = ping(s, "192.168.1.21", 8).length == SOCKET_ERROR;
    return closesocket(s) == 0 && answered && silent;
  }));

  // A responder of the process goes first.
  setResponder(hostsAnswering({"192.168.1.21"}));
  const SOCKET s = raw();
  ASSERT_NE(s, INVALID_SOCKET);
  EXPECT_EQ(ping(s, "192.168.1.20", 9).length, SOCKET_ERROR);
  expectEchoReply(ping(s, "192.168.1.21", 10), "192.168.1.21", 10);
}

TEST_F(Echo, WithoutADoubleTheMachineDecides) {
  ASSERT_TRUE(setMachineAnsweringHosts(std::vector<std::string>{}));
  // With the machine list cleared and no responder set, whether an ICMP socket opens follows
  // machinePermitsEcho.
  ASSERT_TRUE(setMachineAnsweringHosts(std::nullopt));
  const SOCKET s = raw();
  if (machinePermitsEcho()) {
    EXPECT_NE(s, INVALID_SOCKET);
  } else {
    EXPECT_EQ(s, INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSAEACCES);
  }
}

// A real echo from the kernel, through the same calls.
bool pingLoopback() {
  SOCKET s = socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
  if (s == INVALID_SOCKET) return false;
  const Received reply = ping(s, "127.0.0.1", 0x1234);
  closesocket(s);
  // The kernel sets its own time-to-live, so only a nonzero value is required.
  return reply.length == 68 && reply.from == "127.0.0.1" && reply.datagram[20] == 0 &&
         (reply.datagram[24] | reply.datagram[25] << 8) == 0x1234 &&
         (reply.datagram[26] | reply.datagram[27] << 8) == 0x1234 && reply.datagram[8] > 0 &&
         internetChecksum(reply.datagram.data() + 20, 48) == 0 && internetChecksum(reply.datagram.data(), 20) == 0;
}

TEST_F(Echo, TheMachinesOwnEchoAnswersOnLoopback) {
  // Speed 1 for real kernel traffic.
  platform::clock::setSpeed(1);
  if (machinePermitsEcho()) {
    EXPECT_TRUE(pingLoopback());
    return;
  }
  // Where the machine's settings refuse ICMP sockets, a network namespace of
  // the test's own permits them (when the test may create one).
  if (!inChild(enterPrivateNetwork))
    GTEST_SKIP() << "this machine permits no unprivileged ICMP socket (net.ipv4.ping_group_range) and this "
                    "process may not create a network namespace: no real echo to test";
  // The network namespace is entered only in a child, so this test process's own network is left
  // as it was.
  EXPECT_TRUE(inChild([] { return enterPrivateNetwork() && pingLoopback(); }));
}

}  // namespace
