// The one hash the solver's caches share: a 64-bit finalizer that spreads every input bit over
// the whole word, so that keys differing in a few low bits land in far-apart slots.
#pragma once

#include <cstdint>

namespace binpack {

inline std::uint64_t hash_mix(std::uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb33fe1a85ec3ULL;
  x ^= x >> 33;
  return x;
}

}  // namespace binpack
