// The bounded knapsack over classes of equal sizes: the largest total weight of items that one
// room holds, taking at most `count` items of each class. Exact by branch and bound, with the
// fractional (Dantzig) bound, so its cost follows the number of classes and never the magnitude
// of the sizes. When its work runs out it answers with an upper bound instead, which is still
// sound wherever the answer only has to be at least the true best.
#pragma once

#include <cstdint>
#include <vector>

namespace binpack {

// Products of a weight and a size or count, compared exactly.
__extension__ typedef __int128 WideInt;

struct KnapsackClass {
  std::int64_t size = 0;    // > 0
  std::int32_t count = 0;   // >= 0: items of this size on offer
  std::int64_t weight = 0;  // >= 0: weight of each
};

class Knapsack {
 public:
  struct Best {
    std::int64_t weight = 0;  // exact: the best weight; else an upper bound on it
    bool exact = true;
  };

  // Pre: weights are below 2^31, rooms and sizes below 2^32, and the sum of weight * count over
  // the classes fits in int64. Post: `take` (when not null) holds, per class in the given order,
  // how many the best selection found takes; it is optimal when the answer is exact.
  Best best(const std::vector<KnapsackClass>& classes, std::int64_t room, std::int64_t steps,
            std::vector<std::int32_t>* take);

 private:
  struct Entry {
    std::int64_t size;
    std::int64_t weight;
    std::int32_t count;
    std::int32_t index;  // position in the caller's classes
  };
  std::int64_t bound(std::size_t from, std::int64_t room) const;
  void branch(std::size_t from, std::int64_t room, std::int64_t weight);

  std::vector<Entry> entries_;       // the classes of positive weight, best ratio first
  std::vector<std::int32_t> taken_;  // per entry: the current selection
  std::vector<std::int32_t> best_taken_;
  std::int64_t best_weight_ = 0;
  std::int64_t steps_left_ = 0;
};

}  // namespace binpack
