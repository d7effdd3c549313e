#include "solver/node/item_facts.h"

#include <algorithm>
#include <cassert>
#include <functional>
#include <limits>

namespace binpack {

void ItemFacts::begin_prefix(const PackingState& state, std::int32_t count,
                             std::int32_t largest_room, std::int32_t size_unit,
                             std::size_t sums_bytes) {
  assert(count >= 0 && count <= state.item_count);
  state_ = &state;
  count_ = count;
  filled_from_ = count;
  if (prefix_sum_.size() <= at(count)) {
    prefix_sum_.resize(at(count) + 1);
    prefix_largest_.resize(at(count) + 1);
    prefix_smallest_.resize(at(count) + 1);
  }
  prefix_sum_[0] = 0;
  prefix_largest_[0] = 0;
  prefix_smallest_[0] = std::numeric_limits<std::int32_t>::max();
  // Extended only over the items that changed or are new, so a probe costs O(1) amortised.
  for (; summed_ < count; ++summed_) {
    const std::int32_t size = state.item_size[at(summed_)];
    prefix_sum_[at(summed_) + 1] = prefix_sum_[at(summed_)] + size;
    prefix_largest_[at(summed_) + 1] = std::max(prefix_largest_[at(summed_)], size);
    prefix_smallest_[at(summed_) + 1] = std::min(prefix_smallest_[at(summed_)], size);
  }
  if (largest_.size() <= at(count)) {
    const std::size_t depths = std::max(at(count) + 1, 2 * largest_.size());
    largest_.resize(depths);
    smallest_.resize(depths);
  }
  if (sorted_.empty()) sorted_.assign(at(SORTED_MAX + 1) * SORTED_MAX, 0);
  largest_[at(count)] = 0;
  smallest_[at(count)] = std::numeric_limits<std::int32_t>::max();
  sums_.reset(largest_room, count, size_unit, sums_bytes);
}

void ItemFacts::items_changed_from(std::int32_t position) {
  summed_ = std::min(summed_, position);
}

void ItemFacts::fill(std::int32_t depth) {
  for (; filled_from_ > depth; --filled_from_) {
    const std::int32_t d = filled_from_ - 1;
    const std::int32_t size = state_->item_size[at(d)];
    largest_[at(d)] = std::max(largest_[at(d) + 1], size);
    smallest_[at(d)] = std::min(smallest_[at(d) + 1], size);
    const std::int32_t rest = count_ - d;
    if (rest <= SORTED_MAX) {
      // Insert the new size into the row of d+1: one merge step keeps every row sorted.
      const std::int32_t* from = sorted_row(d + 1);
      std::int32_t* to = sorted_row(d);
      const std::int32_t* split = std::upper_bound(from, from + rest - 1, size, std::greater<>());
      std::int32_t* out = std::copy(from, split, to);
      *out++ = size;
      std::copy(split, from + rest - 1, out);
    }
  }
}

}  // namespace binpack
