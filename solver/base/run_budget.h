// The memory that the caches and tables of one run may take together, stated in one place. It
// follows the counts of the instance, never its values: a small instance gets a small budget,
// whatever the magnitudes of its capacities and sizes, and nothing grows past its share.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "solver/base/knobs.h"

namespace binpack {

struct RunBudget {
  std::size_t memo_bytes = 0;     // the failure memo, counting the copy made while it grows
  std::size_t sums_bytes = 0;     // the reachable-total rows of one exact search, counting growth
  std::size_t weights_bytes = 0;  // the rows of what rooms are worth under the LP's weights

  static constexpr std::size_t BASE_BYTES = knobs::BUDGET_BASE_BYTES;
  static constexpr std::size_t BYTES_PER_INTEGER = knobs::BUDGET_BYTES_PER_INTEGER;
  static constexpr std::size_t MOST_BYTES = knobs::BUDGET_MOST_BYTES;

  // The whole budget: a base, plus a share per integer of the instance, up to a ceiling.
  static RunBudget for_counts(std::int64_t bin_count, std::int64_t item_count) {
    const std::size_t integers = static_cast<std::size_t>(bin_count + item_count);
    const std::size_t total =
        std::min(MOST_BYTES, BASE_BYTES + BYTES_PER_INTEGER * std::min(integers, MOST_BYTES));
    return {total / 2, total / 3, total / 6};
  }
};

}  // namespace binpack
