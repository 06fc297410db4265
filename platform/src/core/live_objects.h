// The objects a facility hands out behind opaque handles (a device
// information set, an open INF, a folder's item list), so that a stale,
// made-up or foreign handle is refused instead of followed. The objects are
// the facility's own, made with new; the registry owns those it holds.
#pragma once

#include <win/base.h>

#include <mutex>
#include <optional>
#include <set>
#include <type_traits>

namespace platform {

template <class T>
class LiveObjects {
 public:
  // Takes an object made with new; returns it, as the handle to hand out.
  T* add(T* object) {
    std::lock_guard lock(mutex_);
    live_.insert(object);
    return object;
  }
  // Deletes the object behind `handle`; false when it is none of ours.
  bool destroy(const void* handle) {
    T* object = static_cast<T*>(const_cast<void*>(handle));
    {
      std::lock_guard lock(mutex_);
      if (!live_.erase(object)) return false;
    }
    delete object;
    return true;
  }
  // What `use` gives for the object behind `handle`, run under the
  // registry's lock so that the object cannot go meanwhile; nothing when the
  // handle is none of ours.
  template <class Use>
  std::optional<std::invoke_result_t<Use, T&>> with(const void* handle, Use use) {
    std::lock_guard lock(mutex_);
    auto found = live_.find(static_cast<T*>(const_cast<void*>(handle)));
    if (found == live_.end()) return std::nullopt;
    return use(**found);
  }
  // As with(), for an API call whose result is a BOOL: FALSE with
  // ERROR_INVALID_HANDLE when the handle is none of ours.
  template <class Use>
  BOOL call(const void* handle, Use use) {
    if (auto result = with(handle, use)) return *result;
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }

 private:
  std::mutex mutex_;
  std::set<T*> live_;
};

}  // namespace platform
