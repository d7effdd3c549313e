// Integer weights on the sizes of the current prefix, kept from its pattern LP, and what a room
// is worth under them: the heaviest selection of the prefix's items that it holds, or a bound
// above that. A node whose items left weigh more than its rooms are worth has no completion, so
// the duals of one LP prune every node of the search below it (reduced-cost pruning).
//
// A room's worth at a depth comes from that depth's row: the heaviest selection of the items from
// that depth on, for every room up to the largest in units of the sizes' common divisor. Rows are
// built from the deep end, one item each, as far up as the budget allows; above them a room is
// worth the fractional knapsack bound over the whole prefix, which costs a binary search per
// room and holds at any magnitude.
#pragma once

#include <cstdint>
#include <vector>

#include "memory/huge_pages.h"
#include "solver/base/knobs.h"
#include "solver/lp/pattern_lp.h"

namespace binpack {

class PatternWeights {
 public:
  // Entries of one row, at most.
  static constexpr std::size_t ROW_MAX = knobs::WEIGHTS_ROW_MAX;

  // No weights: ready() is false until the next set().
  void clear() { ready_ = false; }
  // Pre: `sizes` are distinct sizes (their demands are not used), `weight` one per size, and
  // `position_size` the prefix's sizes in search order (`count` of them); sizes of the prefix
  // that are not among `sizes` weigh nothing. Rows take at most `table_bytes`, and go no higher
  // than `from_depth`, where the weights are for a subtree below it.
  void set(const std::vector<SizeDemand>& sizes, const std::vector<std::int64_t>& weight,
           const std::int32_t* position_size, std::int32_t count, std::int32_t from_depth,
           std::int64_t largest_room, std::size_t table_bytes);

  bool ready() const { return ready_; }
  // How many distinct rows the last set() built, the deepest among them (for tests).
  std::size_t distinct_rows() const { return distinct_rows_; }
  // The weight of the prefix's items at positions depth..count-1.
  std::int64_t items_from(std::int32_t depth) const {
    return suffix_[static_cast<std::size_t>(depth)];
  }
  // At least the heaviest selection of the items at depth..count-1 that `room` holds.
  // Pre: room is at most the largest room given to set().
  // Rows are built from the deep end as the first depth above them is asked about: a search
  // below a long node mostly reaches only part of the way up before the next one's weights.
  std::int64_t worth(std::int32_t depth, std::int64_t room) {
    if (depth >= lowest_row_) {
      if (depth < built_from_) build(depth);
      return table_[row_at_[static_cast<std::size_t>(depth - lowest_row_)] +
                    static_cast<std::size_t>(room / unit_)];
    }
    return fractional(room);
  }

 private:
  struct Ratio {
    std::int64_t size;
    std::int64_t weight;
    std::int64_t size_before;    // total size of the classes ahead in ratio order
    std::int64_t weight_before;  // their total weight
    std::int32_t demand;
  };

  std::int64_t fractional(std::int64_t room) const;
  // Builds the rows of depths depth..built_from_-1. Pre: lowest_row_ <= depth.
  void build(std::int32_t depth);

  bool ready_ = false;
  std::vector<std::int64_t> suffix_;           // [d]: weight of positions d..count-1
  std::vector<std::int64_t> position_weight_;  // [p]: what p adds to its row; 0: the row below
  std::int64_t unit_ = 1;                      // divides every size
  std::int32_t lowest_row_ = 0;                // rows exist for depths lowest_row_..count
  std::size_t row_length_ = 0;          // entries per row: the largest room in units, plus one
  std::vector<std::size_t> row_at_;     // [d - lowest_row_]: where the row of depth d starts
  std::size_t distinct_rows_ = 0;       // the rows table_ holds once every one is built
  std::int32_t built_from_ = 0;         // rows of depths built_from_..count are built
  std::size_t next_row_ = 0;            // where in table_ the next row to be built goes
  std::vector<std::int64_t> position_step_;  // [p]: the size at p in units
  HugePageVector<std::int64_t> table_;  // the distinct rows, the deepest first
  std::vector<Ratio> ratio_;            // the classes by weight per size, for the fractional bound
  std::vector<std::size_t> order_;      // scratch: the classes given to set(), by size
  std::vector<std::int32_t> demand_;    // scratch: per class, its items in the prefix
};

}  // namespace binpack
