// The one rule at the edges of the setup library and the driver installer: no
// C++ exception leaves an export, the installer's main, or a function another
// thread starts or calls back (the Wi-Fi API's notifications). Each runs its
// body through Guarded, which turns an exception (a failed allocation, a
// library call that throws) into that boundary's own failure result and
// traces it.
#pragma once

#include <guard/guard.h>

// Traces that `boundary` ended by the exception being handled; never throws.
void TraceException(const wchar_t* boundary) noexcept;

// body() or, when it throws, failure(); `failure` must not throw (it writes
// no more than a caller's buffer and answers a constant).
template <class Body, class Failure>
decltype(auto) Guarded(const wchar_t* boundary, Body&& body, Failure&& failure) {
  return guard::Guarded(std::forward<Body>(body), [&] {
    TraceException(boundary);
    return failure();
  });
}

// A failure that answers `result`.
constexpr auto Fails(int result) {
  return [result]() noexcept { return result; };
}
