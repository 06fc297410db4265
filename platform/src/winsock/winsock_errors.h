// Winsock's error numbers for the kernel's, and the "fail and say why" step
// that every call ends with.
#pragma once

#include <win/winsock.h>

#include <cerrno>

namespace platform::net {

int wsaErrorFromErrno(int error);

// Whether the process has a WSAStartup that no WSACleanup has ended yet.
bool winsockStarted();

// Sets the thread's last error and returns `result` (SOCKET_ERROR unless told).
template <class T = int>
T failWith(int wsaError, T result = static_cast<T>(SOCKET_ERROR)) {
  WSASetLastError(wsaError);
  return result;
}

template <class T = int>
T failWithErrno(T result = static_cast<T>(SOCKET_ERROR)) {
  return failWith(wsaErrorFromErrno(errno), result);
}

// A kernel result of 0 or -1 as Winsock's 0 or SOCKET_ERROR.
inline int checked(int kernelResult) { return kernelResult == 0 ? 0 : failWithErrno(); }

}  // namespace platform::net
