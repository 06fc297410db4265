/*
 * Tests the pellam::net helpers for host names, address text and UDP sockets. Resolved and AllZero
 * let each test see what ResolveAddress leaves in its buffer and length, whether it succeeds or
 * fails. The empty host is checked against this computer's own name, both through TextToIPv4 and
 * through ResolveAddress. OpenUdpSocket is checked for the address it binds, a refused second open
 * and CloseSocket resetting the handle.
 */
#include "net_helpers.h"

#include <win/kernel.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace pellam::net {
namespace {

// The buffer is filled with 0xAB first, so a failed resolve that clears it can be told from one
// that leaves it untouched.
sockaddr_storage Resolved(const std::wstring& host, const std::wstring& service, int family, int& length) {
  sockaddr_storage out;
  std::memset(&out, 0xAB, sizeof out);
  ResolveAddress(host, service, family, out, length);
  return out;
}

bool AllZero(const sockaddr_storage& address) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(&address);
  return std::all_of(bytes, bytes + sizeof address, [](unsigned char b) { return b == 0; });
}

TEST(HostNames, ThisComputerHasAName) {
  std::wstring name;
  ASSERT_TRUE(GetLocalHostName(name));
  EXPECT_FALSE(name.empty());
  // Its name resolves as this computer: to what the empty host gives.
  uint32_t byName = 0, byEmpty = 0;
  ASSERT_TRUE(TextToIPv4(name, byName));
  ASSERT_TRUE(TextToIPv4(L"", byEmpty));
  EXPECT_EQ(byName, byEmpty);
}

TEST(HostNames, TextToIPv4TakesDottedTextsAndNames) {
  // Short dotted forms put the last part in the low bits: "10.1" gives 0x0A000001.
  struct Case {
    const wchar_t* text;
    uint32_t address;
  } cases[] = {
      {L"192.168.1.20", 0xC0A80114}, {L"10.1", 0x0A000001},      {L"255.255.255.255", 0xFFFFFFFF},
      {L"localhost", 0x7F000001},    {L"LOCALHOST", 0x7F000001},
  };
  for (const Case& c : cases) {
    uint32_t address = 0;
    EXPECT_TRUE(TextToIPv4(c.text, address)) << Narrow(c.text);
    EXPECT_EQ(address, c.address) << Narrow(c.text);
  }
}

TEST(HostNames, ResolveAddressTakesNamesAndTheEmptyHost) {
  int length = 0;
  sockaddr_storage local = Resolved(L"localhost", L"53550", AF_INET, length);
  ASSERT_EQ(length, static_cast<int>(sizeof(sockaddr_in)));
  const auto& v4 = reinterpret_cast<const sockaddr_in&>(local);
  EXPECT_EQ(ntohl(v4.sin_addr.s_addr), 0x7F000001u);
  EXPECT_EQ(ntohs(v4.sin_port), 53550);

  // The empty host is this computer, the empty service port 0.
  std::wstring name;
  ASSERT_TRUE(GetLocalHostName(name));
  int ownLength = 0, emptyLength = 0;
  sockaddr_storage own = Resolved(name, L"0", AF_INET, ownLength);
  sockaddr_storage empty = Resolved(L"", L"", AF_INET, emptyLength);
  ASSERT_EQ(emptyLength, ownLength);
  // Only the first ownLength bytes are the address; the rest of the storage is not compared.
  EXPECT_EQ(std::memcmp(&own, &empty, static_cast<size_t>(ownLength)), 0);
  EXPECT_EQ(reinterpret_cast<const sockaddr_in&>(empty).sin_port, 0);

  // Numeric texts as before, the IPv6 zone included.
  sockaddr_storage v6 = Resolved(L"fe80::5%3", L"53550", AF_INET6, length);
  EXPECT_EQ(length, static_cast<int>(sizeof(sockaddr_in6)));
  // The "%3" zone suffix becomes the scope id.
  EXPECT_EQ(reinterpret_cast<const sockaddr_in6&>(v6).sin6_scope_id, 3u);
}

TEST(HostNames, WhatDoesNotResolveLeavesTheBufferEmpty) {
  // Length starts at 1, so the check below shows that a failure sets it to 0.
  int length = 1;
  // A literal of the other family, and a service that is no number.
  EXPECT_TRUE(AllZero(Resolved(L"127.0.0.1", L"53550", AF_INET6, length)));
  EXPECT_EQ(length, 0);
  EXPECT_TRUE(AllZero(Resolved(L"127.0.0.1", L"scanner", AF_INET, length)));
  SOCKET s = INVALID_SOCKET;
  EXPECT_FALSE(OpenUdpSocket(L"127.0.0.1", AF_INET6, s));
  EXPECT_EQ(s, INVALID_SOCKET);
}

TEST(HostNames, SocketsOpenFromANamedLocalAddress) {
  SOCKET s = INVALID_SOCKET;
  ASSERT_TRUE(OpenUdpSocket(L"localhost", AF_INET, s));
  sockaddr_storage bound{};
  int length = sizeof bound;
  ASSERT_EQ(getsockname(s, reinterpret_cast<sockaddr*>(&bound), &length), 0);
  EXPECT_EQ(AddressToText(reinterpret_cast<sockaddr*>(&bound), length), L"127.0.0.1");
  // The variable already holds a socket.
  EXPECT_FALSE(OpenUdpSocket(L"localhost", AF_INET, s));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  CloseSocket(s);
  // CloseSocket resets the caller's variable as well.
  EXPECT_EQ(s, INVALID_SOCKET);
}

}  // namespace
}  // namespace pellam::net
