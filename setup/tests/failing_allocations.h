// Allocations that fail as they do when memory runs out (operator new throws
// std::bad_alloc), on the calling thread while a FailingAllocations lives.
// Include from exactly one source of a test program: it replaces the
// program's operator new and delete.
#pragma once

#include <cstdlib>
#include <new>

namespace failing_allocations {
inline thread_local bool failing = false;
}

// Not inlined: a call site that saw std::free behind a delete would take
// the pair for a mismatch (-Wmismatched-new-delete).
[[gnu::noinline]] void* operator new(std::size_t size) {
  if (!failing_allocations::failing)
    if (void* memory = std::malloc(size != 0 ? size : 1)) return memory;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* memory) noexcept { std::free(memory); }
[[gnu::noinline]] void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

class FailingAllocations {
 public:
  FailingAllocations() { failing_allocations::failing = true; }
  ~FailingAllocations() { failing_allocations::failing = false; }
  FailingAllocations(const FailingAllocations&) = delete;
  FailingAllocations& operator=(const FailingAllocations&) = delete;
};
