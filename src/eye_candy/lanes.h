// Four floats worked on at once (one SSE register), for the movers' and obstructions' loops over a run's arrays.
// Written with the compiler's vector types rather than left to its loop vectoriser: the
// sanitizer build compiles at -O1 with checks in every loop, which no vectoriser takes, while
// these types give the same vector instructions in every build, the tests' and the
// benchmarks' alike. Each operation is the IEEE operation of the scalar code on every lane, so a loop
// written with them gives what the one-particle path gives, to the bit, on every lane.
// Header only; no state.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Forced, so that the -O1 build keeps the lanes in registers instead of calls.
#define LANES_INLINE inline __attribute__((always_inline))

namespace ec::lanes {

constexpr size_t WIDTH = 4;

using floats = float __attribute__((vector_size(16)));
using mask = int32_t __attribute__((vector_size(16)));  // a comparison's answer: all ones or zero
using pair = float __attribute__((vector_size(8)));
// Arrays worked on in lanes are this long: a run's count rounded up to whole lanes.
constexpr size_t padded(size_t count) { return (count + WIDTH - 1) / WIDTH * WIDTH; }

LANES_INLINE floats load(const float* p) {
  floats v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
LANES_INLINE void store(float* p, floats v) { std::memcpy(p, &v, sizeof v); }
LANES_INLINE floats splat(float s) { return floats{} + s; }
// The same bits seen as the other type.
LANES_INLINE mask as_mask(floats v) {
  mask m;
  std::memcpy(&m, &v, sizeof m);
  return m;
}
LANES_INLINE floats as_floats(mask m) {
  floats v;
  std::memcpy(&v, &m, sizeof v);
  return v;
}

// Vec3::is_valid on every lane.
LANES_INLINE mask all_finite(floats x, floats y, floats z) { return ((x - x) + (y - y) + (z - z)) == 0.0f; }
LANES_INLINE floats select(mask m, floats a, floats b) { return m ? a : b; }
LANES_INLINE floats abs(floats v) {
  mask bits;
  std::memcpy(&bits, &v, sizeof v);
  bits &= 0x7fffffff;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}
// std::min(a, b) and std::max(a, b) on every lane: b only where it is strictly beyond a.
LANES_INLINE floats min(floats a, floats b) { return b < a ? b : a; }
LANES_INLINE floats max(floats a, floats b) { return a < b ? b : a; }
// The lanes whose mask is set, lane k as bit k. (Lanes are named by constants throughout: a
// lane picked by a variable sends the whole vector through memory.)
LANES_INLINE unsigned bits(mask m) {
#if defined(__SSE2__)
  return static_cast<unsigned>(_mm_movemask_ps(reinterpret_cast<__m128>(m)));
#else
  return (m[0] ? 1u : 0u) | (m[1] ? 2u : 0u) | (m[2] ? 4u : 0u) | (m[3] ? 8u : 0u);
#endif
}
LANES_INLINE bool any(mask m) { return bits(m) != 0; }

// The four lanes of a, b, c, d turned into four vectors, lane k of each: a 4 x 4 transpose.
LANES_INLINE void transpose(floats a, floats b, floats c, floats d, floats out[WIDTH]) {
  const floats ab_lo = __builtin_shufflevector(a, b, 0, 4, 1, 5), cd_lo = __builtin_shufflevector(c, d, 0, 4, 1, 5);
  const floats ab_hi = __builtin_shufflevector(a, b, 2, 6, 3, 7), cd_hi = __builtin_shufflevector(c, d, 2, 6, 3, 7);
  out[0] = __builtin_shufflevector(ab_lo, cd_lo, 0, 1, 4, 5);
  out[1] = __builtin_shufflevector(ab_lo, cd_lo, 2, 3, 6, 7);
  out[2] = __builtin_shufflevector(ab_hi, cd_hi, 0, 1, 4, 5);
  out[3] = __builtin_shufflevector(ab_hi, cd_hi, 2, 3, 6, 7);
}

// float(sqrt(double(a) / (double(b) + softening))) on every lane. (The doubles stay inside:
// a vector of four doubles is wider than the SSE registers that carry arguments.)
LANES_INLINE floats sqrt_quotient(floats a, floats b, double softening) {
  using doubles = double __attribute__((vector_size(32)));
  doubles q = __builtin_convertvector(a, doubles) / (__builtin_convertvector(b, doubles) + softening);
#if defined(__SSE2__)
  const __m128d lo = _mm_sqrt_pd(__builtin_shufflevector(q, q, 0, 1));
  const __m128d hi = _mm_sqrt_pd(__builtin_shufflevector(q, q, 2, 3));
  q = __builtin_shufflevector(lo, hi, 0, 1, 2, 3);
#else
  double d[WIDTH];
  std::memcpy(d, &q, sizeof q);
  for (double& x : d) x = std::sqrt(x);
  std::memcpy(&q, d, sizeof q);
#endif
  return __builtin_convertvector(q, floats);
}

}  // namespace ec::lanes
