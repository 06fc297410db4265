// The kernel handle table: every HANDLE that CloseHandle and the waits accept
// (threads, events, mutexes, and the objects that other facilities add: device
// files, processes, change notifications) names a KernelObject here.
//
// A facility adds its own object type by deriving from KernelObject, handing
// an instance to openHandle(), and finding it again with handleObject<T>().
// The table itself never needs to know the type.
#pragma once

#include <platform/clock.h>
#include <win/base.h>

#include <cstddef>
#include <memory>

namespace platform {

// What a wait got from an object when it tried to take it.
enum class Taken {
  No,         // not signalled (or another process took it first)
  Yes,        // the wait is satisfied
  Abandoned,  // satisfied, by a mutex whose owner ended without releasing it
};

// A kernel object. Its waitable state is read and changed only under the
// one wait lock of the process: the waits call signalled()/take() with it
// held, and any other change goes through a StateChange (below), which wakes
// the waiters to look again. (An object whose state another process holds
// may let the lock go while it waits for that process, taking it again
// before it returns.)
class KernelObject {
 public:
  virtual ~KernelObject() = default;

  // Objects that cannot be waited on keep the default: a wait on them fails
  // with ERROR_INVALID_HANDLE.
  virtual bool waitable() const { return false; }

  // Whether a wait by the calling thread would be satisfied now. `deadline`
  // is the layer's clock time (clock::now()) at which the wait times out
  // (clock::kForever for none): an object whose state another process holds
  // waits for that state no longer than that.
  virtual bool signalled(clock::Ms /*deadline*/) { return false; }

  // Satisfies a wait of the calling thread: an auto-reset event resets, a
  // mutex is acquired. The default suits objects that stay signalled.
  virtual Taken take(clock::Ms deadline) { return signalled(deadline) ? Taken::Yes : Taken::No; }

  // Gives back what take() took (`taken`, its answer), when a wait for all
  // objects cannot take the rest after all (another process took one in
  // between, or held its state past the wait's time-out).
  virtual void untake(Taken /*taken*/) {}

  // True when other processes change this object's state: the waits then
  // look again at a short real interval, as nothing in this process wakes them.
  virtual bool changedElsewhere() const { return false; }

  // The last handle to this object in this process was closed. The object
  // itself lives on while someone still holds it (a running thread, a wait in
  // progress, an I/O on another thread); its destructor frees what it owns.
  virtual void closed() {}
};

// Adds a handle for `object` (never null) and returns it. Handle values are
// never reused within a process, so a stale handle fails cleanly.
HANDLE openHandle(std::shared_ptr<KernelObject> object);

// The object behind `handle`, or null with ERROR_INVALID_HANDLE as the last
// error when the handle is null, closed, never issued or of another type.
std::shared_ptr<KernelObject> handleObject(HANDLE handle);

template <class T>
std::shared_ptr<T> handleObject(HANDLE handle) {
  auto object = std::dynamic_pointer_cast<T>(handleObject(handle));
  if (!object) SetLastError(ERROR_INVALID_HANDLE);
  return object;
}

// For tests: how many threads of the process are asleep in a wait and have
// looked at every object since its last change, so that a test knows a waiter
// is where it means it to be instead of hoping so after a sleep.
std::size_t settledWaiters();

// Holds the wait lock while an object's state changes; on leaving the scope
// every waiter of the process looks again.
//   { platform::StateChange change; ended_ = true; }
class StateChange {
 public:
  StateChange();
  ~StateChange();
  StateChange(const StateChange&) = delete;
  StateChange& operator=(const StateChange&) = delete;
};

}  // namespace platform
