// Which totals a subset of the items still to be placed can reach. A room r can then hold no
// more than the largest reachable total at or below r, so every room can be cut down to that
// total without changing which placements exist: a sharper usable-room bound and memo keys
// under which more nodes coincide.
//
// Rows are kept per depth, deepest first, each built from the one below it. Small totals are
// kept as bit rows; large ones as sorted lists of the totals that occur, whose length follows the
// number of distinct totals rather than their magnitude, so multiplying every value by a common
// factor changes nothing but the numbers stored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "solver/base/knobs.h"

namespace binpack {

// Sets in `to` every bit of `from` moved up by `shift` positions (bits beyond `words` words are
// lost): adding an item of size `shift` to every reachable total. `from` may equal `to`.
void or_shifted(const std::uint64_t* from, std::uint64_t* to, std::size_t words,
                std::int32_t shift);

class SubsetSums {
 public:
  // Sets up for totals 0..limit over the suffixes of a prefix of `count` items, with no rows
  // but the empty one at depth `count`. Every size is a multiple of `unit` (>= 1), so totals are
  // kept in units: a common factor of the sizes costs nothing. Rows take at most `budget_bytes`,
  // counting growth.
  void reset(std::int32_t limit, std::int32_t count, std::int32_t unit, std::size_t budget_bytes);
  // Computes the row of depth d from the row of depth d+1; rows are added deepest first.
  // Returns false (and adds nothing) when the budget is spent, or when a list row would take the
  // totals written since reset() past `allowance`: long lists pay off only in long searches.
  bool add(std::int32_t depth, std::int32_t size, std::size_t allowance);
  bool available(std::int32_t depth) const { return depth >= lowest_; }
  std::int32_t lowest() const { return lowest_; }
  // Pre: available(depth). Largest total of a subset of the items at depth..count-1 that is at
  // most `room`.
  std::int32_t best_fill(std::int32_t depth, std::int32_t room) const;

  // Totals up to this many units are kept as bit rows.
  static constexpr std::int32_t DENSE_LIMIT = knobs::SUMS_DENSE_LIMIT;

 private:
  std::size_t row_index(std::int32_t depth) const {
    return static_cast<std::size_t>(count_ - depth);
  }
  bool add_dense(std::int32_t depth, std::int32_t size);
  bool add_sparse(std::int32_t depth, std::int32_t size, std::size_t allowance);

  bool dense_ = true;
  std::int32_t unit_ = 1;   // every size is a multiple of this; totals are stored divided by it
  std::int32_t limit_ = 0;  // the largest total asked for, in units
  std::int32_t count_ = 0;
  std::int32_t lowest_ = 0;  // rows exist for depths lowest_..count_
  std::size_t budget_bytes_ = 0;
  std::size_t words_ = 0;             // dense: 64-bit words per row
  std::vector<std::uint64_t> bits_;   // dense: row of depth d at (count_ - d) * words_
  std::vector<std::int32_t> totals_;  // sparse: the rows' totals, ascending, deepest row first
  std::vector<std::size_t> row_end_;  // sparse: row i is totals_[row_end_[i-1] .. row_end_[i])
  std::size_t written_ = 0;           // sparse: totals written since reset()
};

}  // namespace binpack
