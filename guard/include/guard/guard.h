// The rule at every boundary of the programs: no C++ exception crosses an
// exported function, a window or dialog procedure, a message handler or a
// thread's start function. Each such boundary runs its work through Guarded,
// which turns a failure inside (a failed allocation, a library call that
// threw) into the boundary's own result; each program keeps its own trace
// line and results.
#pragma once

#include <cxxabi.h>

#include <exception>
#include <type_traits>
#include <utility>

namespace guard {

// work(), or failure() when work throws. failure runs inside the handler, so
// it may ask What(), and must not throw. A thread ending by pthread_exit
// (ExitThread, FreeLibraryAndExitThread) unwinds as abi::__forced_unwind,
// which is no failure and must pass: a handler that keeps it aborts the
// process. That unwinding carries no exception object, so its handler binds a
// null reference, which the undefined-behaviour sanitizer is told to allow
// here (GCC takes no narrower name for it than "undefined"; the work, a
// function of its own, is still checked).
template <class Work, class Failure>
__attribute__((no_sanitize("undefined"))) std::invoke_result_t<Work> Guarded(Work&& work, Failure&& failure) {
  try {
    return std::forward<Work>(work)();
  } catch (const abi::__forced_unwind&) {
    throw;
  } catch (...) {
    return std::forward<Failure>(failure)();
  }
}

// Inside a failure handler: what the exception says, or nullptr when it is
// no std::exception.
inline const char* What() noexcept {
  if (!std::current_exception()) return nullptr;
  try {
    throw;
  } catch (const std::exception& failure) {
    return failure.what();
  } catch (...) {
    return nullptr;
  }
}

}  // namespace guard
