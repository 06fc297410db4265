// Windows Sockets 2 over the kernel's sockets, IPv4 and IPv6.
//
// What differs from the POSIX calls of the same names, and why it is here:
// - SOCKET is an unsigned handle (INVALID_SOCKET, SOCKET_ERROR), and failures
//   report Winsock's numbers through WSAGetLastError (the thread's last error).
// - fd_set is Winsock's: a count and an array of sockets (no limit on socket
//   values), and select ignores its first argument. The C library's fd_set and
//   select come with almost every header, so the names are taken over below.
// - select's timeval and the SO_RCVTIMEO/SO_SNDTIMEO milliseconds are virtual
//   time (platform/clock.h).
// - A datagram larger than the receive buffer fails with WSAEMSGSIZE; the
//   buffer holds its beginning and the datagram is consumed.
// - Raw sockets are refused (WSAEACCES), as for a user without rights, except
//   the ping's raw ICMP socket, which the layer's echo serves (platform/echo.h).
// - Option levels, option names and flag values are Winsock's; address family
//   numbers are the kernel's (AF_INET6 is 10, not 23), so socket addresses pass
//   to the kernel unchanged. The address records below have the kernel's
//   layout for 64-bit Linux.
//
// This header replaces <sys/socket.h>, <netinet/in.h>, <arpa/inet.h> and
// <netdb.h>: a file includes either it or those.
#pragma once

#include <win/base.h>

#include <sys/select.h>
#include <sys/time.h>
#include <sys/types.h>

#if defined(_SYS_SOCKET_H) || defined(_NETINET_IN_H) || defined(_NETDB_H) || defined(_ARPA_INET_H)
#error "win/winsock.h and the POSIX socket headers cannot meet in one file"
#endif

using SOCKET = UINT_PTR;
constexpr SOCKET INVALID_SOCKET = ~SOCKET{0};
constexpr int SOCKET_ERROR = -1;
using GROUP = unsigned int;
using ADDRESS_FAMILY = USHORT;
using UCHAR = unsigned char;
using PCSTR = const char*;
using PWSTR = wchar_t*;
using PCWSTR = const wchar_t*;
using PULONG = ULONG*;
using LPINT = int*;

// ---- Winsock error numbers -------------------------------------------------
constexpr int WSA_NOT_ENOUGH_MEMORY = 8;
constexpr int WSAEINTR = 10004;
constexpr int WSAEBADF = 10009;
constexpr int WSAEACCES = 10013;
constexpr int WSAEFAULT = 10014;
constexpr int WSAEINVAL = 10022;
constexpr int WSAEMFILE = 10024;
constexpr int WSAEWOULDBLOCK = 10035;
constexpr int WSAEINPROGRESS = 10036;
constexpr int WSAEALREADY = 10037;
constexpr int WSAENOTSOCK = 10038;
constexpr int WSAEDESTADDRREQ = 10039;
constexpr int WSAEMSGSIZE = 10040;
constexpr int WSAEPROTOTYPE = 10041;
constexpr int WSAENOPROTOOPT = 10042;
constexpr int WSAEPROTONOSUPPORT = 10043;
constexpr int WSAESOCKTNOSUPPORT = 10044;
constexpr int WSAEOPNOTSUPP = 10045;
constexpr int WSAEPFNOSUPPORT = 10046;
constexpr int WSAEAFNOSUPPORT = 10047;
constexpr int WSAEADDRINUSE = 10048;
constexpr int WSAEADDRNOTAVAIL = 10049;
constexpr int WSAENETDOWN = 10050;
constexpr int WSAENETUNREACH = 10051;
constexpr int WSAENETRESET = 10052;
constexpr int WSAECONNABORTED = 10053;
constexpr int WSAECONNRESET = 10054;
constexpr int WSAENOBUFS = 10055;
constexpr int WSAEISCONN = 10056;
constexpr int WSAENOTCONN = 10057;
constexpr int WSAESHUTDOWN = 10058;
constexpr int WSAETIMEDOUT = 10060;
constexpr int WSAECONNREFUSED = 10061;
constexpr int WSAEHOSTDOWN = 10064;
constexpr int WSAEHOSTUNREACH = 10065;
constexpr int WSAVERNOTSUPPORTED = 10092;
constexpr int WSANOTINITIALISED = 10093;
constexpr int WSATYPE_NOT_FOUND = 10109;
constexpr int WSAHOST_NOT_FOUND = 11001;
constexpr int WSATRY_AGAIN = 11002;
constexpr int WSANO_RECOVERY = 11003;
constexpr int WSANO_DATA = 11004;

int WSAGetLastError();
void WSASetLastError(int error);

// ---- Start-up --------------------------------------------------------------
constexpr int WSADESCRIPTION_LEN = 256;
constexpr int WSASYS_STATUS_LEN = 128;
struct WSADATA {
  WORD wVersion;
  WORD wHighVersion;
  unsigned short iMaxSockets;
  unsigned short iMaxUdpDg;
  char* lpVendorInfo;
  char szDescription[WSADESCRIPTION_LEN + 1];
  char szSystemStatus[WSASYS_STATUS_LEN + 1];
};
using LPWSADATA = WSADATA*;

// Fills the record, 0 for any version from 1.1 on. The process counts its
// starts: each WSACleanup ends one (WSANOTINITIALISED when none is left).
int WSAStartup(WORD versionRequested, LPWSADATA data);
int WSACleanup();

// ---- Addresses -------------------------------------------------------------
constexpr int AF_UNSPEC = 0;
constexpr int AF_INET = 2;
constexpr int AF_INET6 = 10;
constexpr int PF_INET = AF_INET;
constexpr int PF_INET6 = AF_INET6;

constexpr int SOCK_STREAM = 1;
constexpr int SOCK_DGRAM = 2;
constexpr int SOCK_RAW = 3;

constexpr int IPPROTO_IP = 0;
constexpr int IPPROTO_ICMP = 1;
constexpr int IPPROTO_TCP = 6;
constexpr int IPPROTO_UDP = 17;
constexpr int IPPROTO_IPV6 = 41;
constexpr int IPPROTO_ICMPV6 = 58;

struct in_addr {
  union {
    struct {
      UCHAR s_b1, s_b2, s_b3, s_b4;
    } S_un_b;
    struct {
      USHORT s_w1, s_w2;
    } S_un_w;
    ULONG S_addr;
  } S_un;
};
#define s_addr S_un.S_addr

struct in6_addr {
  union {
    UCHAR Byte[16];
    USHORT Word[8];
  } u;
};
#define s6_addr u.Byte

struct sockaddr {
  ADDRESS_FAMILY sa_family;
  char sa_data[14];
};

struct sockaddr_in {
  ADDRESS_FAMILY sin_family;
  USHORT sin_port;
  in_addr sin_addr;
  char sin_zero[8];
};

struct sockaddr_in6 {
  ADDRESS_FAMILY sin6_family;
  USHORT sin6_port;
  ULONG sin6_flowinfo;
  in6_addr sin6_addr;
  ULONG sin6_scope_id;
};

struct sockaddr_storage {
  ADDRESS_FAMILY ss_family;
  char ss_pad1[6];
  std::int64_t ss_align;
  char ss_pad2[112];
};

static_assert(sizeof(sockaddr_in) == 16 && sizeof(sockaddr_in6) == 28 && sizeof(sockaddr_storage) == 128);

using SOCKADDR = sockaddr;
using PSOCKADDR = sockaddr*;
using LPSOCKADDR = sockaddr*;
using SOCKADDR_IN = sockaddr_in;
using PSOCKADDR_IN = sockaddr_in*;
using SOCKADDR_IN6 = sockaddr_in6;
using PSOCKADDR_IN6 = sockaddr_in6*;
using SOCKADDR_STORAGE = sockaddr_storage;
using PSOCKADDR_STORAGE = sockaddr_storage*;
using IN_ADDR = in_addr;
using IN6_ADDR = in6_addr;

struct SOCKET_ADDRESS {
  LPSOCKADDR lpSockaddr;
  INT iSockaddrLength;
};

constexpr ULONG INADDR_ANY = 0x00000000;
constexpr ULONG INADDR_LOOPBACK = 0x7f000001;
constexpr ULONG INADDR_BROADCAST = 0xffffffff;
constexpr ULONG INADDR_NONE = 0xffffffff;

constexpr USHORT htons(USHORT v) { return static_cast<USHORT>((v << 8) | (v >> 8)); }
constexpr USHORT ntohs(USHORT v) { return htons(v); }
constexpr ULONG htonl(ULONG v) { return (v >> 24) | ((v >> 8) & 0xff00) | ((v << 8) & 0xff0000) | (v << 24); }
constexpr ULONG ntohl(ULONG v) { return htonl(v); }

// The classic dotted form: one to four parts, each decimal, octal (leading 0)
// or hexadecimal (0x). Network byte order; INADDR_NONE for anything else.
ULONG inet_addr(const char* text);
// Per-thread buffer, as Winsock's.
char* inet_ntoa(in_addr address);
PCSTR inet_ntop(int family, const void* address, char* text, size_t size);

constexpr size_t INET_ADDRSTRLEN = 22;
constexpr size_t INET6_ADDRSTRLEN = 65;

struct WSAPROTOCOL_INFOW;
using LPWSAPROTOCOL_INFOW = WSAPROTOCOL_INFOW*;
struct WSAPROTOCOL_INFOA;
using LPWSAPROTOCOL_INFOA = WSAPROTOCOL_INFOA*;

// "1.2.3.4", "1.2.3.4:80", "fe80::1", "fe80::1%2", "[fe80::1%2]:53550": the
// port and a numeric scope id appear when they are not 0. A length too small
// fails with WSAEFAULT and gives the length needed (terminator included).
int WSAAddressToStringW(LPSOCKADDR address, DWORD addressLength, LPWSAPROTOCOL_INFOW info, LPWSTR text,
                        LPDWORD textLength);
int WSAAddressToStringA(LPSOCKADDR address, DWORD addressLength, LPWSAPROTOCOL_INFOA info, LPSTR text,
                        LPDWORD textLength);
// The reverse: WSAEINVAL for a text that is no address of the family,
// WSAEFAULT (with the length needed) for a record too small.
int WSAStringToAddressW(LPWSTR text, INT family, LPWSAPROTOCOL_INFOW info, LPSOCKADDR address, LPINT addressLength);
int WSAStringToAddressA(LPSTR text, INT family, LPWSAPROTOCOL_INFOA info, LPSOCKADDR address, LPINT addressLength);

// ---- Name resolution -------------------------------------------------------
constexpr int AI_PASSIVE = 0x01;
constexpr int AI_CANONNAME = 0x02;
constexpr int AI_NUMERICHOST = 0x04;
constexpr int AI_NUMERICSERV = 0x08;
constexpr int AI_ALL = 0x0100;
constexpr int AI_ADDRCONFIG = 0x0400;
constexpr int AI_V4MAPPED = 0x0800;

// Winsock's field order (the canonical name before the address).
struct addrinfo {
  int ai_flags;
  int ai_family;
  int ai_socktype;
  int ai_protocol;
  size_t ai_addrlen;
  char* ai_canonname;
  sockaddr* ai_addr;
  addrinfo* ai_next;
};
struct addrinfoW {
  int ai_flags;
  int ai_family;
  int ai_socktype;
  int ai_protocol;
  size_t ai_addrlen;
  PWSTR ai_canonname;
  sockaddr* ai_addr;
  addrinfoW* ai_next;
};
using ADDRINFOA = addrinfo;
using PADDRINFOA = addrinfo*;
using ADDRINFOW = addrinfoW;
using PADDRINFOW = addrinfoW*;

// One result per address, with the hints' socket type and protocol. A numeric
// host (IPv4, or IPv6 with an optional "%scope") resolves whatever addresses
// the machine has, AI_ADDRCONFIG or not. An empty host is this machine.
// Returns 0 or a Winsock error number (also left in WSAGetLastError).
int getaddrinfo(PCSTR host, PCSTR service, const addrinfo* hints, addrinfo** result);
void freeaddrinfo(addrinfo* result);
// As on Windows, GetAddrInfoW answers WSANOTINITIALISED while the process has
// no WSAStartup in force (a program tells by it whether its socket library
// runs); the other calls here work without one.
int GetAddrInfoW(PCWSTR host, PCWSTR service, const addrinfoW* hints, addrinfoW** result);
void FreeAddrInfoW(addrinfoW* result);

constexpr int NI_NOFQDN = 0x01;
constexpr int NI_NUMERICHOST = 0x02;
constexpr int NI_NAMEREQD = 0x04;
constexpr int NI_NUMERICSERV = 0x08;
constexpr int NI_DGRAM = 0x10;
constexpr int NI_MAXHOST = 1025;
constexpr int NI_MAXSERV = 32;

// A numeric IPv6 host carries its scope as "%<number>", as on Windows.
int getnameinfo(const sockaddr* address, int addressLength, char* host, DWORD hostSize, char* service,
                DWORD serviceSize, int flags);

struct hostent {
  char* h_name;
  char** h_aliases;
  short h_addrtype;
  short h_length;
  char** h_addr_list;
};
#define h_addr h_addr_list[0]
using HOSTENT = hostent;

int gethostname(char* name, int size);
// IPv4 only; the record lives in a per-thread buffer until the thread's next
// call. Null with WSAHOST_NOT_FOUND when the name does not resolve.
hostent* gethostbyname(const char* name);

// ---- Sockets ---------------------------------------------------------------
constexpr DWORD WSA_FLAG_OVERLAPPED = 0x01;
constexpr DWORD WSA_FLAG_MULTIPOINT_C_ROOT = 0x02;
constexpr DWORD WSA_FLAG_MULTIPOINT_C_LEAF = 0x04;
constexpr DWORD WSA_FLAG_MULTIPOINT_D_ROOT = 0x08;
constexpr DWORD WSA_FLAG_MULTIPOINT_D_LEAF = 0x10;

SOCKET socket(int family, int type, int protocol);
// The flags change nothing: every socket here can wait and be waited on.
SOCKET WSASocketW(int family, int type, int protocol, LPWSAPROTOCOL_INFOW info, GROUP group, DWORD flags);
int closesocket(SOCKET s);

int bind(SOCKET s, const sockaddr* name, int nameLength);
int listen(SOCKET s, int backlog);
SOCKET accept(SOCKET s, sockaddr* address, int* addressLength);
// A non-blocking connect that is under way fails with WSAEWOULDBLOCK.
int connect(SOCKET s, const sockaddr* name, int nameLength);
int getsockname(SOCKET s, sockaddr* name, int* nameLength);
int getpeername(SOCKET s, sockaddr* name, int* nameLength);

constexpr int MSG_OOB = 0x1;
constexpr int MSG_PEEK = 0x2;
constexpr int MSG_DONTROUTE = 0x4;
constexpr int MSG_WAITALL = 0x8;

// Sending on a connection the peer has closed fails with WSAECONNRESET; it
// never raises a signal.
int send(SOCKET s, const char* data, int length, int flags);
int sendto(SOCKET s, const char* data, int length, int flags, const sockaddr* to, int toLength);
// A receive that runs out its SO_RCVTIMEO fails with WSAETIMEDOUT, one on a
// non-blocking socket with nothing to read with WSAEWOULDBLOCK.
int recv(SOCKET s, char* buffer, int length, int flags);
int recvfrom(SOCKET s, char* buffer, int length, int flags, sockaddr* from, int* fromLength);

constexpr int SD_RECEIVE = 0;
constexpr int SD_SEND = 1;
constexpr int SD_BOTH = 2;
int shutdown(SOCKET s, int how);

constexpr long FIONREAD = 0x4004667F;
constexpr long FIONBIO = static_cast<long>(0x8004667EUL);
int ioctlsocket(SOCKET s, long command, u_long* argument);

// ---- Options ---------------------------------------------------------------
constexpr int SOL_SOCKET = 0xffff;
constexpr int SO_DEBUG = 0x0001;
constexpr int SO_REUSEADDR = 0x0004;
constexpr int SO_KEEPALIVE = 0x0008;
constexpr int SO_DONTROUTE = 0x0010;
constexpr int SO_BROADCAST = 0x0020;
constexpr int SO_LINGER = 0x0080;
constexpr int SO_OOBINLINE = 0x0100;
constexpr int SO_SNDBUF = 0x1001;
constexpr int SO_RCVBUF = 0x1002;
constexpr int SO_SNDTIMEO = 0x1005;  // DWORD milliseconds, virtual time
constexpr int SO_RCVTIMEO = 0x1006;  // DWORD milliseconds, virtual time
constexpr int SO_ERROR = 0x1007;     // a Winsock error number
constexpr int SO_TYPE = 0x1008;

constexpr int IP_TTL = 4;
constexpr int IP_MULTICAST_IF = 9;  // an in_addr
constexpr int IP_MULTICAST_TTL = 10;
constexpr int IP_MULTICAST_LOOP = 11;
constexpr int IP_ADD_MEMBERSHIP = 12;
constexpr int IP_DROP_MEMBERSHIP = 13;

constexpr int IPV6_UNICAST_HOPS = 4;
constexpr int IPV6_MULTICAST_IF = 9;  // a DWORD interface index
constexpr int IPV6_MULTICAST_HOPS = 10;
constexpr int IPV6_MULTICAST_LOOP = 11;
constexpr int IPV6_V6ONLY = 27;

constexpr int TCP_NODELAY = 0x0001;

// An option this layer does not know fails with WSAENOPROTOOPT.
int setsockopt(SOCKET s, int level, int name, const char* value, int length);
int getsockopt(SOCKET s, int level, int name, char* value, int* length);

// ---- Waiting ---------------------------------------------------------------
// Winsock's set, under names of its own so that the C library's fd_set and
// select, which nearly every header brings along, stay out of the way.
#undef FD_SETSIZE
#undef FD_SET
#undef FD_CLR
#undef FD_ISSET
#undef FD_ZERO
#define FD_SETSIZE 64
struct WinsockFdSet {
  u_int fd_count;
  SOCKET fd_array[FD_SETSIZE];
};
#define fd_set WinsockFdSet
#define select WinsockSelect
using TIMEVAL = timeval;

void WSAFdSetAdd(SOCKET s, fd_set* set);
int WSAFDIsSet(SOCKET s, fd_set* set);
#define FD_SET(s, set) WSAFdSetAdd(static_cast<SOCKET>(s), (set))
#define FD_ISSET(s, set) WSAFDIsSet(static_cast<SOCKET>(s), (set))
#define FD_ZERO(set) ((set)->fd_count = 0)

// The number of sockets ready (each set counted), 0 at the time-out, or
// SOCKET_ERROR. The sets keep only the ready sockets. A null time-out waits
// for ever. A closed connection or a pending error counts as readable, so the
// receive that follows reports it.
int select(int ignored, fd_set* readSet, fd_set* writeSet, fd_set* exceptSet, const timeval* timeout);
