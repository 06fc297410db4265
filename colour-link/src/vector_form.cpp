/*
 * Picks, once, whether pixel loops take the AVX2 form, based on a processor check. setVectorForm
 * can override that choice, and vectorForm reads it, both with relaxed atomics.
 */
#include "vector_form.h"

#include <atomic>

namespace tincal {
namespace {

VectorForm widest() { return processorHas(VectorForm::Avx2) ? VectorForm::Avx2 : VectorForm::Portable; }

std::atomic<VectorForm>& chosen() {
  // The processor is checked on the first call of either vectorForm or setVectorForm.
  static std::atomic<VectorForm> form{widest()};
  return form;
}

}  // namespace

bool processorHas(VectorForm form) {
  if (form == VectorForm::Portable) return true;
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

VectorForm vectorForm() { return chosen().load(std::memory_order_relaxed); }

void setVectorForm(VectorForm form) { chosen().store(form, std::memory_order_relaxed); }

}  // namespace tincal
