#include "solver/knapsack/knapsack_ceiling.h"

#include <algorithm>

namespace binpack {

bool KnapsackCeiling::build(const std::vector<KnapsackClass>& classes, std::int64_t largest_room,
                            std::int64_t work) {
  grain_ = std::max<std::int64_t>(1, (largest_room + GRAINS - 1) / GRAINS);
  free_weight_ = 0;
  coarse_.clear();
  for (const KnapsackClass& k : classes) {
    if (k.weight <= 0 || k.count <= 0 || k.size > largest_room) continue;
    if (k.size < grain_) {
      free_weight_ += k.weight * k.count;
    } else {
      coarse_.push_back({k.size / grain_, k.count, k.weight});
    }
  }
  return table_.build(coarse_, largest_room / grain_, work);
}

}  // namespace binpack
