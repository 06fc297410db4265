// What the processor offers the engine's 512-bit forms, looked up once.
#pragma once

namespace pellam {

// AVX-512 with byte and word lanes, short vectors and byte permutes (VBMI):
// what every 512-bit form of the engine needs; a form that needs more asks
// for it beside this.
inline bool HasAvx512Vbmi() {
  static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                          __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi");
  return has;
}

}  // namespace pellam
