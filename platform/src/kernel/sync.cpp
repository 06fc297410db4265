/*
 * Mutexes and events: a SyncObject wraps a SyncStore, in memory for an unnamed object or from
 * openNamedStore for a named one, and reads or changes its SyncState only inside store_->update.
 * openSync makes or joins the object and hands out a handle. Within this process, a second open of
 * a name reuses the live object through a map of weak pointers. Each thread keeps a thread_local
 * list of the mutexes it owns, and abandonMutexesOfThisThread marks them abandoned when the thread
 * ends. Waits reach the objects through signalled, take and untake; the exported calls change
 * their state inside a StateChange.
 */
#include "sync.h"

#include <platform/handles.h>
#include <win/kernel.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include <unistd.h>

namespace platform::kernel {
namespace {

class MemoryStore : public SyncStore {
 public:
  explicit MemoryStore(const SyncState& initial) : state_(initial) {}
  // Ignores the deadline and never fails, since no other process can hold this state; the result
  // of `change` is not needed because the state is changed in place.
  bool update(clock::Ms, const std::function<bool(SyncState&)>& change) override {
    change(state_);
    return true;
  }
  bool machineWide() const override { return false; }

 private:
  SyncState state_;
};

std::uint32_t thisProcess() { return static_cast<std::uint32_t>(::getpid()); }

bool ownedByThisThread(const SyncState& s) {
  // A mutex is owned only while its count is above zero, and only by the process and thread
  // recorded in it.
  return s.count > 0 && s.ownerPid == thisProcess() && s.ownerTid == GetCurrentThreadId();
}

class SyncObject;

// The mutexes the calling thread owns, abandoned when it ends (whether it was
// made by CreateThread or not).
struct OwnedMutexes {
  std::vector<std::weak_ptr<SyncObject>> mutexes;
  // Runs when the thread's thread_local objects are destroyed, so a thread that ends without
  // calling abandonMutexesOfThisThread itself still abandons what it owns.
  ~OwnedMutexes() { abandonMutexesOfThisThread(); }
};
thread_local OwnedMutexes owned;

// A mutex or an event. Its state is changed under the wait lock: by the
// waits (signalled/take) or inside a StateChange.
class SyncObject : public KernelObject, public std::enable_shared_from_this<SyncObject> {
 public:
  SyncObject(SyncKind kind, std::unique_ptr<SyncStore> store) : kind_(kind), store_(std::move(store)) {}

  SyncKind kind() const { return kind_; }
  bool waitable() const override { return true; }
  bool changedElsewhere() const override { return store_->machineWide(); }

  bool signalled(clock::Ms deadline) override {
    bool result = false;
    store_->update(deadline, [&](SyncState& s) {
      // A mutex counts as signalled when it is free or already owned by this thread, because a
      // recursive take succeeds. Returning false leaves the state unwritten.
      result = kind_ == SyncKind::Event ? s.signalled != 0 : s.count == 0 || ownedByThisThread(s);
      return false;
    });
    return result;
  }

  Taken take(clock::Ms deadline) override {
    Taken result = Taken::No;
    bool acquired = false;
    store_->update(deadline, [&](SyncState& s) {
      if (kind_ == SyncKind::Event) {
        if (!s.signalled) return false;
        result = Taken::Yes;
        // A manual-reset event stays signalled for every waiter; only an auto-reset event is
        // cleared by the take that wins it.
        if (s.manualReset) return false;
        s.signalled = 0;
        return true;
      }
      if (ownedByThisThread(s)) {
        ++s.count;
        result = Taken::Yes;
      } else if (s.count == 0) {
        // The abandoned flag is reported once to the next owner, and the assignment below clears
        // it and sets count 1 and this thread as owner.
        result = s.abandoned ? Taken::Abandoned : Taken::Yes;
        s = {kind_, 0, 0, thisProcess(), GetCurrentThreadId(), 1, 0};
        acquired = true;
      }
      return result != Taken::No;
    });
    // Only the first acquisition is recorded, so a recursive take (count 1 to 2) adds no second
    // entry.
    if (acquired) noteOwned();
    return result;
  }

  void untake(Taken taken) override {
    if (kind_ == SyncKind::Event) {
      // Gives back the signal that take cleared on an auto-reset event; for a manual-reset event
      // the signal is already set.
      setSignalled(true);
    } else if (taken == Taken::Abandoned) {
      abandonByThisThread();  // its next owner still learns that it was abandoned
      forgetOwned();
    } else {
      release();
    }
  }

  // False, with the last error set, when the state could not be reached.
  bool setSignalled(bool on) {
    return store_->update(clock::kForever, [&](SyncState& s) {
      s.signalled = on;
      return true;
    });
  }

  // False, with the last error set, when the calling thread does not own the
  // mutex (ERROR_NOT_OWNER) or its state could not be reached.
  bool release() {
    bool released = false;
    bool freed = false;
    const bool reached = store_->update(clock::kForever, [&](SyncState& s) {
      if (!ownedByThisThread(s)) return false;
      released = true;
      // With count 2, a release leaves count 1 and the thread still owns the mutex; with count 1,
      // the count drops to 0, the owner is cleared, and the mutex leaves the thread's list.
      freed = --s.count == 0;
      if (freed) s.ownerPid = s.ownerTid = 0;
      return true;
    });
    if (freed) forgetOwned();
    // When update failed, its own last error stays in place.
    if (reached && !released) SetLastError(ERROR_NOT_OWNER);
    return released;
  }

  void abandonByThisThread() {
    store_->update(clock::kForever, [&](SyncState& s) {
      if (!ownedByThisThread(s)) return false;
      // Leaves the mutex free (count 0, no owner) with abandoned set, so the next take returns
      // Taken::Abandoned.
      s = {kind_, 0, 0, 0, 0, 0, 1};
      return true;
    });
  }

  // After a new mutex was created owned by the calling thread.
  void noteOwned() { owned.mutexes.push_back(weak_from_this()); }

 private:
  void forgetOwned() {
    // Also drops entries whose object no longer exists, so the list does not keep dead pointers.
    std::erase_if(owned.mutexes, [this](const auto& weak) {
      auto mutex = weak.lock();
      return !mutex || mutex.get() == this;
    });
  }

  SyncKind kind_;
  std::unique_ptr<SyncStore> store_;
};

// The named objects this process holds: a second handle to a name shares
// the first one's object.
struct NamedObjects {
  std::mutex mutex;
  std::map<std::filesystem::path, std::weak_ptr<SyncObject>> byPath;
};

NamedObjects& namedObjects() {
  static auto* objects = new NamedObjects;  // may be used by threads still running at exit
  return *objects;
}

// CreateMutexW/CreateEventW (`create`) and OpenEventW.
HANDLE openSync(LPCWSTR name, bool create, const SyncState& initial) {
  std::shared_ptr<SyncObject> object;
  bool existed = false;
  // An unnamed object can only be created, since there is nothing for an open to find.
  if (!name || !*name) {
    if (!create) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    object = std::make_shared<SyncObject>(initial.kind, std::make_unique<MemoryStore>(initial));
  } else {
    auto path = namedObjectPath(name);
    if (!path) return nullptr;
    NamedObjects& named = namedObjects();
    std::lock_guard lock(named.mutex);
    // operator[] inserts an empty entry for a new path, and lock() on it yields null.
    object = named.byPath[*path].lock();
    existed = object != nullptr;
    // A name already held as the other kind is refused.
    if (object && object->kind() != initial.kind) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    if (!object) {
      auto store = openNamedStore(*path, create, initial, existed);
      if (!store) return nullptr;
      object = std::make_shared<SyncObject>(initial.kind, std::move(store));
      // Dead entries are pruned whenever a new object is stored, so the map does not grow with
      // names whose handles have all closed.
      std::erase_if(named.byPath, [](const auto& entry) { return entry.second.expired(); });
      named.byPath[*path] = object;
    }
  }
  // Only a mutex that was created here and starts owned is listed. Joining an existing one, even
  // with initialOwner set, gives no ownership.
  if (!existed && initial.count > 0) object->noteOwned();
  // Success is set explicitly, so a caller may check for ERROR_ALREADY_EXISTS after any non-null
  // result.
  SetLastError(existed && create ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return openHandle(std::move(object));
}

SyncState mutexState(bool initialOwner) {
  // Fields in SyncState order: kind, signalled, manualReset, ownerPid, ownerTid, count, abandoned.
  if (!initialOwner) return {SyncKind::Mutex, 0, 0, 0, 0, 0, 0};
  return {SyncKind::Mutex, 0, 0, thisProcess(), GetCurrentThreadId(), 1, 0};
}

SyncState eventState(bool manualReset, bool initialState) {
  return {SyncKind::Event, initialState ? 1u : 0u, manualReset ? 1u : 0u, 0, 0, 0, 0};
}

std::shared_ptr<SyncObject> syncObject(HANDLE handle, SyncKind kind) {
  auto object = handleObject<SyncObject>(handle);
  if (object && object->kind() == kind) return object;
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

BOOL setEvent(HANDLE handle, bool on) {
  auto event = syncObject(handle, SyncKind::Event);
  if (!event) return FALSE;
  // Kept alive across setSignalled so the change is made inside a StateChange, as SyncObject
  // requires.
  StateChange change;
  return event->setSignalled(on) ? TRUE : FALSE;
}

}  // namespace

void abandonMutexesOfThisThread() {
  // The list is moved out before the loop, because abandoning may end objects or change
  // owned.mutexes while it is being walked. The clear leaves the moved-from vector in a known
  // empty state.
  auto mutexes = std::move(owned.mutexes);
  owned.mutexes.clear();
  for (const auto& weak : mutexes) {
    if (auto mutex = weak.lock()) {
      StateChange change;
      mutex->abandonByThisThread();
    }
  }
}

}  // namespace platform::kernel

using platform::kernel::SyncKind;

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCWSTR name) {
  return platform::kernel::openSync(name, true, platform::kernel::eventState(manualReset, initialState));
}

HANDLE OpenEventW(DWORD, BOOL, LPCWSTR name) {
  // Only the kind matters here: with create false, nothing is created from this initial state.
  return platform::kernel::openSync(name, false, platform::kernel::eventState(false, false));
}

BOOL SetEvent(HANDLE event) { return platform::kernel::setEvent(event, true); }
BOOL ResetEvent(HANDLE event) { return platform::kernel::setEvent(event, false); }

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCWSTR name) {
  return platform::kernel::openSync(name, true, platform::kernel::mutexState(initialOwner));
}

BOOL ReleaseMutex(HANDLE handle) {
  auto mutex = platform::kernel::syncObject(handle, SyncKind::Mutex);
  if (!mutex) return FALSE;
  platform::StateChange change;
  return mutex->release() ? TRUE : FALSE;
}
