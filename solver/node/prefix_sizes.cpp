#include "solver/node/prefix_sizes.h"

#include <algorithm>
#include <cassert>
#include <functional>

namespace binpack {

void PrefixSizes::reset(const std::vector<std::int32_t>& sizes) {
  distinct_ = sizes;
  std::sort(distinct_.begin(), distinct_.end(), std::greater<>());
  distinct_.erase(std::unique(distinct_.begin(), distinct_.end()), distinct_.end());
  count_.assign(distinct_.size(), 0);
  count_tree_.assign(distinct_.size());
  sum_tree_.assign(distinct_.size());
  counted_.clear();
  length_ = 0;
  unchanged_below_ = std::numeric_limits<std::int32_t>::max();
}

std::int32_t PrefixSizes::rank_above(std::int64_t x) const {
  return static_cast<std::int32_t>(
      std::lower_bound(distinct_.begin(), distinct_.end(), x, std::greater<std::int64_t>()) -
      distinct_.begin());
}

void PrefixSizes::add(std::int32_t size, std::int32_t sign) {
  const std::int32_t rank = rank_above(size);
  assert(rank < distinct() && distinct_[at(rank)] == size);
  count_[at(rank)] += sign;
  count_tree_.add(rank, sign);
  sum_tree_.add(rank, static_cast<std::int64_t>(sign) * size);
}

void PrefixSizes::sync(const std::int32_t* sizes, std::int32_t count) {
  const std::int32_t kept = std::min(length_, count);
  for (std::int32_t p = std::min(unchanged_below_, kept); p < kept; ++p) {
    if (counted_[at(p)] == sizes[p]) continue;
    add(counted_[at(p)], -1);
    add(sizes[p], +1);
    counted_[at(p)] = sizes[p];
  }
  for (std::int32_t p = count; p < length_; ++p) add(counted_[at(p)], -1);
  if (counted_.size() < at(count)) counted_.resize(std::max(at(count), 2 * counted_.size()));
  for (std::int32_t p = length_; p < count; ++p) {
    add(sizes[p], +1);
    counted_[at(p)] = sizes[p];
  }
  length_ = count;
  unchanged_below_ = std::numeric_limits<std::int32_t>::max();
}

void PrefixSizes::Fenwick::add(std::int32_t rank, std::int64_t delta) {
  for (std::size_t i = static_cast<std::size_t>(rank) + 1; i < tree_.size(); i += i & (~i + 1)) {
    tree_[i] += delta;
  }
}

std::int64_t PrefixSizes::Fenwick::below(std::int32_t rank) const {
  std::int64_t total = 0;
  for (std::size_t i = static_cast<std::size_t>(rank); i > 0; i -= i & (~i + 1)) total += tree_[i];
  return total;
}

}  // namespace binpack
