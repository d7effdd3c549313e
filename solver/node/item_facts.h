// What the search knows of the items still to be placed below each depth of one prefix: their
// total, largest and smallest size, for the last few depths their sizes in order, and the totals
// their subsets can reach. Facts are filled from the deep end, each depth's from the one below.
#pragma once

#include <cstdint>
#include <vector>

#include "solver/base/index.h"
#include "solver/base/knobs.h"
#include "solver/base/packing_state.h"
#include "solver/node/subset_sums.h"

namespace binpack {

class ItemFacts {
 public:
  // Depths with at most this many items left also keep their sizes sorted.
  static constexpr std::int32_t SORTED_MAX = knobs::FACTS_SORTED_MAX;

  // Pre: the state's active items are fixed until the next items_changed_from.
  // Post: facts of the prefix 0..count-1 can be asked for; none are filled yet.
  // Reachable totals go up to `largest_room`, in units of `size_unit`, which divides every size,
  // and take at most `sums_bytes`.
  void begin_prefix(const PackingState& state, std::int32_t count, std::int32_t largest_room,
                    std::int32_t size_unit, std::size_t sums_bytes);
  // Forgets what depends on the items at `position` and later.
  void items_changed_from(std::int32_t position);

  // Fills the facts of every depth from `depth` to the end of the prefix. O(1) when filled.
  void fill(std::int32_t depth);
  // Extends the reachable totals down to `depth` where the budget and `allowance` (see
  // SubsetSums::add) allow. They are built only as deep as the search backs up, since shallow
  // rows are the costly ones.
  void reach(std::int32_t depth, std::size_t allowance) {
    while (sums_.lowest() > depth) {
      const std::int32_t d = sums_.lowest() - 1;
      if (!sums_.add(d, state_->item_size[at(d)], allowance)) break;
    }
  }

  // Whether the facts of `depth` are filled.
  bool filled(std::int32_t depth) const { return filled_from_ <= depth; }
  // The whole prefix's largest and smallest size, known without filling any depth.
  std::int32_t whole_largest() const { return prefix_largest_[at(count_)]; }
  std::int32_t whole_smallest() const { return prefix_smallest_[at(count_)]; }

  // Facts of `depth`; each requires fill(depth).
  std::int32_t items_left(std::int32_t depth) const { return count_ - depth; }
  std::int64_t total(std::int32_t depth) const {
    return prefix_sum_[at(count_)] - prefix_sum_[at(depth)];
  }
  std::int32_t largest(std::int32_t depth) const { return largest_[at(depth)]; }
  std::int32_t smallest(std::int32_t depth) const { return smallest_[at(depth)]; }
  // The sizes at depth..count-1 in search order.
  const std::int32_t* sizes(std::int32_t depth) const { return &state_->item_size[at(depth)]; }
  // The sizes at depth..count-1 in non-increasing order, or null when more than SORTED_MAX.
  const std::int32_t* sorted(std::int32_t depth) const {
    return items_left(depth) <= SORTED_MAX ? sorted_row(depth) : nullptr;
  }
  // Whether worth() is exact at `depth`: reach(depth) found the reachable totals there.
  bool reachable_known(std::int32_t depth) const { return sums_.available(depth); }
  // What a room is worth to the items at depth..count-1: the largest total of them it can hold
  // where reachable totals are known, else the room itself if the smallest item fits, else 0.
  std::int32_t worth(std::int32_t depth, std::int32_t room) const {
    if (room < smallest_[at(depth)]) return 0;  // most rooms deep in a search: full bins
    return sums_.available(depth) ? sums_.best_fill(depth, room) : room;
  }

 private:
  const std::int32_t* sorted_row(std::int32_t depth) const {
    return &sorted_[at(count_ - depth) * SORTED_MAX];
  }
  std::int32_t* sorted_row(std::int32_t depth) { return &sorted_[at(count_ - depth) * SORTED_MAX]; }

  const PackingState* state_ = nullptr;
  std::int32_t count_ = 0;                     // the prefix is positions 0..count_-1
  std::int32_t filled_from_ = 0;               // facts exist for depths filled_from_..count_
  std::vector<std::int64_t> prefix_sum_;       // [i]: sizes at 0..i-1, correct for i <= summed_
  std::int32_t summed_ = 0;                    // prefix_sum_ is correct up to this index
  std::vector<std::int32_t> prefix_largest_;   // [i]: largest size at 0..i-1, like prefix_sum_
  std::vector<std::int32_t> prefix_smallest_;  // [i]: smallest size at 0..i-1, like prefix_sum_
  std::vector<std::int32_t> largest_;          // [d]: largest size at d..count_-1, 0 at count_
  std::vector<std::int32_t> smallest_;  // [d]: smallest size at d..count_-1, INT32_MAX at count_
  std::vector<std::int32_t> sorted_;    // rows of SORTED_MAX for the last SORTED_MAX depths
  SubsetSums sums_;                     // reachable totals per depth, within a budget
};

}  // namespace binpack
