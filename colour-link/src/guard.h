// No C++ exception leaves Tincal: each export runs its work through guarded,
// which answers the export's failure result instead. The library works with
// C file I/O and malloc and throws nothing today; the guard keeps it so.
#pragma once

namespace tincal {

template <typename Result, typename Work>
Result guarded(Result failure, Work&& work) noexcept {
  try {
    return work();
  } catch (...) {
    return failure;
  }
}

}  // namespace tincal
