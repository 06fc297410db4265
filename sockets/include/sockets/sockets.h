// The programs' socket helpers, on top of Windows Sockets (IPv4 and IPv6,
// TCP and UDP): an owned socket and an owned Windows Sockets use, a connect
// with a bounded wait, a wait for readability with a time-out, whole writes
// and reads on a stream, the receiving of datagrams until the network falls
// quiet, and address parsing and resolution.
//
// Nothing here traces or retries: the callers decide what a failure means and
// what to write about it. Failures leave their Winsock error in
// WSAGetLastError.
#pragma once

#include <win/winsock.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace sockets {

// One Windows Sockets use: started when made, ended when it goes (only when
// it started).
class WinsockSession {
 public:
  explicit WinsockSession(WORD version = MAKEWORD(2, 2));
  ~WinsockSession();
  WinsockSession(const WinsockSession&) = delete;
  WinsockSession& operator=(const WinsockSession&) = delete;

  bool Started() const { return m_started; }

 private:
  bool m_started = false;
};

// An owned socket, closed when it goes.
class Socket {
 public:
  Socket() = default;
  explicit Socket(SOCKET s) : m_socket(s) {}
  // A new socket; IsOpen tells whether the system gave one.
  Socket(int family, int type, int protocol) : m_socket(socket(family, type, protocol)) {}
  ~Socket() { Close(); }
  Socket(Socket&& other) noexcept : m_socket(other.Release()) {}
  Socket& operator=(Socket&& other) noexcept;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  SOCKET Get() const { return m_socket; }
  bool IsOpen() const { return m_socket != INVALID_SOCKET; }
  // Hands the socket over to the caller, who closes it.
  SOCKET Release();
  // Closes it now: closesocket's result, or 0 when none was open.
  int Close();
  // Ends the `how` direction (SD_SEND, SD_BOTH...) first, so that the peer
  // sees an orderly end, then closes.
  int ShutdownAndClose(int how);

 private:
  SOCKET m_socket = INVALID_SOCKET;
};

// A socket address with its length.
struct Address {
  sockaddr_storage storage{};
  int length = 0;

  int Family() const { return storage.ss_family; }
  const sockaddr* Get() const { return reinterpret_cast<const sockaddr*>(&storage); }
  sockaddr* Get() { return reinterpret_cast<sockaddr*>(&storage); }
};

// An IPv4 address (network byte order) and port (host byte order).
Address IPv4Address(ULONG address, USHORT port);
// A numeric address text as Windows Sockets writes it: "192.168.1.20",
// "192.168.1.20:80", "fe80::1%3", "[fe80::1%3]:53550". AF_UNSPEC takes either
// family. Nothing for any other text, names included.
std::optional<Address> ParseAddress(const std::string& text, int family = AF_UNSPEC);
std::optional<Address> ParseAddress(const std::wstring& text, int family = AF_UNSPEC);
// The first address getaddrinfo gives for `host` and `service` with `hints`
// (names, numeric texts, and the empty host for this machine).
std::optional<Address> Resolve(const char* host, const char* service, const addrinfo& hints);
// The address's host part as text, without the port: "192.168.1.20",
// "fe80::5%3"; empty for another family.
std::wstring HostText(const sockaddr* address, int length);

// Turns on the sending of datagrams to a broadcast address.
bool EnableBroadcast(SOCKET s);

// Connects `s` to `to`, waiting at most `timeoutMs` for the peer: without a
// bound a connect waits out the operating system's own time-out, minutes long. The
// socket blocks again afterwards. False on refusal, time-out or failure
// (WSAETIMEDOUT for the time-out). `givenUp`, when given, is asked every
// 100 ms of the wait: true ends it (WSAEINTR), for a caller whose user
// stopped waiting.
bool ConnectBounded(SOCKET s, const sockaddr* to, int length, DWORD timeoutMs,
                    const std::function<bool()>& givenUp = {});
inline bool ConnectBounded(SOCKET s, const Address& to, DWORD timeoutMs) {
  return ConnectBounded(s, to.Get(), to.length, timeoutMs);
}

// What a wait for readability met; the values are select's for one socket.
enum class Wait : int { Failed = -1, TimedOut = 0, Readable = 1 };
// Waits at most `timeoutMs` (INFINITE: without limit) for `s` to become
// readable. A closed connection or a pending error counts as readable, so
// that the receive that follows reports it.
Wait WaitReadable(SOCKET s, DWORD timeoutMs);

// Sends all `length` bytes on a stream, in as many sends as it takes: the
// number sent before a failure, `length` when everything went.
int SendWhole(SOCKET s, const void* data, int length);
// Receives exactly `length` bytes from a stream, waiting at most `timeoutMs`
// for each part: the number received before a time-out, the peer's end of
// the connection or a failure, `length` when everything came.
int ReceiveWhole(SOCKET s, void* buffer, int length, DWORD timeoutMs);

// A GetTickCount64 time after which a ReceiveUntilQuiet ends, however busy
// the network is. It has no default, so that every receiving states its own:
// a host that keeps sending is bounded only by it.
class Deadline {
 public:
  explicit constexpr Deadline(ULONGLONG tick) : m_tick(tick) {}
  // `ms` from now.
  static Deadline After(ULONGLONG ms);

  ULONGLONG Tick() const { return m_tick; }

 private:
  ULONGLONG m_tick;
};

// What ends a ReceiveUntilQuiet besides its handler: the network falling
// quiet, and its deadline however busy it is.
struct QuietLimits {
  DWORD waitMs = 0;    // the longest wait for each datagram
  int quietWaits = 1;  // the waits that bring nothing, counted in the caller's `quiet`
  Deadline deadline;   // usually its request's time plus a limit
};

// What one wait of a ReceiveUntilQuiet brought.
struct Arrival {
  enum class Kind { Datagram, ReceiveFailed, Quiet, WaitFailed };
  Kind kind = Kind::Quiet;
  int error = 0;                  // ReceiveFailed, WaitFailed: the Winsock error
  std::span<const char> bytes{};  // Datagram; ReceiveFailed with WSAEMSGSIZE: the part that fitted
  const Address* from = nullptr;  // Datagram, and ReceiveFailed with WSAEMSGSIZE: the sender
};

enum class QuietEnd { Quiet, Deadline, WaitFailed, Stopped };

// Receives datagrams of at most `datagramBytes` on `s` and hands `handle`
// each wait's result, until the handler answers true (Stopped), a wait that
// brings nothing makes `quiet` reach `limits.quietWaits` (a caller that keeps
// `quiet` between calls counts over all of them), the deadline passed, or a
// wait failed (handed over first). Datagrams, whatever they hold, and failed
// receives do not count: the handler ends the receiving when what it takes
// is complete, and the deadline bounds what it does not take. A receive that
// fails with WSAETIMEDOUT is a quiet wait; one that finds nothing on a
// non-blocking socket (WSAEWOULDBLOCK: the datagram that woke the wait was
// dropped, for a wrong checksum) is no arrival, and the wait goes on. An
// arrival's bytes and sender last for the handler's call only.
QuietEnd ReceiveUntilQuiet(SOCKET s, std::size_t datagramBytes, const QuietLimits& limits, int& quiet,
                           const std::function<bool(const Arrival&)>& handle);

}  // namespace sockets
