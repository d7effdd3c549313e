// One class of items offered to a knapsack: items of one size and one weight, and how many.
#pragma once

#include <cstdint>

namespace binpack {

struct KnapsackClass {
  std::int64_t size = 0;    // > 0
  std::int32_t count = 0;   // >= 0: items of this size on offer
  std::int64_t weight = 0;  // >= 0: weight of each
};

}  // namespace binpack
