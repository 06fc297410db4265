#include "wait_lock.h"

#include <platform/clock.h>
#include <platform/handles.h>
#include <win/kernel.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

using platform::KernelObject;
using platform::Taken;
namespace clk = platform::clock;

using Objects = std::vector<std::shared_ptr<KernelObject>>;

// How often, in real time, a wait looks again at objects that other
// processes change.
constexpr auto kElsewherePoll = std::chrono::milliseconds(2);

DWORD failWith(DWORD error) {
  SetLastError(error);
  return WAIT_FAILED;
}

DWORD resultFor(Taken taken, std::size_t index) {
  return static_cast<DWORD>(index) + (taken == Taken::Abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0);
}

// Wait for any: the first object, in the caller's order, that can be taken.
std::optional<DWORD> takeAny(const Objects& objects, clk::Ms deadline) {
  for (std::size_t i = 0; i < objects.size(); ++i) {
    if (Taken taken = objects[i]->take(deadline); taken != Taken::No) return resultFor(taken, i);
  }
  return std::nullopt;
}

// Wait for all: only when every object is signalled at once are they all taken.
std::optional<DWORD> takeAll(const Objects& objects, clk::Ms deadline) {
  if (!std::all_of(objects.begin(), objects.end(), [&](const auto& o) { return o->signalled(deadline); }))
    return std::nullopt;
  std::optional<std::size_t> abandoned;
  std::vector<Taken> taken;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    taken.push_back(objects[i]->take(deadline));
    if (taken[i] == Taken::No) {  // another process was quicker: give back and wait on
      while (i-- > 0) objects[i]->untake(taken[i]);
      return std::nullopt;
    }
    if (taken[i] == Taken::Abandoned && !abandoned) abandoned = i;
  }
  return abandoned ? resultFor(Taken::Abandoned, *abandoned) : WAIT_OBJECT_0;
}

DWORD wait(const Objects& objects, bool all, DWORD milliseconds) {
  const bool elsewhere =
      std::any_of(objects.begin(), objects.end(), [](const auto& o) { return o->changedElsewhere(); });
  const clk::Ms timeout = milliseconds == INFINITE ? clk::kForever : milliseconds;
  const clk::Ms start = clk::now();
  const clk::Ms deadline = timeout == clk::kForever ? clk::kForever : start + timeout;

  platform::kernel::WaitLock& w = platform::kernel::waitLock();
  std::unique_lock lock(w.mutex);
  for (;;) {
    if (auto result = all ? takeAll(objects, deadline) : takeAny(objects, deadline)) return *result;
    clk::Ms elapsed = clk::now() - start;
    if (timeout != clk::kForever && elapsed >= timeout) return WAIT_TIMEOUT;
    clk::Ms slice = timeout == clk::kForever ? clk::kForever : timeout - elapsed;
    if (elsewhere) {
      auto pollMs =
          static_cast<clk::Ms>(std::chrono::duration<double, std::milli>(kElsewherePoll).count() * clk::speed());
      slice = std::min(slice, std::max<clk::Ms>(pollMs, 1));
    }
    const std::uint64_t seen = w.generation;
    const auto asleep = w.asleep.insert(seen);
    clk::waitFor(lock, w.changed, slice, [&] { return w.generation != seen; });
    w.asleep.erase(asleep);
  }
}

}  // namespace

std::size_t platform::settledWaiters() {
  platform::kernel::WaitLock& w = platform::kernel::waitLock();
  std::lock_guard lock(w.mutex);
  return w.asleep.count(w.generation);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) return failWith(ERROR_INVALID_PARAMETER);
  Objects objects;  // declared before the wait lock is taken, so objects end outside it
  for (DWORD i = 0; i < count; ++i) {
    auto object = platform::handleObject(handles[i]);
    if (!object || !object->waitable()) return failWith(ERROR_INVALID_HANDLE);
    objects.push_back(std::move(object));
  }
  if (waitAll) {
    // One object twice in a wait for all (through two handles, say) is refused.
    std::vector<KernelObject*> distinct;
    for (const auto& o : objects) distinct.push_back(o.get());
    std::sort(distinct.begin(), distinct.end());
    if (std::adjacent_find(distinct.begin(), distinct.end()) != distinct.end())
      return failWith(ERROR_INVALID_PARAMETER);
  }
  return wait(objects, waitAll, milliseconds);
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}
