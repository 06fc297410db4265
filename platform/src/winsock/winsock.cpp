// Winsock's socket calls over the kernel's.
#include <win/winsock.h>

#include "../icmp_arp/echo_socket.h"
#include "linux_sockets.h"
#include "winsock_errors.h"

#include <platform/clock.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

namespace platform::net {
namespace {

using kernel::numbers;

// Maps a SOCKET back to its kernel descriptor; any value above INT32_MAX becomes -1, so the kernel
// calls that follow see an invalid descriptor and never a truncated number that could name some
// other open descriptor.
int fdOf(SOCKET s) { return s > static_cast<SOCKET>(INT32_MAX) ? -1 : static_cast<int>(s); }

bool isNonBlocking(int fd) {
  // A failed F_GETFL returns -1, and that case counts as blocking.
  int flags = ::fcntl(fd, F_GETFL);
  return flags != -1 && (flags & O_NONBLOCK);
}

int socketType(int fd) {
  int type = 0;
  int length = sizeof type;
  // Yields 0 when SO_TYPE cannot be read. closesocket, recvfrom, ioctlsocket and select use that 0
  // to tell a live socket from a closed descriptor or a plain file.
  return kernel::getsockopt(fd, numbers.solSocket, numbers.soType, &type, &length) == 0 ? type : 0;
}

// The kernel's message flags for Winsock's (out-of-band, peek and do-not-route
// have the same numbers in both).
int kernelFlags(int flags) {
  int result = flags & (MSG_OOB | MSG_PEEK | MSG_DONTROUTE);
  // MSG_WAITALL is translated to the kernel's number, and every other Winsock flag bit is dropped.
  if (flags & MSG_WAITALL) result |= numbers.msgWaitAll;
  return result;
}

// Raw sockets are handled like datagram sockets: a receive asks for MSG_TRUNC, and a refused port
// is reported as a reset.
bool isDatagram(int type) { return type == SOCK_DGRAM || type == SOCK_RAW; }

// Why a send or a receive failed: running out of time is a time-out on a
// blocking socket (its SO_SNDTIMEO or SO_RCVTIMEO) and "would block" on a
// non-blocking one; a port that turned a datagram away resets the datagram
// socket (a broken pipe is a reset connection: wsaErrorFromErrno).
int transferFailure(int fd, int error) {
  // For example, a blocking socket with SO_RCVTIMEO 500 that gets nothing in time fails with
  // EAGAIN and reports WSAETIMEDOUT, while the same failure on a socket put into FIONBIO mode
  // reports WSAEWOULDBLOCK.
  if (error == EAGAIN || error == EWOULDBLOCK) return isNonBlocking(fd) ? WSAEWOULDBLOCK : WSAETIMEDOUT;
  if (error == ECONNREFUSED && isDatagram(socketType(fd))) return WSAECONNRESET;
  // `error` arrives by value, so the fcntl and getsockopt calls above cannot change the errno
  // being translated.
  return wsaErrorFromErrno(error);
}

// ---- Options -------------------------------------------------------------
enum class Value { Int, Timeout, Raw };
// One table row: the Winsock level and name a caller passes, pointers to the kernel's level and
// name (pointers let fields of `numbers` and the constants below share one type), and how the
// value's bytes are converted.
struct Option {
  int level, name;
  const int* kernelLevel;
  const int* kernelName;
  Value value;
};

// Addressable copies of the IP, IPv6 and TCP level numbers; the table hands these levels to the
// kernel as Winsock numbers them.
const int kIpLevel = IPPROTO_IP;
const int kIpv6Level = IPPROTO_IPV6;
const int kTcpLevel = IPPROTO_TCP;

// findOption searches this table for both setsockopt and getsockopt; a pair not listed here is
// refused with WSAENOPROTOOPT. Int rows widen to an int, Timeout rows convert milliseconds to a
// timeval, and Raw rows pass their bytes as given.
const Option kOptions[] = {
    {SOL_SOCKET, SO_REUSEADDR, &numbers.solSocket, &numbers.soReuseAddr, Value::Int},
    {SOL_SOCKET, SO_KEEPALIVE, &numbers.solSocket, &numbers.soKeepAlive, Value::Int},
    {SOL_SOCKET, SO_DONTROUTE, &numbers.solSocket, &numbers.soDontRoute, Value::Int},
    {SOL_SOCKET, SO_BROADCAST, &numbers.solSocket, &numbers.soBroadcast, Value::Int},
    {SOL_SOCKET, SO_OOBINLINE, &numbers.solSocket, &numbers.soOobInline, Value::Int},
    {SOL_SOCKET, SO_SNDBUF, &numbers.solSocket, &numbers.soSndBuf, Value::Int},
    {SOL_SOCKET, SO_RCVBUF, &numbers.solSocket, &numbers.soRcvBuf, Value::Int},
    {SOL_SOCKET, SO_SNDTIMEO, &numbers.solSocket, &numbers.soSndTimeo, Value::Timeout},
    {SOL_SOCKET, SO_RCVTIMEO, &numbers.solSocket, &numbers.soRcvTimeo, Value::Timeout},
    {SOL_SOCKET, SO_TYPE, &numbers.solSocket, &numbers.soType, Value::Int},
    {IPPROTO_IP, IP_TTL, &kIpLevel, &numbers.ipTtl, Value::Int},
    {IPPROTO_IP, IP_MULTICAST_IF, &kIpLevel, &numbers.ipMulticastIf, Value::Raw},
    {IPPROTO_IP, IP_MULTICAST_TTL, &kIpLevel, &numbers.ipMulticastTtl, Value::Int},
    {IPPROTO_IP, IP_MULTICAST_LOOP, &kIpLevel, &numbers.ipMulticastLoop, Value::Int},
    {IPPROTO_IP, IP_ADD_MEMBERSHIP, &kIpLevel, &numbers.ipAddMembership, Value::Raw},
    {IPPROTO_IP, IP_DROP_MEMBERSHIP, &kIpLevel, &numbers.ipDropMembership, Value::Raw},
    {IPPROTO_IPV6, IPV6_UNICAST_HOPS, &kIpv6Level, &numbers.ipv6UnicastHops, Value::Int},
    {IPPROTO_IPV6, IPV6_MULTICAST_IF, &kIpv6Level, &numbers.ipv6MulticastIf, Value::Int},
    {IPPROTO_IPV6, IPV6_MULTICAST_HOPS, &kIpv6Level, &numbers.ipv6MulticastHops, Value::Int},
    {IPPROTO_IPV6, IPV6_MULTICAST_LOOP, &kIpv6Level, &numbers.ipv6MulticastLoop, Value::Int},
    {IPPROTO_IPV6, IPV6_V6ONLY, &kIpv6Level, &numbers.ipv6V6Only, Value::Int},
    {IPPROTO_TCP, TCP_NODELAY, &kTcpLevel, &numbers.tcpNoDelay, Value::Int},
};

const Option* findOption(int level, int name) {
  // A linear scan in which the first matching row wins.
  for (const auto& option : kOptions)
    if (option.level == level && option.name == name) return &option;
  return nullptr;
}

// Winsock passes booleans and small numbers as a DWORD, or as one byte for
// the multicast loop and hop options; the kernel takes an int for all.
bool readIntValue(const char* value, int length, int& out) {
  if (!value || length < 1) return false;
  // With sizeof(int) bytes or more, the first sizeof(int) bytes are read in native order and the
  // rest are ignored. A shorter value is read as its first byte, zero-extended, so a single byte
  // 0x01 gives 1.
  if (length >= static_cast<int>(sizeof(int))) {
    std::memcpy(&out, value, sizeof(int));
  } else {
    out = static_cast<unsigned char>(value[0]);
  }
  return true;
}

// ---- Waiting -------------------------------------------------------------
struct Watched {
  // The Winsock handle as it appears in the caller's fd_set.
  SOCKET socket;
  // The poll events asked for across all three sets.
  short events;
};

// Merges one fd_set into `watched` with one entry per distinct socket, so a socket in both the
// read and write sets ends up with POLLIN|POLLOUT. fd_count is clamped to FD_SETSIZE so the loop
// stays inside fd_array.
void addWatched(std::vector<Watched>& watched, const fd_set* set, short events) {
  if (!set) return;
  for (u_int i = 0; i < std::min<u_int>(set->fd_count, FD_SETSIZE); ++i) {
    auto found = std::ranges::find(watched, set->fd_array[i], &Watched::socket);
    if (found == watched.end()) {
      watched.push_back({set->fd_array[i], events});
    } else {
      found->events = static_cast<short>(found->events | events);
    }
  }
}

// Keeps in `set` the sockets whose poll result satisfies `ready`; returns how
// many stayed.
template <class Ready>
int keepReady(fd_set* set, const std::vector<Watched>& watched, const std::vector<pollfd>& polled, Ready ready) {
  // A null set adds 0 to select's total.
  if (!set) return 0;
  u_int kept = 0;
  for (u_int i = 0; i < std::min<u_int>(set->fd_count, FD_SETSIZE); ++i) {
    // Every socket in `set` was entered by addWatched, so the find succeeds, and `polled` was
    // built in the same order as `watched`, so `at` indexes its pollfd.
    auto at = std::ranges::find(watched, set->fd_array[i], &Watched::socket) - watched.begin();
    // Compacts the set in place: ready sockets move to the front in their original order.
    if (ready(polled[static_cast<std::size_t>(at)].revents)) set->fd_array[kept++] = set->fd_array[i];
  }
  set->fd_count = kept;
  return static_cast<int>(kept);
}

// Waits in poll for `timeoutMs` virtual milliseconds (negative: for ever),
// resuming after signals with the time that is left.
int pollFor(std::vector<pollfd>& polled, long long timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const bool forever = timeoutMs < 0;
  // The caller's time is virtual. clock::realDuration turns it into the wall-clock span that the
  // steady-clock deadline is measured in, and when waiting for ever the deadline goes unused.
  const auto deadline =
      Clock::now() +
      (forever ? Clock::duration::zero()
               : std::chrono::duration_cast<Clock::duration>(clock::realDuration(static_cast<clock::Ms>(timeoutMs))));
  for (;;) {
    timespec wait{};
    if (!forever) {
      // The remaining time is recomputed on each pass, so a retry after EINTR waits only what is
      // left; it is clamped at zero, so a late retry polls once without waiting.
      auto left = std::max(Clock::duration::zero(), deadline - Clock::now());
      auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
      wait.tv_sec = static_cast<time_t>(seconds.count());
      wait.tv_nsec = static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(left - seconds).count());
    }
    // A null timeout makes ppoll block until something happens; the null signal mask keeps the
    // thread's own mask.
    int result = ::ppoll(polled.data(), polled.size(), forever ? nullptr : &wait, nullptr);
    // Returns the count of ready entries, 0 on time-out, or -1 with errno set for any failure
    // other than an interruption.
    if (result >= 0 || errno != EINTR) return result;
  }
}

// The process's WSAStartup calls not yet ended by WSACleanup.
std::atomic<int> startCount{0};

}  // namespace

// True while WSAStartup calls outnumber successful WSACleanup calls.
bool winsockStarted() { return startCount.load() > 0; }

}  // namespace platform::net

using namespace platform::net;

int WSAStartup(WORD versionRequested, LPWSADATA data) {
  // WSAStartup reports its failures as the return value, not through the last error.
  if (!data) return WSAEFAULT;
  const BYTE major = LOBYTE(versionRequested);
  const BYTE minor = HIBYTE(versionRequested);
  // Versions below 1.1 are refused: MAKEWORD(1,0) fails and MAKEWORD(1,1) passes.
  if (major < 1 || (major == 1 && minor < 1)) return WSAVERNOTSUPPORTED;
  *data = WSADATA{};
  // Requests above 2.2 are capped, so a request for 3.0 is given 2.2, while 1.1 or 2.0 is granted
  // as asked.
  data->wVersion = (major > 2 || (major == 2 && minor > 2)) ? MAKEWORD(2, 2) : versionRequested;
  data->wHighVersion = MAKEWORD(2, 2);
  std::strcpy(data->szDescription, "WinSock 2.0");
  std::strcpy(data->szSystemStatus, "Running");
  // Each successful startup needs its own WSACleanup.
  ++startCount;
  return 0;
}

int WSACleanup() {
  int count = startCount.load();
  // A compare-exchange loop, so concurrent cleanups never take the count below zero; a failed
  // exchange reloads `count` and the zero check runs again.
  do {
    if (count == 0) return failWith(WSANOTINITIALISED);
  } while (!startCount.compare_exchange_weak(count, count - 1));
  return 0;
}

SOCKET WSASocketW(int family, int type, int protocol, LPWSAPROTOCOL_INFOW, GROUP, DWORD) {
  // The ping's raw ICMP socket is the layer's echo; other raw sockets are refused.
  if (type == SOCK_RAW && family == AF_INET && protocol == IPPROTO_ICMP) return platform::echo::openEchoSocket();
  // Every other raw socket gets WSAEACCES. The protocol info, group and flag arguments are ignored
  // for all types.
  if (type == SOCK_RAW) return failWith<SOCKET>(WSAEACCES, INVALID_SOCKET);
  int fd = kernel::socket(family, type, protocol);
  if (fd < 0) return failWithErrno<SOCKET>(INVALID_SOCKET);
  // The descriptor itself is the SOCKET value, which fdOf later recovers.
  return static_cast<SOCKET>(fd);
}

SOCKET socket(int family, int type, int protocol) {
  // Forwards to WSASocketW with no protocol info and no group.
  return WSASocketW(family, type, protocol, nullptr, 0, WSA_FLAG_OVERLAPPED);
}

int closesocket(SOCKET s) {
  // A stale handle whose number now belongs to a file is left alone.
  const int fd = fdOf(s);
  if (fd < 0 || socketType(fd) == 0) return failWith(WSAENOTSOCK);
  // The echo layer drops the handle before the descriptor is closed, so a number the kernel hands
  // out again right after the close is never taken for the echo socket.
  platform::echo::forgetEchoSocket(s);
  // A failed close reports WSAENOTSOCK whatever errno says.
  if (::close(fd) != 0) return failWith(WSAENOTSOCK);
  return 0;
}

// checked turns the kernel's 0 into 0, and its -1 into SOCKET_ERROR with errno translated into the
// last error.
int bind(SOCKET s, const sockaddr* name, int nameLength) { return checked(kernel::bind(fdOf(s), name, nameLength)); }

int listen(SOCKET s, int backlog) { return checked(kernel::listen(fdOf(s), backlog)); }

SOCKET accept(SOCKET s, sockaddr* address, int* addressLength) {
  // The accepted descriptor becomes the new SOCKET, just as in WSASocketW.
  int fd = kernel::accept(fdOf(s), address, addressLength);
  if (fd < 0) return failWithErrno<SOCKET>(INVALID_SOCKET);
  return static_cast<SOCKET>(fd);
}

int connect(SOCKET s, const sockaddr* name, int nameLength) {
  if (kernel::connect(fdOf(s), name, nameLength) == 0) return 0;
  // EINPROGRESS from a non-blocking connect reports WSAEWOULDBLOCK, which overrides the table's
  // WSAEINPROGRESS.
  return failWith(errno == EINPROGRESS ? WSAEWOULDBLOCK : wsaErrorFromErrno(errno));
}

int getsockname(SOCKET s, sockaddr* name, int* nameLength) {
  return checked(kernel::getsockname(fdOf(s), name, nameLength));
}

int getpeername(SOCKET s, sockaddr* name, int* nameLength) {
  return checked(kernel::getpeername(fdOf(s), name, nameLength));
}

int sendto(SOCKET s, const char* data, int length, int flags, const sockaddr* to, int toLength) {
  // A null pointer is allowed only with zero bytes; a negative length or a null buffer with bytes
  // to send fails before any send.
  if (length < 0 || (!data && length > 0)) return failWith(WSAEFAULT);
  const auto echo = platform::echo::echoSocket(s);
  // An echo-layer handle sends through its object. Kernel sockets always get MSG_NOSIGNAL, so
  // writing to a closed peer fails with EPIPE (reported as a reset) rather than raising SIGPIPE.
  long sent = echo ? echo->sendTo(data, static_cast<std::size_t>(length), to, toLength)
                   : kernel::sendto(fdOf(s), data, static_cast<std::size_t>(length),
                                    kernelFlags(flags) | numbers.msgNoSignal, to, toLength);
  if (sent >= 0) return static_cast<int>(sent);
  // errno is read straight after the failed send, before any other call can change it.
  return failWith(transferFailure(fdOf(s), errno));
}

// send is sendto with no destination.
int send(SOCKET s, const char* data, int length, int flags) { return sendto(s, data, length, flags, nullptr, 0); }

int recvfrom(SOCKET s, char* buffer, int length, int flags, sockaddr* from, int* fromLength) {
  const int fd = fdOf(s);
  // A non-null `from` needs `fromLength` as well.
  if (length < 0 || (!buffer && length > 0) || (from && !fromLength)) return failWith(WSAEFAULT);
  // A datagram socket asks for the datagram's true length, to fail as
  // Winsock does when it does not fit.
  const int type = socketType(fd);
  // A closed or non-socket descriptor fails here, before any receive is tried.
  if (type == 0) return failWith(WSAENOTSOCK);
  const auto echo = platform::echo::echoSocket(s);
  long received =
      echo ? echo->receiveFrom(buffer, static_cast<std::size_t>(length), flags & MSG_PEEK, from, fromLength)
           : kernel::recvfrom(fd, buffer, static_cast<std::size_t>(length),
                              kernelFlags(flags) | (isDatagram(type) ? numbers.msgTrunc : 0), from, fromLength);
  if (received < 0) return failWith(transferFailure(fd, errno));
  // With MSG_TRUNC the kernel returns the datagram's full length even when it copied less; a
  // 1500-byte datagram read into a 512-byte buffer fills 512 bytes, returns 1500, and fails here
  // with WSAEMSGSIZE.
  if (received > length) return failWith(WSAEMSGSIZE);
  return static_cast<int>(received);
}

int recv(SOCKET s, char* buffer, int length, int flags) { return recvfrom(s, buffer, length, flags, nullptr, nullptr); }

// Winsock's SD_RECEIVE, SD_SEND and SD_BOTH (0, 1, 2) are the kernel's SHUT_RD, SHUT_WR and
// SHUT_RDWR.
int shutdown(SOCKET s, int how) { return checked(kernel::shutdown(fdOf(s), how)); }

int ioctlsocket(SOCKET s, long command, u_long* argument) {
  const int fd = fdOf(s);
  if (!argument) return failWith(WSAEFAULT);
  if (socketType(fd) == 0) return failWith(WSAENOTSOCK);
  if (command == FIONBIO) {
    int flags = ::fcntl(fd, F_GETFL);
    // A nonzero argument sets O_NONBLOCK and zero clears it; every other status flag is kept as
    // read.
    flags = *argument ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return checked(::fcntl(fd, F_SETFL, flags));
  }
  if (command == FIONREAD) {
    // The number of bytes that can be read now, written back through `argument`.
    const int available = kernel::bytesReadable(fd);
    if (available < 0) return failWithErrno(SOCKET_ERROR);
    *argument = static_cast<u_long>(available);
    return 0;
  }
  // Any other command fails with WSAEINVAL.
  return failWith(WSAEINVAL);
}

int setsockopt(SOCKET s, int level, int name, const char* value, int length) {
  const int fd = fdOf(s);
  const Option* option = findOption(level, name);
  // The option is looked up before the value is checked, so an unknown option reports
  // WSAENOPROTOOPT even when the value is null.
  if (!option) return failWith(WSAENOPROTOOPT);
  if (!value || length < 1) return failWith(WSAEFAULT);
  switch (option->value) {
    case Value::Int: {
      int number = 0;
      // The result is ignored because value and length were checked just above.
      readIntValue(value, length, number);
      return checked(kernel::setsockopt(fd, *option->kernelLevel, *option->kernelName, &number, sizeof number));
    }
    case Value::Timeout: {
      // A time-out must supply a whole DWORD of milliseconds.
      if (length < static_cast<int>(sizeof(DWORD))) return failWith(WSAEFAULT);
      DWORD ms = 0;
      std::memcpy(&ms, value, sizeof ms);
      const auto real = platform::clock::realDuration(ms);
      // 0 means no time-out to both; a short one must not round down to it.
      auto micros = std::chrono::duration_cast<std::chrono::microseconds>(real).count();
      // For example, a 1 ms time-out that converts to under 1 µs of real time becomes 1 µs instead
      // of 0.
      if (ms != 0 && micros == 0) micros = 1;
      // Splits microseconds into seconds and microseconds: 2500000 µs becomes {2, 500000}.
      timeval kernelValue{static_cast<time_t>(micros / 1000000), static_cast<suseconds_t>(micros % 1000000)};
      return checked(
          kernel::setsockopt(fd, *option->kernelLevel, *option->kernelName, &kernelValue, sizeof kernelValue));
    }
    case Value::Raw:
      return checked(kernel::setsockopt(fd, *option->kernelLevel, *option->kernelName, value, length));
  }
  // Reached only if `option->value` holds none of the three enumerators.
  return failWith(WSAENOPROTOOPT);
}

int getsockopt(SOCKET s, int level, int name, char* value, int* length) {
  const int fd = fdOf(s);
  if (!value || !length) return failWith(WSAEFAULT);
  // SO_ERROR is answered before the table lookup: the kernel's pending errno is translated into a
  // Winsock error, and 0 stays 0.
  if (level == SOL_SOCKET && name == SO_ERROR) {
    int error = 0;
    int size = sizeof error;
    if (*length < static_cast<int>(sizeof(int))) return failWith(WSAEFAULT);
    if (kernel::getsockopt(fd, numbers.solSocket, numbers.soError, &error, &size) != 0)
      return failWithErrno(SOCKET_ERROR);
    const int wsaError = error ? wsaErrorFromErrno(error) : 0;
    std::memcpy(value, &wsaError, sizeof wsaError);
    *length = sizeof wsaError;
    return 0;
  }
  const Option* option = findOption(level, name);
  if (!option) return failWith(WSAENOPROTOOPT);
  switch (option->value) {
    case Value::Int: {
      int number = 0;
      int size = sizeof number;
      // The caller's buffer must hold a whole int.
      if (*length < static_cast<int>(sizeof(int))) return failWith(WSAEFAULT);
      if (kernel::getsockopt(fd, *option->kernelLevel, *option->kernelName, &number, &size) != 0)
        return failWithErrno(SOCKET_ERROR);
      std::memcpy(value, &number, sizeof number);
      *length = sizeof number;
      return 0;
    }
    case Value::Timeout: {
      timeval kernelValue{};
      int size = sizeof kernelValue;
      // The caller's buffer must hold a whole DWORD.
      if (*length < static_cast<int>(sizeof(DWORD))) return failWith(WSAEFAULT);
      if (kernel::getsockopt(fd, *option->kernelLevel, *option->kernelName, &kernelValue, &size) != 0)
        return failWithErrno(SOCKET_ERROR);
      const double realMs = static_cast<double>(kernelValue.tv_sec) * 1000.0 + kernelValue.tv_usec / 1000.0;
      // Converts real milliseconds back to virtual ones by the clock speed, rounded to the
      // nearest: with a speed of 2, a 250 ms real time-out reads as 500.
      const DWORD ms = static_cast<DWORD>(realMs * platform::clock::speed() + 0.5);
      std::memcpy(value, &ms, sizeof ms);
      *length = sizeof ms;
      return 0;
    }
    case Value::Raw:
      // Raw options copy into the caller's buffer, and the kernel updates `length`.
      return checked(kernel::getsockopt(fd, *option->kernelLevel, *option->kernelName, value, length));
  }
  return failWith(WSAENOPROTOOPT);
}

// Adds `s` once; a set already holding FD_SETSIZE sockets drops it without a word.
void WSAFdSetAdd(SOCKET s, fd_set* set) {
  for (u_int i = 0; i < set->fd_count; ++i)
    if (set->fd_array[i] == s) return;
  if (set->fd_count < FD_SETSIZE) set->fd_array[set->fd_count++] = s;
}

int WSAFDIsSet(SOCKET s, fd_set* set) {
  // The count is clamped to FD_SETSIZE so the search stays inside fd_array.
  const auto* end = set->fd_array + std::min<u_int>(set->fd_count, FD_SETSIZE);
  return std::find(static_cast<const SOCKET*>(set->fd_array), end, s) != end;
}

// The first argument is ignored; the sets alone say what to watch.
int select(int, fd_set* readSet, fd_set* writeSet, fd_set* exceptSet, const timeval* timeout) {
  std::vector<Watched> watched;
  addWatched(watched, readSet, POLLIN);
  addWatched(watched, writeSet, POLLOUT);
  addWatched(watched, exceptSet, POLLPRI);
  // All sets null or empty is WSAEINVAL.
  if (watched.empty()) return failWith(WSAEINVAL);
  if (timeout && (timeout->tv_sec < 0 || timeout->tv_usec < 0)) return failWith(WSAEINVAL);

  std::vector<pollfd> polled;
  for (const auto& entry : watched) {
    const int fd = fdOf(entry.socket);
    // A single closed or non-socket handle fails the whole call before any wait.
    if (fd < 0 || socketType(fd) == 0) return failWith(WSAENOTSOCK);
    polled.push_back({fd, entry.events, 0});
  }
  const long long timeoutMs =
      timeout ? static_cast<long long>(timeout->tv_sec) * 1000 + (timeout->tv_usec + 999) / 1000 : -1;
  // poll fails here only for reasons other than a signal, since pollFor retries after EINTR.
  if (pollFor(polled, timeoutMs) < 0) return failWithErrno(SOCKET_ERROR);
  // Closed by another thread while waiting.
  if (std::ranges::any_of(polled, [](const pollfd& p) { return (p.revents & POLLNVAL) != 0; }))
    return failWith(WSAENOTSOCK);

  // Each set is rewritten to its ready sockets and the three counts are added, so a socket that is
  // both readable and writable counts twice. A hang-up or error counts as readable so the next
  // read reports it; an error is never writable and counts as an exception.
  return keepReady(readSet, watched, polled, [](short r) { return (r & (POLLIN | POLLHUP | POLLERR)) != 0; }) +
         keepReady(writeSet, watched, polled, [](short r) { return (r & POLLOUT) && !(r & POLLERR); }) +
         keepReady(exceptSet, watched, polled, [](short r) { return (r & (POLLPRI | POLLERR)) != 0; });
}
