// Loopback sockets for the Winsock tests.
#pragma once

#include <win/winsock.h>

#include <gtest/gtest.h>

#include <string>

namespace nettest {

// A socket address from Winsock's own text form ("127.0.0.5:0", "[::1]:0").
inline sockaddr_storage address(const std::string& text, int family) {
  sockaddr_storage result{};
  int length = sizeof result;
  EXPECT_EQ(WSAStringToAddressA(const_cast<char*>(text.c_str()), family, nullptr, reinterpret_cast<sockaddr*>(&result),
                                &length),
            0)
      << text;
  return result;
}

inline int lengthOf(const sockaddr_storage& address) {
  return address.ss_family == AF_INET ? static_cast<int>(sizeof(sockaddr_in)) : static_cast<int>(sizeof(sockaddr_in6));
}

inline sockaddr* raw(sockaddr_storage& address) { return reinterpret_cast<sockaddr*>(&address); }

// Closes its socket at the end of the scope.
class Socket {
 public:
  Socket(int family, int type) : s_(socket(family, type, 0)) {}
  ~Socket() {
    if (s_ != INVALID_SOCKET) closesocket(s_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  explicit Socket(SOCKET s) : s_(s) {}

  SOCKET get() const { return s_; }
  operator SOCKET() const { return s_; }

  // Binds to `local` (port 0: any) and returns the address it got.
  sockaddr_storage bindTo(const std::string& local, int family) {
    sockaddr_storage address = nettest::address(local, family);
    EXPECT_EQ(bind(s_, raw(address), lengthOf(address)), 0) << local << " error " << WSAGetLastError();
    int length = sizeof address;
    EXPECT_EQ(getsockname(s_, raw(address), &length), 0);
    return address;
  }

 private:
  SOCKET s_;
};

// True when `s` becomes readable within `ms` virtual milliseconds.
inline bool readable(SOCKET s, long ms) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(s, &set);
  timeval timeout{ms / 1000, (ms % 1000) * 1000};
  return select(0, &set, nullptr, nullptr, &timeout) == 1 && FD_ISSET(s, &set);
}

}  // namespace nettest
