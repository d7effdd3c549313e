// The cheap ways to place items, each completing a partial placement as far as it can: first fit
// and best fit, largest item first, and filling one bin at a time with the least slack left
// (Gupta and Ho's minimum bin slack, with the largest item that fits always in, as Fleszar and
// Hindi do). Items they cannot place stay unplaced.
#pragma once

#include <cstdint>
#include <memory_resource>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "solver/feasibility/partial_placement.h"
#include "solver/feasibility/work_budget.h"

namespace binpack {

class GreedyPackers {
 public:
  // Each unplaced item, largest first, into the first bin of `bin_order` with room for it.
  // Pre: bin_order is a permutation of the bins.
  void first_fit(PartialPlacement& placement, std::span<const std::int32_t> bin_order,
                 WorkBudget& work);

  // Each unplaced item, largest first, into the bin it leaves least free (lowest bin on ties).
  void best_fit(PartialPlacement& placement, WorkBudget& work);

  // The bins in `bin_order`, each filled from the unplaced items with the subset that leaves it
  // least free, found by a depth-first search of at most `steps_per_bin` steps, the largest
  // unplaced item that fits always among them.
  void minimum_slack(PartialPlacement& placement, std::span<const std::int32_t> bin_order,
                     std::uint64_t steps_per_bin, WorkBudget& work);

  // Adds to the bin the subset of the unplaced items that leaves it least free, as found by a
  // depth-first search of at most `steps` steps; with force_largest, the largest unplaced item
  // that fits is always in it.
  void fill_bin(PartialPlacement& placement, std::int32_t bin, std::uint64_t steps,
                bool force_largest, WorkBudget& work);

 private:
  // fill_bin on items_, which holds the unplaced items largest first.
  void fill_from_items(PartialPlacement& placement, std::int32_t bin, std::uint64_t steps,
                       bool force_largest, WorkBudget& work);

  std::vector<std::int32_t> items_;  // unplaced items, largest first, as the pass began
  std::vector<std::int64_t> tree_;   // first fit: most free room in each subtree of bins
  // best fit: (free room, bin) of every bin, its nodes drawn from pool_
  std::pmr::unsynchronized_pool_resource pool_;
  std::pmr::set<std::pair<std::int64_t, std::int32_t>> by_free_{&pool_};
  std::vector<std::int32_t> chosen_;  // minimum slack: positions in items_ on the path
  std::vector<std::int32_t> best_;    // minimum slack: the best subset found for the bin
  std::vector<std::int64_t> suffix_;  // minimum slack: sum of items_ from each position on
};

}  // namespace binpack
