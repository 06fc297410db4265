/*
 * Implements the socket helpers over Windows Sockets. Session and Socket own a WSAStartup and a
 * socket. Address is built, parsed, resolved or printed by free functions. ConnectBounded makes a
 * non-blocking connect and waits for it with select. WaitReadable is a single select for
 * readability, and SendWhole, ReceiveWhole and ReceiveUntilQuiet are loops built on it and on
 * send, recv and recvfrom. Failures are reported by return value with the Winsock error left for
 * the caller, and ConnectBounded restores that error after putting the socket back into blocking
 * mode.
 */
#include <sockets/sockets.h>

#include <win/kernel.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

namespace sockets {

WinsockSession::WinsockSession(WORD version) {
  WSADATA data;
  // m_started records whether WSAStartup succeeded (it answers 0), so the destructor calls
  // WSACleanup only to balance a start that happened.
  m_started = WSAStartup(version, &data) == 0;
}

WinsockSession::~WinsockSession() {
  if (m_started) WSACleanup();
}

Socket& Socket::operator=(Socket&& other) noexcept {
  // Without this check, a self-move would close the socket it is about to keep.
  if (this != &other) {
    Close();
    m_socket = other.Release();
  }
  return *this;
}

SOCKET Socket::Release() { return std::exchange(m_socket, INVALID_SOCKET); }

int Socket::Close() {
  if (m_socket == INVALID_SOCKET) return 0;
  // Release comes first, so the object holds no socket even when closesocket fails, and a second
  // Close answers 0.
  return closesocket(Release());
}

int Socket::ShutdownAndClose(int how) {
  if (m_socket == INVALID_SOCKET) return 0;
  // Shutdown's result is ignored; the answer is closesocket's.
  shutdown(m_socket, how);
  return Close();
}

Address IPv4Address(ULONG address, USHORT port) {
  Address out;
  auto& v4 = reinterpret_cast<sockaddr_in&>(out.storage);
  v4.sin_family = AF_INET;
  // Only the port is converted with htons: the address is already in network byte order. Port
  // 53550 is stored as its network-order bytes.
  v4.sin_port = htons(port);
  v4.sin_addr.s_addr = address;
  out.length = sizeof(sockaddr_in);
  return out;
}

namespace {

// Windows Sockets' own parse, in its ANSI or wide form, tried for each family
// that `family` allows.
template <typename Char, typename Parse>
std::optional<Address> ParseAddressWith(std::basic_string<Char> text, int family, Parse parse) {
  // IPv4 is tried before IPv6, so with AF_UNSPEC a text that parses as IPv4 is taken as IPv4.
  for (int tried : {AF_INET, AF_INET6}) {
    if (family != AF_UNSPEC && family != tried) continue;
    Address out;
    // The length goes in as the storage's size and comes back as the size of the parsed address.
    out.length = sizeof out.storage;
    if (parse(text.data(), tried, nullptr, out.Get(), &out.length) == 0) return out;
  }
  // A refusal always leaves WSAEINVAL, whichever family's parse failed last.
  WSASetLastError(WSAEINVAL);
  return std::nullopt;
}

}  // namespace

std::optional<Address> ParseAddress(const std::string& text, int family) {
  // ParseAddressWith takes the text by value, because the Windows Sockets parse wants a non-const
  // string.
  return ParseAddressWith(text, family, WSAStringToAddressA);
}

std::optional<Address> ParseAddress(const std::wstring& text, int family) {
  return ParseAddressWith(text, family, WSAStringToAddressW);
}

std::optional<Address> Resolve(const char* host, const char* service, const addrinfo& hints) {
  addrinfo* found = nullptr;
  // An error, or a success with an empty list, gives nothing.
  if (getaddrinfo(host, service, &hints, &found) != 0 || found == nullptr) return std::nullopt;
  Address out;
  out.length = static_cast<int>(found->ai_addrlen);
  // Only the first address is copied, and the list is freed afterwards, so nothing in the result
  // points into it.
  std::memcpy(&out.storage, found->ai_addr, found->ai_addrlen);
  freeaddrinfo(found);
  return out;
}

std::wstring HostText(const sockaddr* address, int length) {
  if (address == nullptr || length <= 0) return {};
  Address copy;
  // At most the storage's size is copied, so a length larger than sockaddr_storage cannot overrun
  // the copy.
  std::memcpy(&copy.storage, address, std::min<std::size_t>(static_cast<std::size_t>(length), sizeof copy.storage));
  if (copy.Family() == AF_INET) {
    // With the port set to zero, WSAAddressToStringW writes no ":port". The IPv6 scope id is kept,
    // so "%3" stays in the text.
    reinterpret_cast<sockaddr_in&>(copy.storage).sin_port = 0;
    copy.length = sizeof(sockaddr_in);
  } else if (copy.Family() == AF_INET6) {
    reinterpret_cast<sockaddr_in6&>(copy.storage).sin6_port = 0;
    copy.length = sizeof(sockaddr_in6);
  } else {
    return {};
  }
  wchar_t text[INET6_ADDRSTRLEN + 16] = {};
  // The size is counted in characters, as the wide form expects.
  DWORD size = static_cast<DWORD>(std::size(text));
  if (WSAAddressToStringW(copy.Get(), static_cast<DWORD>(copy.length), nullptr, text, &size) != 0) return {};
  return text;
}

bool EnableBroadcast(SOCKET s) {
  const BOOL on = TRUE;
  return setsockopt(s, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on), sizeof on) == 0;
}

namespace {

// Splits milliseconds for select: 1500 ms becomes 1 s and 500000 µs. Callers pass a null timeval
// instead for INFINITE.
timeval Limit(DWORD ms) { return {static_cast<long>(ms / 1000), static_cast<long>((ms % 1000) * 1000)}; }

bool SetBlocking(SOCKET s, bool blocking) {
  u_long nonBlocking = blocking ? 0 : 1;
  // FIONBIO takes a nonzero value for non-blocking and zero for blocking.
  return ioctlsocket(s, FIONBIO, &nonBlocking) == 0;
}

}  // namespace

bool ConnectBounded(SOCKET s, const sockaddr* to, int length, DWORD timeoutMs, const std::function<bool()>& givenUp) {
  // In non-blocking mode, connect returns at once with WSAEWOULDBLOCK instead of waiting out the
  // system's time-out.
  if (!SetBlocking(s, false)) return false;
  bool connected = connect(s, to, length) == 0;
  // An immediate success or any other error skips the wait.
  if (!connected && WSAGetLastError() == WSAEWOULDBLOCK) {
    // In slices, so that the caller's giving up ends the wait soon after.
    constexpr DWORD kSliceMs = 100;
    const ULONGLONG start = GetTickCount64();
    for (;;) {
      const ULONGLONG waited = GetTickCount64() - start;
      if (timeoutMs != INFINITE && waited >= timeoutMs) {
        WSASetLastError(WSAETIMEDOUT);
        break;
      }
      if (givenUp && givenUp()) {
        WSASetLastError(WSAEINTR);
        break;
      }
      // With a givenUp the slice is 100 ms, otherwise the whole time-out. A bounded slice is then
      // cut to the time left: with a 300 ms bound and 250 ms waited, min(100, 50) gives 50. The
      // slice stays INFINITE only when the bound is INFINITE and there is no givenUp.
      DWORD slice = givenUp ? kSliceMs : timeoutMs;
      if (timeoutMs != INFINITE) slice = static_cast<DWORD>(std::min<ULONGLONG>(slice, timeoutMs - waited));
      fd_set writable, failed;
      FD_ZERO(&writable);
      FD_SET(s, &writable);
      FD_ZERO(&failed);
      FD_SET(s, &failed);
      const timeval limit = Limit(slice);
      // A connect that completes shows the socket writable, and one that fails shows it in the
      // failed set.
      const int ready = select(0, nullptr, &writable, &failed, slice == INFINITE ? nullptr : &limit);
      // A failed select ends the wait with select's own error.
      if (ready < 0) break;
      // A slice that ran out loops back to check the bound and givenUp again.
      if (ready == 0) continue;
      int error = 0;
      int size = sizeof error;
      // SO_ERROR holds the connect's outcome, such as WSAECONNREFUSED, which becomes the last
      // error. If getsockopt itself fails, connected stays false with getsockopt's error.
      if (getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) == 0) {
        connected = error == 0 && FD_ISSET(s, &writable);
        if (error != 0) WSASetLastError(error);
      }
      break;
    }
  }
  // The error is saved around the switch back to blocking mode, so callers see the connect's
  // error. If that switch fails, the answer is false with ioctlsocket's error.
  const int error = WSAGetLastError();
  if (!SetBlocking(s, true)) return false;
  WSASetLastError(error);
  return connected;
}

Wait WaitReadable(SOCKET s, DWORD timeoutMs) {
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(s, &readable);
  const timeval limit = Limit(timeoutMs);
  // For INFINITE a null timeval makes select wait without limit.
  const int ready = select(0, &readable, nullptr, nullptr, timeoutMs == INFINITE ? nullptr : &limit);
  if (ready < 0) return Wait::Failed;
  // Only one socket is in the set, so any count above zero means it is readable.
  return ready == 0 ? Wait::TimedOut : Wait::Readable;
}

int SendWhole(SOCKET s, const void* data, int length) {
  const char* bytes = static_cast<const char*>(data);
  int sent = 0;
  while (sent < length) {
    const int n = send(s, bytes + sent, length - sent, 0);
    // A failed send, or one that sends nothing, ends the loop, and the count so far is the answer.
    if (n <= 0) break;
    sent += n;
  }
  return sent;
}

int ReceiveWhole(SOCKET s, void* buffer, int length, DWORD timeoutMs) {
  char* bytes = static_cast<char*>(buffer);
  int received = 0;
  while (received < length) {
    // Each part gets the whole timeoutMs, so the full receive can take longer than one time-out. A
    // failed wait ends it like a time-out.
    if (WaitReadable(s, timeoutMs) != Wait::Readable) break;
    const int n = recv(s, bytes + received, length - received, 0);
    // recv answers 0 at the peer's orderly end. WSAECONNRESET is set so the caller's last error
    // tells that the connection ended.
    if (n == 0) WSASetLastError(WSAECONNRESET);
    if (n <= 0) break;
    received += n;
  }
  return received;
}

Deadline Deadline::After(ULONGLONG ms) { return Deadline(GetTickCount64() + ms); }

QuietEnd ReceiveUntilQuiet(SOCKET s, std::size_t datagramBytes, const QuietLimits& limits, int& quiet,
                           const std::function<bool(const Arrival&)>& handle) {
  // The buffer is made once per call. The arrival's span points into it and its sender into the
  // loop's `from`, which is why both last only for the handler's call.
  std::vector<char> buffer(datagramBytes);
  // recvfrom takes an int length, so larger sizes are cut to INT_MAX.
  const int size = static_cast<int>(std::min<std::size_t>(datagramBytes, INT_MAX));
  for (;;) {
    const ULONGLONG now = GetTickCount64();
    const ULONGLONG deadline = limits.deadline.Tick();
    // The deadline is checked before every wait, so datagrams that keep coming cannot extend the
    // receiving.
    if (now >= deadline) return QuietEnd::Deadline;
    // The wait is cut to the time left: waitMs 10000 with 400 ms left waits 400.
    const DWORD waitMs = static_cast<DWORD>(std::min<ULONGLONG>(limits.waitMs, deadline - now));
    // Quiet is the default, so a timed-out wait or a WSAETIMEDOUT receive is handed over as a
    // quiet wait.
    Arrival arrival{.kind = Arrival::Kind::Quiet};
    Address from;
    switch (WaitReadable(s, waitMs)) {
      case Wait::Failed:
        // The handler sees the failed wait, its answer is ignored, and the receiving ends.
        arrival = {.kind = Arrival::Kind::WaitFailed, .error = WSAGetLastError()};
        handle(arrival);
        return QuietEnd::WaitFailed;
      case Wait::TimedOut:
        break;
      case Wait::Readable: {
        // The sender's length is in/out, so it is reset to the storage's size before each receive.
        from.length = sizeof from.storage;
        const int n = recvfrom(s, buffer.data(), size, 0, from.Get(), &from.length);
        const int error = n >= 0 ? 0 : WSAGetLastError();
        // Nothing to read after all: the datagram that woke the wait was
        // dropped as it was read (a wrong checksum). The wait goes on.
        if (error == WSAEWOULDBLOCK) continue;
        if (n >= 0) {
          arrival = {.kind = Arrival::Kind::Datagram,
                     .bytes = std::span<const char>(buffer.data(), static_cast<std::size_t>(n)),
                     .from = &from};
        } else if (error != WSAETIMEDOUT) {
          // A datagram too large for the buffer comes with the part that fitted.
          arrival = {.kind = Arrival::Kind::ReceiveFailed, .error = error};
          if (error == WSAEMSGSIZE) {
            // A datagram too large for the buffer has filled it, so all of it is the part that
            // fitted: with 4 bytes, "TOO LARGE" gives "TOO ".
            arrival.bytes = buffer;
            arrival.from = &from;
          }
        }
        break;
      }
    }
    // The handler is asked for each arrival, quiet waits included, and its true ends the receiving
    // before any counting.
    if (handle(arrival)) return QuietEnd::Stopped;
    // Only quiet arrivals add to the caller's count. With quiet at 2 from an earlier call and
    // quietWaits 3, the next quiet wait makes 3 and ends it.
    if (arrival.kind == Arrival::Kind::Quiet && ++quiet >= limits.quietWaits) return QuietEnd::Quiet;
  }
}

}  // namespace sockets
