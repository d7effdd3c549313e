// The sizes of a prefix of the active order as a count per distinct size, kept in step with the
// order across drops, so that "how many sizes exceed x" and "what do the sizes between two bounds
// sum to" cost O(log D) over D distinct sizes instead of a sort of the prefix. A drop changes a
// position or two; bringing the counts up to date compares the remembered sizes from the first
// changed position on, and counts again only those that differ.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "solver/base/index.h"

namespace binpack {

class PrefixSizes {
 public:
  // Pre: `sizes` holds every size the run may ask about (all its items, in any order).
  // Post: an empty prefix. O(N log N).
  void reset(const std::vector<std::int32_t>& sizes);
  bool ready() const { return !distinct_.empty(); }

  // Forgets that positions `position` and later were counted as they stood.
  void changed_from(std::int32_t position) {
    if (position < unchanged_below_) unchanged_below_ = position;
  }
  // Post: the counts are those of sizes[0 .. count-1]. Costs O(log D) per position that changed or
  // joined or left, plus a comparison per position from the first changed one.
  void sync(const std::int32_t* sizes, std::int32_t count);
  std::int32_t length() const { return length_; }

  // The distinct sizes, largest first, and how many of each the prefix holds.
  std::int32_t distinct() const { return static_cast<std::int32_t>(distinct_.size()); }
  std::int32_t size_of(std::int32_t rank) const { return distinct_[at(rank)]; }
  std::int32_t count_of(std::int32_t rank) const { return count_[at(rank)]; }
  // The number of distinct sizes greater than x: the rank of the first size at most x.
  std::int32_t rank_above(std::int64_t x) const;

  // How many sizes of the prefix are greater than x.
  std::int64_t count_above(std::int64_t x) const { return count_tree_.below(rank_above(x)); }
  // The sum of the prefix's sizes s with low <= s <= high.
  std::int64_t sum_between(std::int64_t low, std::int64_t high) const {
    return sum_tree_.below(rank_above(low - 1)) - sum_tree_.below(rank_above(high));
  }

 private:
  // Sums over ranks 0..r-1 with point updates, both O(log D).
  class Fenwick {
   public:
    void assign(std::size_t n) { tree_.assign(n + 1, 0); }
    void add(std::int32_t rank, std::int64_t delta);
    std::int64_t below(std::int32_t rank) const;

   private:
    std::vector<std::int64_t> tree_;
  };
  void add(std::int32_t size, std::int32_t sign);

  std::vector<std::int32_t> distinct_;  // every distinct size of the run, largest first
  std::vector<std::int32_t> count_;     // per rank: how many of the prefix's sizes are that size
  Fenwick count_tree_;                  // count_ summed over ranks
  Fenwick sum_tree_;                    // count_ times the size, summed over ranks
  std::vector<std::int32_t> counted_;   // [p]: the size counted at position p, p < length_
  std::int32_t length_ = 0;             // positions 0..length_-1 are counted
  // Positions below this still hold the sizes counted there.
  std::int32_t unchanged_below_ = std::numeric_limits<std::int32_t>::max();
};

}  // namespace binpack
