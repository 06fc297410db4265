/*
 * Checks the Winsock layer's address text and name resolution functions against fixed inputs.
 * toText turns a socket address back into wide text through WSAAddressToStringW and checks the
 * reported length, so each parsed string can be printed again and compared. Address storage comes
 * from the shared helpers raw, lengthOf and nettest::address, with lengthOf giving the family's
 * structure size. The resolver tests expect getaddrinfo failures as Winsock error numbers. They
 * also expect the wide GetAddrInfoW to report WSANOTINITIALISED until WSAStartup has been called.
 */
#include "net_test_support.h"

#include <cstring>
#include <string>

namespace {

using namespace nettest;

// Returns the wide text for an IPv4 or IPv6 address; the length passed in comes from the family,
// 16 bytes for sockaddr_in and 28 for sockaddr_in6.
std::wstring toText(sockaddr_storage& address) {
  wchar_t text[128];
  // The length is passed both ways: it offers 128 characters and comes back as the count written.
  DWORD length = 128;
  EXPECT_EQ(WSAAddressToStringW(raw(address), static_cast<DWORD>(lengthOf(address)), nullptr, text, &length), 0);
  // On success the count includes the terminating null, so "::1" reports 4.
  EXPECT_EQ(length, std::wcslen(text) + 1);
  return text;
}

// Each text is parsed with its family and its port and scope are checked. It must then print back
// unchanged, which holds only for texts already in printed form: IPv6 in brackets when a port is
// present, a bare address when the port is 0.
TEST(AddressText, RoundTripsThroughWinsockForms) {
  struct Case {
    const wchar_t* text;
    int family;
    USHORT port;
    ULONG scope;
  } cases[] = {
      {L"192.168.1.20", AF_INET, 0, 0},
      {L"192.168.1.20:53550", AF_INET, 53550, 0},
      {L"255.255.255.255:49999", AF_INET, 49999, 0},
      {L"::1", AF_INET6, 0, 0},
      {L"fe80::1%2", AF_INET6, 0, 2},
      {L"[fe80::fc:ff:fe00:1%17]:53550", AF_INET6, 53550, 17},
      {L"[ff12::fb88:1]:53550", AF_INET6, 53550, 0},
  };
  for (const auto& c : cases) {
    sockaddr_storage address{};
    // The buffer size goes in and the parser overwrites it with the bytes it used, which must
    // match the family's structure size.
    int length = sizeof address;
    // The parser takes a non-const pointer, so the literal is copied into a writable string first.
    std::wstring text = c.text;
    ASSERT_EQ(WSAStringToAddressW(text.data(), c.family, nullptr, raw(address), &length), 0) << c.text;
    EXPECT_EQ(address.ss_family, c.family) << c.text;
    EXPECT_EQ(length, lengthOf(address)) << c.text;
    // sin_port and sin6_port sit at the same offset, so reading through sockaddr_in gives the port
    // for both families, turned from network order by ntohs.
    EXPECT_EQ(ntohs(reinterpret_cast<sockaddr_in&>(address).sin_port), c.port) << c.text;
    if (c.family == AF_INET6) {
      // Only IPv6 has a scope; "fe80::1%2" yields scope 2 and port 0.
      EXPECT_EQ(reinterpret_cast<sockaddr_in6&>(address).sin6_scope_id, c.scope) << c.text;
    }
    EXPECT_EQ(toText(address), c.text);
  }
}

// A bracketed host without a port parses but prints without brackets, since its port is 0. "10.1"
// is the short form whose last part fills the low 24 bits, so it prints as 10.0.0.1.
TEST(AddressText, BracketedHostWithoutPortAndShortForms) {
  sockaddr_storage address{};
  int length = sizeof address;
  std::wstring text = L"[fe80::1%3]";
  ASSERT_EQ(WSAStringToAddressW(text.data(), AF_INET6, nullptr, raw(address), &length), 0);
  EXPECT_EQ(toText(address), L"fe80::1%3");
  text = L"10.1:80";
  // The length must be reset before reuse because the previous parse overwrote it.
  length = sizeof address;
  ASSERT_EQ(WSAStringToAddressW(text.data(), AF_INET, nullptr, raw(address), &length), 0);
  EXPECT_EQ(toText(address), L"10.0.0.1:80");
}

// Every text here must fail with WSAEINVAL: an address of the other family, port 70000 above
// 65535, a scope that is not a number, an unclosed bracket, an empty text and a host name.
TEST(AddressText, BadTextsAndShortBuffersFail) {
  for (auto [text, family] : {std::pair{L"fe80::1", AF_INET},
                              {L"1.2.3.4", AF_INET6},
                              {L"1.2.3.4:70000", AF_INET},
                              {L"fe80::1%eth0", AF_INET6},
                              {L"[::1", AF_INET6},
                              {L"", AF_INET},
                              {L"printer.local", AF_INET}}) {
    sockaddr_storage address{};
    int length = sizeof address;
    std::wstring copy = text;
    EXPECT_EQ(WSAStringToAddressW(copy.data(), family, nullptr, raw(address), &length), SOCKET_ERROR) << text;
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL) << text;
  }

  // A 16-byte sockaddr_in buffer offered for an IPv6 address fails with WSAEFAULT, and length
  // comes back as the 28 bytes needed.
  sockaddr_in6 small{};
  int length = sizeof(sockaddr_in);
  std::wstring text = L"::1";
  EXPECT_EQ(WSAStringToAddressW(text.data(), AF_INET6, nullptr, reinterpret_cast<sockaddr*>(&small), &length),
            SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
  EXPECT_EQ(length, static_cast<int>(sizeof(sockaddr_in6)));

  sockaddr_storage address = nettest::address("[fe80::1%2]:53550", AF_INET6);
  wchar_t out[8];
  // Eight characters cannot hold the 17-character text plus its null, so the call fails and
  // outLength is set to the 18 needed.
  DWORD outLength = 8;
  EXPECT_EQ(WSAAddressToStringW(raw(address), sizeof(sockaddr_in6), nullptr, out, &outLength), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
  EXPECT_EQ(outLength, std::wcslen(L"[fe80::1%2]:53550") + 1);
  char narrow[32];
  DWORD narrowLength = 32;
  // The narrow form gives the same text into a 32-byte buffer.
  ASSERT_EQ(WSAAddressToStringA(raw(address), sizeof(sockaddr_in6), nullptr, narrow, &narrowLength), 0);
  EXPECT_STREQ(narrow, "[fe80::1%2]:53550");
}

TEST(AddressText, InetAddrTakesTheClassicForms) {
  struct Case {
    const char* text;
    ULONG hostOrder;
  } cases[] = {
      {"192.168.1.20", 0xC0A80114},    {"10.1", 0x0A000001},         {"10.1.2", 0x0A010002},
      {"0x7f.1", 0x7F000001},          {"010.0.0.1", 0x08000001},    {"3232235796", 0xC0A80114},
      {"255.255.255.255", 0xFFFFFFFF}, {"1.2.3.4 rest", 0x01020304}, {" ", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ntohl(inet_addr(c.text)), c.hostOrder) << c.text;
  // A part too large for its bytes fails, such as 256 as the last of four parts or 16777216 after
  // one part, whose 24 bits hold at most 16777215. "08" fails because 8 is not an octal digit.
  // Text after a space is ignored, but other trailing characters fail.
  for (const char* bad : {"", "1.2.3.256", "1.2.3.4.5", "1..2", "a.b.c.d", "1.2.3.4x", "08.1.1.1", "1.16777216"})
    EXPECT_EQ(inet_addr(bad), INADDR_NONE) << bad;
  EXPECT_EQ(inet_addr(nullptr), INADDR_NONE);

  in_addr address{};
  address.s_addr = inet_addr("172.16.5.9");
  // s_b1 is the first byte in network order, the 172 of 172.16.5.9.
  EXPECT_STREQ(inet_ntoa(address), "172.16.5.9");
  EXPECT_EQ(address.S_un.S_un_b.s_b1, 172);
}

// inet_ntop compresses the run of zero bytes, so fe 80 followed by a final 01 prints as "fe80::1".
// An unknown family such as 99 returns null with WSAEAFNOSUPPORT.
TEST(AddressText, Ntop) {
  in6_addr v6{};
  v6.s6_addr[0] = 0xFE;
  v6.s6_addr[1] = 0x80;
  v6.s6_addr[15] = 1;
  char text[INET6_ADDRSTRLEN];
  EXPECT_STREQ(inet_ntop(AF_INET6, &v6, text, sizeof text), "fe80::1");
  EXPECT_EQ(inet_ntop(99, &v6, text, sizeof text), nullptr);
  EXPECT_EQ(WSAGetLastError(), WSAEAFNOSUPPORT);
}

// With AI_NUMERICHOST set, AI_ADDRCONFIG must not reject a literal, so each host gives exactly one
// entry with the hinted socket type and protocol. AF_UNSPEC takes the family from the text.
TEST(Resolver, NumericHostsNeedNoConfiguredFamily) {
  struct Case {
    const char* host;
    int family;
    ULONG scope;
  } cases[] = {
      {"fe80::1%5", AF_INET6, 5}, {"ff12::fb88:1", AF_INET6, 0}, {"2001:db8::7", AF_UNSPEC, 0},
      {"127.0.0.9", AF_INET, 0},  {"192.168.3.4", AF_UNSPEC, 0},
  };
  for (const auto& c : cases) {
    addrinfo hints{};
    hints.ai_family = c.family;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_protocol = IPPROTO_UDP;
    hints.ai_flags = AI_NUMERICHOST | AI_ADDRCONFIG;
    addrinfo* result = nullptr;
    ASSERT_EQ(getaddrinfo(c.host, "53550", &hints, &result), 0) << c.host;
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->ai_next, nullptr) << c.host;
    EXPECT_EQ(result->ai_socktype, SOCK_DGRAM);
    EXPECT_EQ(result->ai_protocol, IPPROTO_UDP);
    // ai_addrlen is the family's structure size, 16 for IPv4 and 28 for IPv6.
    EXPECT_EQ(static_cast<int>(result->ai_addrlen), result->ai_family == AF_INET ? 16 : 28);
    EXPECT_EQ(ntohs(reinterpret_cast<sockaddr_in*>(result->ai_addr)->sin_port), 53550);
    if (result->ai_family == AF_INET6) {
      // The scope after % in the host reaches sin6_scope_id: 5 for "fe80::1%5" and 0 where none is
      // given.
      EXPECT_EQ(reinterpret_cast<sockaddr_in6*>(result->ai_addr)->sin6_scope_id, c.scope) << c.host;
    }
    freeaddrinfo(result);
  }
}

// With AI_NUMERICHOST a name is not looked up and fails with WSAHOST_NOT_FOUND, both returned and
// set as the last error, with result left null.
TEST(Resolver, FailuresGiveWinsockNumbers) {
  addrinfo hints{};
  hints.ai_flags = AI_NUMERICHOST;
  addrinfo* result = nullptr;
  EXPECT_EQ(getaddrinfo("printer.invalid", "49999", &hints, &result), WSAHOST_NOT_FOUND);
  EXPECT_EQ(WSAGetLastError(), WSAHOST_NOT_FOUND);
  EXPECT_EQ(result, nullptr);
  hints.ai_flags = 0;
  hints.ai_family = AF_INET6;
  // An IPv4 literal asked for as AF_INET6 is not found, family 77 is not supported, and a service
  // that is not a number gives WSATYPE_NOT_FOUND.
  EXPECT_EQ(getaddrinfo("10.0.0.1", "49999", &hints, &result), WSAHOST_NOT_FOUND);
  hints.ai_family = 77;
  EXPECT_EQ(getaddrinfo("10.0.0.1", "49999", &hints, &result), WSAEAFNOSUPPORT);
  hints.ai_family = AF_INET;
  EXPECT_EQ(getaddrinfo("10.0.0.1", "port", &hints, &result), WSATYPE_NOT_FOUND);
  // With neither host nor service the call is expected to fail as host not found.
  EXPECT_EQ(getaddrinfo(nullptr, nullptr, &hints, &result), WSAHOST_NOT_FOUND);
}

TEST(Resolver, NamesAndTheWildcard) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_flags = AI_CANONNAME;
  addrinfo* result = nullptr;
  ASSERT_EQ(getaddrinfo("localhost", "0", &hints, &result), 0);
  EXPECT_EQ(reinterpret_cast<sockaddr_in*>(result->ai_addr)->sin_addr.s_addr, htonl(INADDR_LOOPBACK));
  ASSERT_NE(result->ai_canonname, nullptr);
  freeaddrinfo(result);

  // AI_PASSIVE with a null host gives the any address, the one used for binding.
  hints.ai_flags = AI_PASSIVE;
  ASSERT_EQ(getaddrinfo(nullptr, "53550", &hints, &result), 0);
  EXPECT_EQ(reinterpret_cast<sockaddr_in*>(result->ai_addr)->sin_addr.s_addr, htonl(INADDR_ANY));
  freeaddrinfo(result);

  addrinfoW wideHints{};
  wideHints.ai_family = AF_INET6;
  wideHints.ai_flags = AI_NUMERICHOST | AI_CANONNAME;
  addrinfoW* wide = nullptr;
  // The wide form tells whether the socket library runs.
  EXPECT_EQ(GetAddrInfoW(L"fe80::2%7", L"53550", &wideHints, &wide), WSANOTINITIALISED);
  EXPECT_EQ(wide, nullptr);
  WSADATA data{};
  ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
  // Once started, the numeric host resolves with scope 7, and its canonical name is the host text
  // itself.
  ASSERT_EQ(GetAddrInfoW(L"fe80::2%7", L"53550", &wideHints, &wide), 0);
  WSACleanup();
  EXPECT_EQ(reinterpret_cast<sockaddr_in6*>(wide->ai_addr)->sin6_scope_id, 7u);
  ASSERT_NE(wide->ai_canonname, nullptr);
  EXPECT_STREQ(wide->ai_canonname, L"fe80::2%7");
  FreeAddrInfoW(wide);
}

TEST(Resolver, NumericNamesOfAddresses) {
  // getnameinfo with both numeric flags prints the scope after the address and the port as digits.
  sockaddr_storage address = nettest::address("[fe80::1%4]:53550", AF_INET6);
  char host[NI_MAXHOST];
  char service[NI_MAXSERV];
  ASSERT_EQ(getnameinfo(raw(address), sizeof(sockaddr_in6), host, sizeof host, service, sizeof service,
                        NI_NUMERICHOST | NI_NUMERICSERV),
            0);
  EXPECT_STREQ(host, "fe80::1%4");
  EXPECT_STREQ(service, "53550");
  char tiny[4];
  // A 4-byte host buffer is too small for "fe80::1%4", so the call returns WSAEFAULT.
  EXPECT_EQ(getnameinfo(raw(address), sizeof(sockaddr_in6), tiny, sizeof tiny, nullptr, 0, NI_NUMERICHOST), WSAEFAULT);

  // gethostbyname on an IPv4 literal returns one 4-byte address equal to what inet_addr gives,
  // with a null ending the list.
  hostent* entry = gethostbyname("127.0.0.3");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->h_addrtype, AF_INET);
  EXPECT_EQ(entry->h_length, 4);
  in_addr first{};
  std::memcpy(&first, entry->h_addr, 4);
  EXPECT_EQ(first.s_addr, inet_addr("127.0.0.3"));
  EXPECT_EQ(entry->h_addr_list[1], nullptr);

  char name[256];
  ASSERT_EQ(gethostname(name, sizeof name), 0);
  EXPECT_GT(std::strlen(name), 0u);
  // A 1-byte buffer leaves no room for a non-empty name plus its null, so the call fails with
  // WSAEFAULT.
  EXPECT_EQ(gethostname(name, 1), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
}

}  // namespace
