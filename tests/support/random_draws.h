// Seeded draws that come out the same with every standard library (the standard distributions
// and std::shuffle do not), and instances built from them that are known to fit: bins cut into
// pieces.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "support/instance.h"

namespace binpack::testing {

using Random = std::mt19937_64;

// A value in low..high, both included, drawn the same way with every standard library.
std::int32_t uniform(Random& random, std::int32_t low, std::int32_t high);

// Fisher-Yates with `uniform`, for the same reason.
void shuffle(std::vector<std::int32_t>& values, Random& random);

// The bins of `capacity`, each cut into pieces of piece_low..piece_high (the last piece of a bin
// may be smaller), and `slack` units then taken off random pieces that stay >= 1 (less when the
// pieces run out of units); the pieces shuffled. They fit the bins by construction.
// Pre: 1 <= piece_low <= piece_high.
Instance cut_bins(std::vector<std::int32_t> capacity, std::int32_t piece_low,
                  std::int32_t piece_high, std::int64_t slack, Random& random);

}  // namespace binpack::testing
