// The kernel's socket calls, resolver and interface list, for the Winsock and
// IP Helper files, which cannot see the POSIX socket headers (their names are
// Winsock's there). Socket addresses have one layout on both sides and pass as
// bytes. Calls fail with -1 and errno, as the kernel's do.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace platform::net::kernel {

// The kernel's numbers where Winsock's differ.
struct Numbers {
  int solSocket, soReuseAddr, soKeepAlive, soDontRoute, soBroadcast, soLinger, soOobInline, soSndBuf, soRcvBuf,
      soSndTimeo, soRcvTimeo, soError, soType;
  int ipTtl, ipMulticastIf, ipMulticastTtl, ipMulticastLoop, ipAddMembership, ipDropMembership;
  int ipv6UnicastHops, ipv6MulticastIf, ipv6MulticastHops, ipv6MulticastLoop, ipv6V6Only;
  int tcpNoDelay;
  int msgWaitAll, msgTrunc, msgNoSignal;
};
extern const Numbers numbers;

int socket(int family, int type, int protocol);
int bind(int fd, const void* address, int length);
int listen(int fd, int backlog);
int accept(int fd, void* address, int* length);
int connect(int fd, const void* address, int length);
int getsockname(int fd, void* address, int* length);
int getpeername(int fd, void* address, int* length);
// `to` null: send on the connection.
long sendto(int fd, const void* data, std::size_t length, int flags, const void* to, int toLength);
// `from` null: no sender wanted.
long recvfrom(int fd, void* buffer, std::size_t length, int flags, void* from, int* fromLength);
int shutdown(int fd, int how);
int setsockopt(int fd, int level, int name, const void* value, int length);
int getsockopt(int fd, int level, int name, void* value, int* length);
// FIONREAD: the bytes waiting to be read, or -1.
int bytesReadable(int fd);

// inet_pton / inet_ntop of the kernel's C library.
int pton(int family, const char* text, void* address);
bool ntop(int family, const void* address, char* text, std::size_t size);

struct Resolved {
  std::array<unsigned char, 28> address{};  // a sockaddr_in or sockaddr_in6
  int length = 0;
  int family = 0;
};
enum class ResolveError { None, NoName, TryAgain, Fail, Family, Memory, Service, NoData };
// A host name's addresses through the C library's resolver (numeric hosts
// are parsed by the caller), ports 0, and its canonical name.
ResolveError resolve(const char* host, int family, std::vector<Resolved>& out, std::string& canonical);
// The name of an address (and of a port): false when it has none and
// `nameRequired`, or the look-up fails.
bool nameOf(const void* address, int length, std::string* host, std::string* service, bool nameRequired, bool datagram);

struct InterfaceAddress {
  int family = 0;
  std::array<unsigned char, 16> bytes{};
  unsigned prefixLength = 0;
};
struct Interface {
  std::string name;
  unsigned index = 0;
  bool up = false;
  bool running = false;
  bool loopback = false;
  bool wireless = false;
  bool ethernet = false;
  unsigned mtu = 0;
  std::vector<unsigned char> hardwareAddress;
  std::vector<InterfaceAddress> addresses;
};
// The machine's interfaces, in the kernel's order, each with its addresses.
std::vector<Interface> interfaces();

}  // namespace platform::net::kernel
