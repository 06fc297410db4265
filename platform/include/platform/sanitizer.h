// Which sanitizer this build runs under, for the tests and test support
// whose means a sanitizer's runtime changes: under AddressSanitizer (with
// the undefined-behaviour checks) the process reserves terabytes of address
// space; under ThreadSanitizer its runtime owns the global operator new, a
// child forked from a process with threads may not start one, and the work
// runs several times slower. Header-only; the macros serve #if, the
// constants everything else.
#pragma once

#include <filesystem>
#include <iterator>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#define PLATFORM_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PLATFORM_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef PLATFORM_ADDRESS_SANITIZER
#define PLATFORM_ADDRESS_SANITIZER 0
#endif

#if defined(__SANITIZE_THREAD__)
#define PLATFORM_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define PLATFORM_THREAD_SANITIZER 1
#endif
#endif
#ifndef PLATFORM_THREAD_SANITIZER
#define PLATFORM_THREAD_SANITIZER 0
#endif

namespace platform::sanitizer {

inline constexpr bool kAddress = PLATFORM_ADDRESS_SANITIZER;
inline constexpr bool kThread = PLATFORM_THREAD_SANITIZER;
inline constexpr bool kAny = kAddress || kThread;

// Why a child forked now may not start threads, or empty when it may: under
// ThreadSanitizer a child forked from a process that has other threads ends
// at its first thread (a lock another thread held at the fork would stay
// held in the child), so a test whose child starts threads skips there. In a
// program run whole, earlier tests leave threads (OpenCV's workers stay).
inline std::string whyAForkedChildMayNotStartThreads() {
  if (!kThread) return "";
  std::error_code error;
  const auto threads = std::distance(std::filesystem::directory_iterator("/proc/self/task", error), {});
  if (threads == 1) return "";
  return "under ThreadSanitizer a child forked from a process with threads may not start one";
}

}  // namespace platform::sanitizer
