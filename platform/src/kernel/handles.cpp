#include "wait_lock.h"

#include <platform/handles.h>

#include <unordered_map>

namespace platform {
namespace kernel {

WaitLock& waitLock() {
  static auto* lock = new WaitLock;
  return *lock;
}

}  // namespace kernel

namespace {

// INVALID_HANDLE_VALUE is the current process's own pseudo handle: waits on
// it never end (the process is still running), closing it does nothing.
class CurrentProcess : public KernelObject {
 public:
  bool waitable() const override { return true; }
};

struct Table {
  std::mutex mutex;
  std::uintptr_t next = 0x1000;  // multiples of 4, as Windows hands them out
  std::unordered_map<std::uintptr_t, std::shared_ptr<KernelObject>> objects;
  std::unordered_map<KernelObject*, unsigned> handleCounts;
};

Table& table() {
  static auto* t = new Table;  // outlives static destruction, as the wait lock does
  return *t;
}

std::uintptr_t key(HANDLE handle) { return reinterpret_cast<std::uintptr_t>(handle); }

}  // namespace

HANDLE openHandle(std::shared_ptr<KernelObject> object) {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  std::uintptr_t value = t.next;
  t.next += 4;
  ++t.handleCounts[object.get()];
  t.objects.emplace(value, std::move(object));
  return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> handleObject(HANDLE handle) {
  if (handle == INVALID_HANDLE_VALUE) {
    static auto* self = new std::shared_ptr<KernelObject>(std::make_shared<CurrentProcess>());
    return *self;
  }
  Table& t = table();
  std::lock_guard lock(t.mutex);
  auto found = t.objects.find(key(handle));
  if (found == t.objects.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return found->second;
}

StateChange::StateChange() { kernel::waitLock().mutex.lock(); }

StateChange::~StateChange() {
  kernel::WaitLock& w = kernel::waitLock();
  ++w.generation;
  w.mutex.unlock();
  w.changed.notify_all();
}

}  // namespace platform

BOOL CloseHandle(HANDLE handle) {
  if (handle == INVALID_HANDLE_VALUE) return TRUE;
  platform::Table& t = platform::table();
  std::shared_ptr<platform::KernelObject> object;
  bool last = false;
  {
    std::lock_guard lock(t.mutex);
    auto found = t.objects.find(platform::key(handle));
    if (found == t.objects.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    object = std::move(found->second);
    t.objects.erase(found);
    auto count = t.handleCounts.find(object.get());
    last = --count->second == 0;
    if (last) t.handleCounts.erase(count);
  }
  // Outside the table's lock: closing may do I/O or end the object.
  if (last) object->closed();
  return TRUE;
}
