// Whether this program is built with ThreadSanitizer, which changes what a
// test can do: its runtime owns the global operator new, and a child forked
// from a process with threads may not start one.
#pragma once

#if defined(__SANITIZE_THREAD__)
#define DEVSIM_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define DEVSIM_THREAD_SANITIZER 1
#endif
#endif
#ifndef DEVSIM_THREAD_SANITIZER
#define DEVSIM_THREAD_SANITIZER 0
#endif

namespace devsim {

inline constexpr bool kThreadSanitizer = DEVSIM_THREAD_SANITIZER;

}  // namespace devsim
